#pragma once

#include "platform/media/AvOwned.h"
#include "platform/media/OutputDevice.h"

#include <QImage>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class MoviePlayer;

namespace media {

// Each picture put on the screen, with when its sound was written and when it is heard, the core
// that put it, when and on which core it was made, and the core the presenting thread slept on
// before (a sleeping thread's timer fires on that core); each passed over, with the core that
// passed it over and the one it slept on (debug level; off unless asked for, as with
// QT_LOGGING_RULES="tavrodv.screen.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcScreen)

class AudioDevice;
class MonitorPort;
class WindowPresenter;

// The "Screen" output: a full-screen window on one display shows the program, keeping its 4:3 shape
// (letterbox or pillarbox), and an audio device plays its sound. Each frame's sound is written at
// its deadline, every sample once but where the device's clock parts from the system's (a sample
// now and then keeps the stream's delay where the play started it; a held frame's silence takes
// back what a start added), and its picture is shown when that sound is heard: the delay is the
// stream's latency as the sound server reports it at each write, so picture and sound stay
// together however the device's buffer settles and wherever a play starts. That delay is also when
// the frame is on air (presentationDelayNs). The output thread only writes the sound and copies the
// picture's bytes; a making thread of the output makes each picture ahead of its time and a
// presenting thread puts it on the screen, straight onto the X window where there is one, so
// neither a slow picture nor a busy main thread holds up another's put. With no audio device the
// screen shows each frame at its deadline and plays silent, which lastError() says after open.
class ScreenOutput final : public OutputDevice
{
public:
    // The stream's lead: how late the output thread may come without a gap being heard. Pictures
    // are timed from the latency the server reports, not from this. As long as the previews': a
    // machine may hold every real-time thread of every process a tenth of a second at once (a
    // shared virtual machine does, now and then, quiet or busy), and that must not be heard.
    static constexpr int kAudioLeadMs = 200;
    // The name the thread that makes the pictures goes by (in ps, a debugger, /proc).
    static constexpr const char *kMakingThreadName = "tavrodv picture";

    // screenIndex: the display, in the order the system lists them. audioDevice: the sound
    // server's name of the device (empty: the system's default).
    explicit ScreenOutput(int screenIndex, QString audioDevice = {});
    ~ScreenOutput() override;

    QString name() const override { return QStringLiteral("Screen"); }

    bool open(const OutputFormat &format, QString *error) override;

    bool wantsFrames() const override { return bool(m_port); }

    bool send(const MediaFrame &frame) override;

    qint64 presentationDelayNs() const override { return m_delayNs; }

    // A frame late by less than the stream's lead is still heard in its turn, its samples right
    // after those before (the stream holds the lead when in step, less what the frame is late):
    // sent, where a skip would cut a frame of sound out. Not the delay the last write measured:
    // after the machine stood still that is short by the whole stall, and frames due in it would
    // be skipped though their sound could still come in turn.
    qint64 lateAllowanceNs() const override
    {
        return m_audio ? std::max<qint64>(m_delayNs, qint64(kAudioLeadMs) * 1000000) : 0;
    }

    qint64 soundBreaks() const override;

    bool close() override;

    QString lastError() const override { return m_lastError; }

    // The presenting thread, behind: whether the picture heard at dueNs, its time to be put come
    // at nowNs, is passed over rather than put, the next heard at nextNs and a picture taking
    // showNs onto the screen. Put, it would be up no longer than that (nor than a quarter of its
    // frame): its drawing would only hold the next up.
    static bool passesOver(qint64 dueNs, qint64 nextNs, qint64 showNs, qint64 nowNs);

private:
    // A frame's picture from its sound's write until it is on the screen.
    struct Due
    {
        qint64 atNs = 0; // steady clock: when its sound is heard
        qint64 writtenNs = 0;
        qint64 position = 0; // the program's frame
        quint64 serial = 0;
        int width = 0;
        int height = 0;
        QByteArray yuv; // the frame's picture as the output thread sent it, until made
        bool making = false;
        bool made = false;
        QImage picture;    // at the size the window shows it; null: the one shown stays
        qint64 madeNs = 0; // steady clock
        int madeOnCore = -1;
    };

    void makeLoop();
    void presentLoop();
    void recycle(Due &due);
    void keepPicture(QImage picture);
    QImage sparePicture(QSize size);

    int m_screenIndex = 0;
    QString m_audioName;
    OutputFormat m_format;
    QString m_lastError;
    std::unique_ptr<MoviePlayer> m_window;
    std::shared_ptr<MonitorPort> m_port;
    std::unique_ptr<AudioDevice> m_audio;
    ScalerPtr m_scaler; // the making thread's
    std::vector<qint16> m_silence;
    qint64 m_delayNs = 0; // the output thread's: the last frame's, until its sound is heard
    std::unique_ptr<WindowPresenter> m_native; // null: the main thread paints the pictures
    qint64 m_presentNs = 0; // the presenting thread's: mean time a picture takes onto the screen

    // Pictures waiting for their sound to be heard, made and shown by threads of their own.
    std::thread m_maker; // makes the pictures, ahead
    std::thread m_presenter;
    std::mutex m_dueMutex;
    // One condition for each thread that waits. Two threads waiting on one would tie them
    // together: one woken and not yet run (its core held by the machine) holds up every later
    // notice, and the other's time-out, until it runs, since the C library lets a notice through
    // only once the threads the one before woke have left the wait. The making thread held would
    // hold the puts, and the output thread with them.
    std::condition_variable m_toMake;    // the making thread's: a picture came, or a stop
    std::condition_variable m_toPresent; // the presenting thread's: one came or was made, a stop
    std::deque<Due> m_due;
    std::vector<QByteArray> m_spareYuv;  // room for pictures' bytes, taken again and again
    std::vector<QImage> m_sparePictures; // pictures drawn, to make the next ones into
    std::vector<QImage> m_letGo;         // no longer kept: the making thread lets go of them
    quint64 m_serial = 0;
    std::atomic<bool> m_stopThreads{false};
    // The presenting thread waits for a picture's time on a lock of its own, which only a stop
    // takes: woken at its time, it never waits for another thread to leave the queue.
    std::mutex m_presentWakeMutex;
    std::condition_variable m_presentWake;
};

} // namespace media
