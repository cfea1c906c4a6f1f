#pragma once

#include "platform/media/Movie.h"

#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace media {

// Where a preview's sound goes: the machine's default audio device, or, with no audio device, a
// sink that plays into nothing at the pace of the program's clock. Sound is 16-bit stereo at 48
// kHz. The device's stream is opened once and kept while the sink lives (a stop or a jump flushes
// it), with a lead of its own (kLeadMs) that a late writer does not break. The decoder writes each
// frame's sound from its own thread as it is made; what was decoded for an earlier play is refused
// by its generation. The sink keeps each chunk written until it has been heard, so the levels it
// reports are those of the samples playing now, not of the samples decoded last. write() runs on
// any thread, the rest on the main thread, which waits on no sound server: a stop asks the stream
// to drop what waits, and the writer waits for the drop before its next samples.
class AudioSink
{
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // How late a frame's sound may come without being heard, and how long after it its sound is:
    // room for a writer held up on a machine whose processors are busy twice over. A preview's
    // Stop flushes what waits, so Stop is heard at once all the same.
    static constexpr int kLeadMs = 200;

    // Any thread: the default audio output, or the null sink when there is none or previews are
    // silent by choice. A device's stream can take the sound server seconds to start, so the
    // main thread opens a sink aside (PreviewPlayer) unless silentByChoice().
    static std::unique_ptr<AudioSink> open();
    // Whether the environment variable TAVRODV_PREVIEW_AUDIO is "none": open() then asks no
    // server and returns the null sink at once.
    static bool silentByChoice();
    // Main thread: the first sink of a process names its device on the console (or says there is
    // none), once.
    void noteOnce() const;
    // Lets the next sink noted that has no device say so again (each test starts afresh).
    static void forgetNotes();

    virtual ~AudioSink();
    AudioSink(const AudioSink &) = delete;
    AudioSink &operator=(const AudioSink &) = delete;

    // False for the null sink.
    virtual bool hasDevice() const = 0;
    // The device as the system describes it; empty for the null sink.
    virtual QString deviceDescription() const = 0;

    // Any thread: queues samples (interleaved stereo) of a generation to be heard after what is
    // queued already; samples of another generation than the last reset's are dropped. Returns the
    // samples a channel that wait to be heard once these are written, -1 where that is not known
    // (no device, or the samples were dropped).
    qint64 write(std::vector<qint16> samples, quint64 generation = 0);
    // Drops what is queued and not yet heard (a stop, a new clip); from now on the sink takes the
    // samples of generation.
    void reset(quint64 generation = 0);
    // From now on the sink takes the samples of generation after what is queued (a jump while
    // playing: the sound goes on from the new place without a break).
    void follow(quint64 generation);

    // Lets the sink keep its time; called at each frame while playing.
    void service();

    // Peak levels, 0.0 to 1.0 a channel, of the chunk being heard; zero when nothing plays.
    AudioLevels levels();
    // The samples of the chunk being heard (interleaved stereo); empty when nothing plays.
    std::vector<qint16> heard();

protected:
    AudioSink() = default;
    // Under the sink's lock, any thread but push() on the main thread: samples a channel the
    // output has played since the last reset.
    virtual qint64 playedSamples() = 0;
    // Hands samples to the output (the writer's thread); returns what waits to be heard after
    // them, samples a channel, or -1 unknown.
    virtual qint64 push(const std::vector<qint16> &samples) = 0;
    // Drops what waits without waiting on the output (the main thread calls it).
    virtual void drop() = 0;

    // The writer's thread, before it takes the sink's lock: waits for a drop to be done while
    // the samples of generation are wanted; false when they no longer are.
    virtual bool settle(quint64) { return true; }

    // Any thread: whether the samples of generation are taken (a reset or a follow since, no).
    bool wanted(quint64 generation) const { return m_wanted.load() == generation; }

    // What is queued stays to be heard, but is no longer counted as written (a jump).
    virtual void rebase() { drop(); }

    // Samples a channel written since the last reset (under the sink's lock).
    qint64 writtenSamples() const { return m_written; }

private:
    // Chunks kept until heard: a second of frames and more.
    static constexpr size_t kMostChunks = 32;

    struct Chunk
    {
        std::vector<qint16> samples;
        AudioLevels levels;
        qint64 end = 0; // samples a channel written up to the chunk's end
    };

    // The chunk being heard, after dropping those heard in full; nullptr when none is.
    const Chunk *current();

    std::mutex m_mutex;
    std::deque<Chunk> m_chunks;
    qint64 m_written = 0;
    quint64 m_generation = 0;
    std::atomic<quint64> m_wanted{0}; // m_generation, read without the lock
};

} // namespace media
