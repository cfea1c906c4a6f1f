/*
 * Implements Clock with a QElapsedTimer for monotonic milliseconds and pooled single-shot QTimers
 * for deferred calls. callAfter takes a timer from the idle pool or makes a new one, then records
 * it both in m_pending (id to timer, for cancel) and in m_calls (timer to id and function, for
 * fired). cancel and fired both drop these entries and pass the timer to release, which keeps up
 * to eight idle timers.
 */
#include "platform/SystemClock.h"

#include <QTimer>

SystemClock::SystemClock()
{
    m_elapsed.start();
}

SystemClock::~SystemClock() = default;

qint64 SystemClock::msecs() const
{
    return m_elapsed.elapsed();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

Clock::CallId SystemClock::callAfter(qint64 delayMs, std::function<void()> fn)
{
    const CallId id = m_nextId++;
    QTimer *timer = idleTimer();
    m_pending.emplace(id, timer);
    m_calls[timer] = {id, std::move(fn)};
    // A negative delay is treated as 0, so the call runs at the next turn of the loop.
    timer->start(static_cast<int>(std::max<qint64>(0, delayMs)));
    return id;
}

void SystemClock::cancel(CallId id)
{
    auto it = m_pending.find(id);
    // An unknown id, or one whose call has already run, is ignored.
    if (it == m_pending.end()) {
        return;
    }
    QTimer *timer = it->second;
    m_pending.erase(it);
    timer->stop();
    release(timer);
}

QTimer *SystemClock::idleTimer()
{
    if (!m_idle.empty()) {
        QTimer *timer = m_idle.back();
        m_idle.pop_back();
        return timer;
    }
    auto *timer = new QTimer(&m_context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &m_context, [this, timer] { fired(timer); });
    return timer;
}

void SystemClock::fired(QTimer *timer)
{
    auto it = m_calls.find(timer);
    if (it == m_calls.end()) {
        return;
    }
    const std::function<void()> fn = std::move(it->second.fn);
    m_pending.erase(it->second.id);
    release(timer); // free before the call, which may make calls of its own
    fn();
}

void SystemClock::release(QTimer *timer)
{
    constexpr size_t kIdleKept = 8;
    m_calls.erase(timer);
    if (m_idle.size() < kIdleKept) {
        m_idle.push_back(timer);
    } else {
        timer->deleteLater(); // it may be the timer whose signal runs now
    }
}
