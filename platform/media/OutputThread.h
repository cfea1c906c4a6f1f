#pragma once

#include "platform/media/MediaFrame.h"
#include "platform/media/OutputDevice.h"
#include "platform/media/RtMutex.h"

#include <QLoggingCategory>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace media {

// Each frame the output skips, or sends again in place of one not made in time: "late FRAMES due
// DEADLINE at NOW KIND", steady ns (debug level; off unless asked for, as with
// QT_LOGGING_RULES="tavrodv.output.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcOutput)

class MonitorPort;
class ProgramTimeline;
class ProgramRenderer;
struct RenderRequest;

// The real threads behind an output. A render thread makes the frames of the program timeline
// ahead of their deadlines (steady clock, frame count times the exact rate), up to half a second
// ahead, and opens the clips about to play while it is ahead; a clock thread hands each frame to
// the device and to the monitor at its deadline. So a slow disk, a slow decode or the opening of
// a clip eats into the lead instead of making a frame late. A frame whose time has passed by a
// period, and by more than the device holds ahead (OutputDevice::lateAllowanceNs), is counted and
// not sent (the output realigns, it never bursts); one within what the device holds still goes
// out, in its turn. Once the lead is full, the render thread sleeps until a run of frames has gone
// out and then makes the run, so it wakes a few times a second rather than at every frame. A change
// of play (stop, move, cut) drops the lead; appends do not, except frames made past the old end.
// Both threads ask for a real-time priority, the clock thread above the render thread (so a decode
// of the output's own priority never holds a deadline up), and everything a frame waits on
// (reading, decoding, conversion) runs on them. Each device failure is reported once, on the main
// thread. With a device that has a clock, the clock thread also says what is on air: each frame it
// hands over is published to the timeline when the device presents it (handed at its deadline, seen
// and heard the device's delay later), so the program's position is the frame presented. The
// levels of each frame's sound (the meter's) are published when it is heard, with any device.
class OutputThread
{
public:
    OutputThread(std::shared_ptr<ProgramTimeline> timeline,
                 OutputDevice *device,
                 OutputFormat format);
    ~OutputThread();
    OutputThread(const OutputThread &) = delete;
    OutputThread &operator=(const OutputThread &) = delete;

    // Main thread: where mirrored frames go (nullptr: nowhere).
    void setEcho(std::shared_ptr<MonitorPort> port);

    // Main thread: called once, on the main thread, when the device fails.
    void setFailureHandler(std::function<void(QString)> handler)
    {
        m_onFailure = std::move(handler);
    }

    // Main thread: called once a start, on the main thread, with the console's line on whether
    // the output's threads got their real-time priority.
    void setNoticeHandler(std::function<void(QString)> handler) { m_onNotice = std::move(handler); }

    // Real time (the default) paces frames at their deadlines. Off, the thread renders each frame
    // that plays exactly once, as fast as it can, and sends nothing while the movie stands still
    // (for rendering a program to a file and for measuring the cost of a frame).
    void setRealTime(bool realTime) { m_realTime = realTime; }

    // Whether the device's clock says what is on air (when it has one). Set before start().
    void setUseDeviceClock(bool use) { m_useDeviceClock = use; }

    void start();
    void stop();

    qint64 framesSent() const { return m_framesSent; }

    qint64 framesLate() const { return m_framesLate; }

    // Times a frame of a play went out again, silent, because none was made for the beat after it
    // (a frame held, stopped or before a play's first frame, is only held longer).
    qint64 framesRepeated() const { return m_framesRepeated; }

    // Which thread lost the frames skipped or held again since the last call, and by how much at
    // worst (ns past the frame's deadline; 0 for none): the render thread made a frame after its
    // beat, or none; the clock thread woke past a frame's beat with the frame made in time.
    struct Lateness
    {
        qint64 renderNs = 0;
        qint64 clockNs = 0;
    };

    Lateness takeLateness();

    // How far ahead of its deadline a frame is made.
    static constexpr qint64 kLeadMs = 500;
    // The frames made at one wake of the render thread once the lead is full: the lead stays
    // between kLeadMs - kRunMs and kLeadMs.
    static constexpr qint64 kRunMs = 160;

private:
    // A frame made ahead, with its deadline. run counts the changes of play: the index of frames
    // of one run counts deadlines from one base.
    struct Timed
    {
        qint64 deadlineNs = 0;
        qint64 index = 0;
        quint64 run = 0;
        bool beyondEnd = false; // made past the end of the program: held, made again after appends
        bool held = false;      // made past a hold: its frame again, silent
        quint64 playGeneration = 0;
        qint64 madeNs = 0; // when it was made (steady ns)
        MediaFrame frame;
    };

    size_t leadFrames() const;
    size_t runFrames() const;
    void renderLoop();
    void clockLoop(std::promise<void> *ready);
    void runOffline();
    RenderRequest request(bool sounding) const;
    bool takeTimelineChange();
    void tellPriority(int refused);
    MediaFrame spareFrame();
    bool copyOnAir(MediaFrame &frame);
    void putOnAir(const MediaFrame &frame);
    void sendToDevice(const MediaFrame &frame);
    void present(const MediaFrame &frame, qint64 onAirFrame, quint64 playGeneration);
    qint64 publishPresented(qint64 nowNs);

    // A frame handed to the device, to be published when it is seen and heard, at atNs: its
    // sound's levels, and, with the device's clock, the frame as on air (the clock thread's).
    struct Presentation
    {
        qint64 atNs = 0;
        qint64 frame = -1; // -1: none to publish (no device clock, or the frame on air again)
        quint64 playGeneration = 0;
        AudioLevels levels;
    };

    // Delays of up to the DV queue's 50 frames, a frame each: a ring taken once.
    static constexpr size_t kMostPresentations = 128;

    std::shared_ptr<ProgramTimeline> m_timeline;
    OutputDevice *m_device = nullptr;
    OutputFormat m_format;
    std::unique_ptr<ProgramRenderer> m_renderer; // the render thread's
    std::thread m_renderThread;
    std::thread m_clockThread;
    std::atomic<bool> m_stop{false};
    bool m_realTime = true;
    bool m_useDeviceClock = true;
    bool m_clocked = false;            // the device's clock says what is on air in this run
    quint64 m_startPlayGeneration = 0; // the play under way when start() was called
    std::array<Presentation, kMostPresentations> m_presentations{};
    size_t m_presentationsFirst = 0;
    size_t m_presentationsCount = 0;
    std::atomic<qint64> m_framesSent{0};
    std::atomic<qint64> m_framesLate{0};
    std::atomic<qint64> m_framesRepeated{0};
    std::atomic<qint64> m_renderLateNs{0};
    std::atomic<qint64> m_clockLateNs{0};

    RtMutex m_leadMutex;
    RtCondition m_frameReady;       // the clock thread waits on it: a frame came, or a stop
    RtCondition m_roomMade;         // the render thread waits on it: room for a run of
                                    // frames, the timeline changed, or a stop
    std::deque<Timed> m_lead;       // oldest first
    std::deque<MediaFrame> m_spare; // frames gone out, to render into again
    MediaFrame m_onAirFrame;        // the frame the clock thread last sent
    bool m_timelineChanged = false; // the play or the content changed since last looked at

    mutable RtMutex m_echoMutex;
    std::shared_ptr<MonitorPort> m_echo;
    std::function<void(QString)> m_onFailure;
    std::function<void(QString)> m_onNotice;
    std::atomic<int> m_priorityAsked{0};   // output threads that asked for their priority
    std::atomic<int> m_priorityRefused{0}; // why one was refused (an errno), or 0
};

} // namespace media
