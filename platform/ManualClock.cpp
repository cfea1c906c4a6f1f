/*
 * Keeps time as a millisecond count moved only by advance and stall. The wall time is the start
 * date plus the count since the last setDateTime. Pending calls are kept in a map keyed by due
 * time, then id.
 */
#include "platform/ManualClock.h"

ManualClock::ManualClock(QDateTime start)
    : m_start(std::move(start))
{}

QDateTime ManualClock::now() const
{
    return m_start.addMSecs(m_msecs - m_startMsecs);
}

Clock::CallId ManualClock::callAfter(qint64 delayMs, std::function<void()> fn)
{
    const CallId id = m_nextId++;
    m_calls.emplace(std::make_pair(m_msecs + std::max<qint64>(0, delayMs), id), std::move(fn));
    return id;
}

void ManualClock::cancel(CallId id)
{
    for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
        if (it->first.second == id) {
            m_calls.erase(it);
            return;
        }
    }
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_msecs + std::max<qint64>(0, ms);
    while (!m_calls.empty() && m_calls.begin()->first.first <= target) {
        auto node = m_calls.extract(m_calls.begin());
        // The clock stands at each call's due time, or later after a stall; extracting first lets
        // the call schedule or cancel others.
        m_msecs = std::max(m_msecs, node.key().first);
        node.mapped()();
    }
    m_msecs = target;
}

void ManualClock::setDateTime(const QDateTime &when)
{
    m_start = when;
    m_startMsecs = m_msecs;
}
