#include "platform/SystemClock.h"

#include <QTimer>

SystemClock::SystemClock()
{
    m_elapsed.start();
}

SystemClock::~SystemClock()
{
    for (auto &[id, timer] : m_pending) {
        delete timer;
    }
}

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
    auto *timer = new QTimer(&m_context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &m_context, [this, id, fn = std::move(fn)] {
        auto it = m_pending.find(id);
        if (it == m_pending.end()) {
            return;
        }
        it->second->deleteLater();
        m_pending.erase(it);
        fn();
    });
    m_pending.emplace(id, timer);
    timer->start(static_cast<int>(std::max<qint64>(0, delayMs)));
    return id;
}

void SystemClock::cancel(CallId id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        return;
    }
    it->second->stop();
    it->second->deleteLater();
    m_pending.erase(it);
}
