#pragma once

#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QObject>

#include <unordered_map>
#include <vector>

class QTimer;

// The real clock: the wall clock for dates and Qt's single-shot timers for deferred calls. A timer
// that has fired or was cancelled serves the next call: the engine's passes fall due fifty times
// a second, each a call of its own.
class SystemClock final : public Clock
{
public:
    SystemClock();
    ~SystemClock() override;

    qint64 msecs() const override;
    QDateTime now() const override;
    CallId callAfter(qint64 delayMs, std::function<void()> fn) override;
    void cancel(CallId id) override;

private:
    struct Call
    {
        CallId id = 0;
        std::function<void()> fn;
    };

    QTimer *idleTimer();
    void fired(QTimer *timer);
    // Back among the idle timers (a few are kept; the rest go).
    void release(QTimer *timer);

    QElapsedTimer m_elapsed;
    QObject m_context; // owns the timers
    CallId m_nextId = 1;
    std::unordered_map<CallId, QTimer *> m_pending;
    std::unordered_map<const QTimer *, Call> m_calls; // what each pending timer calls
    std::vector<QTimer *> m_idle;
};
