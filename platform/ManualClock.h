#pragma once

#include "platform/Clock.h"

#include <algorithm>
#include <map>
#include <utility>

// A clock that moves only when told: tests advance it and every call that falls due runs,
// in time order, with the clock standing at its due time. An hour of playout runs in milliseconds.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 59, 0)));

    qint64 msecs() const override { return m_msecs; }

    QDateTime now() const override;
    CallId callAfter(qint64 delayMs, std::function<void()> fn) override;
    void cancel(CallId id) override;

    // Moves the clock on by ms, running every call that falls due on the way.
    void advance(qint64 ms);

    // Runs the calls due now (delay 0) without moving the clock.
    void runDue() { advance(0); }

    // Moves the clock on by ms without running the calls that fall due on the way, as when the
    // process is stopped or the event loop blocked: they run, late, at the next advance.
    void stall(qint64 ms) { m_msecs += std::max<qint64>(0, ms); }

    // Sets the time of day; the monotonic count and the pending calls are unchanged.
    void setDateTime(const QDateTime &when);

private:
    qint64 m_msecs = 0;
    QDateTime m_start;
    qint64 m_startMsecs = 0;
    CallId m_nextId = 1;
    // Ordered by (due time, id), so calls due at the same time run in the order they were made.
    std::map<std::pair<qint64, CallId>, std::function<void()>> m_calls;
};
