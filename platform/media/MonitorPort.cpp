#include "platform/media/MonitorPort.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace media {

MonitorPort::MonitorPort(QObject *receiver, std::function<void(const QImage &)> show)
    : m_receiver(receiver)
    , m_show(std::move(show))
{}

QSize MonitorPort::shownSize() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

void MonitorPort::setShownSize(QSize size)
{
    std::lock_guard lock(m_mutex);
    m_shown = size;
}

// Any thread: leaves the frame for the main thread, and posts there only when nothing waited.
void MonitorPort::offer(QImage frame)
{
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        m_waiting = std::move(frame);
        post = !m_posted;
        m_posted = true;
    }
    QCoreApplication *app = QCoreApplication::instance(); // null while the program ends
    if (post && app) {
        QMetaObject::invokeMethod(
            app, [port = shared_from_this()] { port->deliver(); }, Qt::QueuedConnection);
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
    }
    if (m_receiver && !frame.isNull()) {
        m_show(frame);
    }
}

} // namespace media
