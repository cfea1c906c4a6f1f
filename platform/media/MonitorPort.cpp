#include "platform/media/MonitorPort.h"

#include "platform/media/MainThreadWake.h"
#include "platform/media/ProgramTimeline.h"

#include <algorithm>
#include <utility>

namespace media {

// Main thread.
MonitorPort::MonitorPort(QObject *receiver, std::function<void(const QImage &)> show)
    : m_receiver(receiver)
    , m_show(std::move(show))
    , m_wake(std::make_shared<MainThreadWake>([this] { deliver(); }))
{}

MonitorPort::~MonitorPort() = default;

QRect MonitorPort::shownRect() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

void MonitorPort::setShownRect(QRect rect)
{
    std::lock_guard lock(m_mutex);
    m_shown = rect;
}

// Any thread: leaves the frame for the main thread, and posts there only when nothing waited.
void MonitorPort::offer(QImage frame)
{
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        m_waiting = std::move(frame);
        m_waitingOfferedNs = steadyNowNs();
        post = !m_posted;
        m_posted = true;
    }
    if (post) {
        m_wake->post();
    }
}

// Main thread.
void MonitorPort::deliver()
{
    QImage frame;
    {
        std::lock_guard lock(m_mutex);
        frame = std::move(m_waiting);
        m_waiting = QImage();
        m_posted = false;
        m_deliveredOfferedNs = m_waitingOfferedNs;
    }
    if (m_receiver && !frame.isNull()) {
        m_show(frame);
    }
}

// Main thread.
void MonitorPort::notePainted()
{
    if (m_deliveredOfferedNs == 0) {
        return;
    }
    // Up to two PAL frame periods: a paint held up longer says nothing of the next.
    constexpr qint64 kMostNs = 80000000;
    const qint64 latency =
        std::min(steadyNowNs() - std::exchange(m_deliveredOfferedNs, 0), kMostNs);
    m_showLatencyNs = m_showLatencyNs + (latency - m_showLatencyNs) / 8;
}

} // namespace media
