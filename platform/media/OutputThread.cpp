#include "platform/media/OutputThread.h"

#include "platform/media/FrameImage.h"
#include "platform/media/ProgramRenderer.h"
#include "platform/media/ProgramTimeline.h"

#include <QCoreApplication>
#include <QMetaObject>

extern "C" {
#include <libswscale/swscale.h>
}

#include <chrono>
#include <deque>
#include <pthread.h>
#include <sched.h>

namespace media {
namespace {

constexpr int kEchoWidth = 360;
constexpr int kPrepareAheadSeconds = 3;
constexpr size_t kFramesAhead = 4;

// Whole frame periods in ns nanoseconds.
qint64 framesIn(const FrameRate &rate, qint64 ns)
{
    const qint64 nsPerSecond = 1000000000;
    const qint64 seconds = ns / nsPerSecond;
    return (seconds * rate.num + (ns % nsPerSecond) * rate.num / nsPerSecond) / rate.den;
}

void sleepUntil(qint64 deadlineNs)
{
    const qint64 wait = deadlineNs - steadyNowNs();
    if (wait > 0) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    }
}

} // namespace

OutputThread::OutputThread(std::shared_ptr<ProgramTimeline> timeline,
                           OutputDevice *device,
                           OutputFormat format)
    : m_timeline(std::move(timeline))
    , m_device(device)
    , m_format(format)
{}

OutputThread::~OutputThread()
{
    stop();
}

void OutputThread::setEcho(std::function<void(QImage)> sink)
{
    std::lock_guard lock(m_echoMutex);
    m_echo = std::move(sink);
}

void OutputThread::start()
{
    if (m_thread.joinable()) {
        return;
    }
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void OutputThread::stop()
{
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

// Runs on the output thread.
void OutputThread::runOffline()
{
    MediaFrame frame;
    quint64 playGeneration = 0;
    qint64 next = 0;
    while (!m_stop) {
        const PlaySnapshot play = m_timeline->snapshot();
        if (play.playGeneration != playGeneration) {
            playGeneration = play.playGeneration;
            next = play.anchorFrame;
        }
        if (!play.playing || next >= play.length) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        m_renderer->render(next, play.contentGeneration, frame);
        m_timeline->setLevels(frame.levels);
        ++next;
        sendToDevice(frame);
    }
}

// Output thread: a device reports each failure once (false once) and takes frames again after.
void OutputThread::sendToDevice(const MediaFrame &frame)
{
    if (!m_device->wantsFrames()) {
        return;
    }
    if (m_device->send(frame)) {
        ++m_framesSent;
    } else if (QCoreApplication *app = QCoreApplication::instance(); app && m_onFailure) {
        QMetaObject::invokeMethod(
            app,
            [handler = m_onFailure, text = m_device->lastError()] { handler(text); },
            Qt::QueuedConnection);
    }
}

// Runs on the output thread.
void OutputThread::run()
{
    // Deadlines come first: ask for a real-time priority (given where the system allows it; the
    // thread sleeps most of each frame, so it cannot starve the rest of the program).
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_RR);
    (void)pthread_setschedparam(pthread_self(), SCHED_RR, &priority);

    m_renderer = std::make_unique<ProgramRenderer>(m_timeline, m_format);
    if (!m_realTime) {
        runOffline();
        m_renderer.reset();
        return;
    }
    SwsContext *echoScaler = nullptr;
    // Frame deadlines: baseNs + frameIndex frame periods at the exact rate. While playing, the base
    // is the anchor of play, so frame anchorFrame + frameIndex goes out at deadline frameIndex.
    const FrameRate rate = m_format.rate;
    qint64 baseNs = steadyNowNs();
    qint64 frameIndex = 0;
    quint64 playGeneration = 0;
    PlaySnapshot play;
    // Frames rendered ahead for the coming deadlines, oldest first: a slow frame or a busy machine
    // eats into this lead instead of making a frame late. A change of play (stop, move, cut)
    // drops the lead; appends and releases behind the position do not touch it.
    std::deque<MediaFrame> ahead;
    qint64 aheadIndex = 0; // deadline index of ahead.front()
    MediaFrame onAir;

    const auto positionAt = [&](qint64 index) {
        const qint64 position = play.playing ? play.anchorFrame + index : play.held;
        return std::clamp<qint64>(position, 0, std::max<qint64>(0, play.length - 1));
    };

    while (!m_stop) {
        play = m_timeline->snapshot();
        if (play.playGeneration != playGeneration) {
            playGeneration = play.playGeneration;
            ahead.clear();
            if (play.playing) {
                // Realign to the anchor: the next deadline at or after now.
                const qint64 since = std::max<qint64>(0, steadyNowNs() - play.anchorSteadyNs);
                baseNs = play.anchorSteadyNs;
                frameIndex = framesIn(rate, since);
            }
        }
        while (!ahead.empty() && aheadIndex < frameIndex) {
            ahead.pop_front();
            ++aheadIndex;
        }
        if (ahead.empty()) {
            aheadIndex = frameIndex;
        }
        // Render ahead while there is time before the deadline (always the frame due now).
        const qint64 deadlineNs = baseNs + rate.nsecsOfFrame(frameIndex);
        while (ahead.size() < kFramesAhead
               && (ahead.empty() || steadyNowNs() < deadlineNs - rate.nsecsOfFrame(1) / 4)) {
            const qint64 index = aheadIndex + qint64(ahead.size());
            const qint64 position = positionAt(index);
            if (!ahead.empty() && ahead.back().position == position) {
                ahead.push_back(ahead.back()); // a held frame: the same picture again
                continue;
            }
            MediaFrame frame;
            m_renderer->render(position, play.contentGeneration, frame);
            ahead.push_back(std::move(frame));
        }
        sleepUntil(deadlineNs);
        if (m_stop) {
            break;
        }
        onAir = std::move(ahead.front());
        ahead.pop_front();
        ++aheadIndex;
        m_timeline->setLevels(onAir.levels);
        sendToDevice(onAir);
        {
            std::lock_guard lock(m_echoMutex);
            if (m_echo) {
                m_echo(frameImage(
                    onAir, kEchoWidth, onAir.height * kEchoWidth / onAir.width, echoScaler));
            }
        }

        // Clips about to play are opened in the time left before the next deadline.
        m_renderer->prepare(onAir.position, kPrepareAheadSeconds * rate.timeScale());

        // The next deadline; when late, count the frames missed and realign, never burst.
        ++frameIndex;
        const qint64 due = framesIn(rate, steadyNowNs() - baseNs);
        if (due > frameIndex) {
            m_framesLate += due - frameIndex;
            frameIndex = due;
        }
    }
    sws_freeContext(echoScaler);
    m_renderer.reset();
}

} // namespace media
