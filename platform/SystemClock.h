#pragma once

#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QObject>

#include <unordered_map>

class QTimer;

// The real clock: the wall clock for dates and Qt's single-shot timers for deferred calls.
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
    QElapsedTimer m_elapsed;
    QObject m_context;
    CallId m_nextId = 1;
    std::unordered_map<CallId, QTimer *> m_pending;
};
