#pragma once

#include "platform/media/OutputDevice.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace media {

class ProgramTimeline;
class ProgramRenderer;

// The real thread behind an output: at each frame deadline (steady clock, frame count times the
// exact rate) it renders the frame on air of the program timeline and hands it to the device and
// to the echo port. When late it counts the frames missed and realigns; it never bursts. Each
// device failure is reported once, on the main thread.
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
    void setEcho(std::function<void(QImage)> sink);

    // Main thread: called once, on the main thread, when the device fails.
    void setFailureHandler(std::function<void(QString)> handler)
    {
        m_onFailure = std::move(handler);
    }

    // Real time (the default) paces frames at their deadlines. Off, the thread renders each frame
    // that plays exactly once, as fast as it can, and sends nothing while the movie stands still
    // (for rendering a program to a file and for measuring the cost of a frame).
    void setRealTime(bool realTime) { m_realTime = realTime; }

    void start();
    void stop();

    qint64 framesSent() const { return m_framesSent; }

    qint64 framesLate() const { return m_framesLate; }

private:
    void run();
    void runOffline();
    void sendToDevice(const MediaFrame &frame);

    std::shared_ptr<ProgramTimeline> m_timeline;
    OutputDevice *m_device = nullptr;
    OutputFormat m_format;
    std::unique_ptr<ProgramRenderer> m_renderer;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_realTime = true;
    std::atomic<qint64> m_framesSent{0};
    std::atomic<qint64> m_framesLate{0};
    std::mutex m_echoMutex;
    std::function<void(QImage)> m_echo;
    std::function<void(QString)> m_onFailure;
};

} // namespace media
