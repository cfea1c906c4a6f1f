/*
 * Runs a stored call on the main thread. The constructor makes a nonblocking eventfd watched by a
 * QSocketNotifier, and post adds 1 to it. The notifier's handler reads the counter, clearing it so
 * that several posts give one call, then runs the call. Without an eventfd, post queues the call
 * on the application as a Qt event.
 */
#include "platform/media/MainThreadWake.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace media {

MainThreadWake::MainThreadWake(std::function<void()> call)
    : m_call(std::move(call))
    , m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_fd < 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        eventfd_t count = 0;
        (void)eventfd_read(m_fd, &count);
        m_call();
    });
}

MainThreadWake::~MainThreadWake()
{
    // The notifier goes first so it never watches a descriptor that has been closed.
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void MainThreadWake::post()
{
    if (m_fd >= 0) {
        (void)eventfd_write(m_fd, 1);
        return;
    }
    QCoreApplication *app = QCoreApplication::instance(); // null while the program ends
    if (app) {
        QMetaObject::invokeMethod(
            app,
            [weak = weak_from_this()] {
                if (const std::shared_ptr<MainThreadWake> wake = weak.lock()) {
                    wake->m_call();
                }
            },
            Qt::QueuedConnection);
    }
}

} // namespace media
