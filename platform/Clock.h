#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>

// The one source of time for the program: ticks of 1/60 s, the time of day and deferred calls.
// Everything that waits, sleeps or repeats goes through it, so tests can run on a manual clock.
class Clock
{
public:
    using CallId = std::uint64_t;

    virtual ~Clock() = default;

    // Milliseconds on a monotonic clock since the clock was made.
    virtual qint64 msecs() const = 0;
    // The present date and time of day.
    virtual QDateTime now() const = 0;
    // Calls fn once, on the main thread's event loop, after at least delayMs.
    virtual CallId callAfter(qint64 delayMs, std::function<void()> fn) = 0;
    // Forgets a call that has not run yet; an unknown id is ignored.
    virtual void cancel(CallId id) = 0;

    // Ticks of 1/60 s since the clock was made.
    qint64 ticks() const { return msecs() * 60 / 1000; }

    static Clock &current();
    // Installs clock as the program's clock (tests install a manual one); nullptr restores the
    // system clock.
    static void setCurrent(Clock *clock);
};

// The framework's tick counter: 1/60 s.
inline qint64 Ticks()
{
    return Clock::current().ticks();
}
