#pragma once

#include "platform/media/DelayFollower.h"
#include "platform/media/PlayedReports.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_operation;

namespace media {

// One stream of sound to an audio device of the machine's sound server (PulseAudio, or PipeWire's
// PulseAudio server): 16-bit stereo at 48 kHz, written from any thread, played at the device's
// clock. The stream is made once and kept for the sink's life: a stop flushes what waits, it never
// starts a new stream (each new stream would be granted less room by the server).
//
// The stream keeps a delay of its own, the lead: a sample written now is heard a lead later. At
// each start of sound (the first write after a flush, or after the writer came so late that the
// device ran dry) silence fills up to the lead; once the device plays, the delay (the lead and the
// device's own buffer) is held where it settled, a few samples dropped or repeated where the
// device's clock and the writer's part, so a writer that comes late by less than the lead is never
// heard and neither clock drifts the sound away from the other. Sound that follows silence is kept
// at the delay it comes with (DelayFollower); silence is made shorter or longer to hold it.
class AudioDevice
{
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    struct Output
    {
        QString name;        // the server's name of the device
        QString description; // what the system shows
    };

    // The audio devices of the sound server; empty when no server answers.
    static std::vector<Output> outputs();

    // A stream to the device named (empty: the system's default) with a lead of leadMs; nullptr,
    // with the reason, when no server answers or the device cannot take the stream.
    static std::unique_ptr<AudioDevice> open(const QString &name, int leadMs, QString *error);

    ~AudioDevice();
    AudioDevice(const AudioDevice &) = delete;
    AudioDevice &operator=(const AudioDevice &) = delete;

    // The device the stream plays on, as the system describes it.
    QString description() const { return m_description; }

    // Whether the delay is held where it settled by dropping or repeating single samples now and
    // then, as the device's clock parts from the writer's (the default: for a writer paced by the
    // system's clock). Off, every sample goes out once and the delay follows the device's clock:
    // for a writer paced by the delay each write reports. Set before the first write.
    void setHoldDelay(bool hold) { m_holdDelay = hold; }

    // What a write carries: the program's sound, every sample of which is heard once, or silence
    // (a frame held), which may be heard a little shorter or longer while the delay is held.
    enum class Content {
        Sound,
        Silence,
    };

    // ---- Any thread ----
    // Queues samples (interleaved stereo, count a channel) to be heard after what waits. Returns
    // the delay in samples a channel after which the first of them is heard.
    qint64 write(const qint16 *samples, qint64 count, Content content = Content::Sound);
    // Drops what waits: the device falls silent within its own short buffer.
    void flush();
    // The same without waiting on the server, for a caller that must not (the preview's main
    // thread): the next write, or settle(), waits for the drop instead. Wakes a settle() waiting.
    void flushAside();
    // The writer's thread, before it writes: waits for a drop asked aside to be done, while
    // wanted() holds (it is asked again at each flushAside); false when it was given up.
    bool settle(const std::function<bool()> &wanted);
    // Samples a channel written since the last flush, and of those the ones heard by now.
    qint64 writtenSamples();
    qint64 heardSamples();

    // Times the device ran dry while sounding, its writer too late for the lead: each a break
    // heard in the sound. A flush, and the end of the silence written at open, are none.
    qint64 breaks() const { return m_breaks.load(std::memory_order_relaxed); }

private:
    AudioDevice() = default;
    bool connect(const QString &name, int leadMs, QString *error);
    // Under the loop's lock: what waits before a sample written now is heard, or -1 unknown.
    qint64 delayLocked();
    void waitFor(pa_operation *operation);
    bool settleLocked(const std::function<bool()> &wanted);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    QString m_description;
    qint64 m_leadSamples = 0;

    // Under the loop's lock.
    pa_operation *m_dropping = nullptr;  // a drop asked aside, not yet done
    pa_operation *m_reporting = nullptr; // the server's report asked after it
    bool m_needLead = true; // the next write starts sound: silence up to the lead first
    qint64 m_written = 0;   // samples a channel written since the last flush, leads apart
    qint64 m_streamed = 0;  // samples a channel handed to the server since the last flush
    qint64 m_silence = 0;   // of those, silence of leads
    PlayedReports m_played; // what the device has played, from the server's reports
    bool m_started = false;
    DelayFollower m_follower; // the delay held, once settled after a lead
    bool m_holdDelay = true;
    std::vector<qint16> m_scratch;
    std::atomic<qint64> m_breaks{0};

    friend struct AudioDeviceCallbacks;
};

} // namespace media
