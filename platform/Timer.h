#pragma once

#include "platform/Clock.h"

#include <functional>

// The framework's timer control: off, single or repeating, with a period in milliseconds.
// It runs on the program's clock, so a manual clock drives it in tests.
class Timer
{
public:
    enum Mode { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };

    Timer() = default;
    Timer(int mode, qint64 periodMs);
    ~Timer();
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    int mode() const { return m_mode; }

    // Setting a mode other than off (re)starts the period; off stops the timer.
    void setMode(int mode);
    // Sets mode only when the timer is off: a countdown under way runs on, so a retry timer armed
    // again and again (by traffic, by repeated failures) still fires one period after it was first
    // armed.
    void startIfOff(int mode);

    qint64 period() const { return m_periodMs; }

    void setPeriod(qint64 periodMs);
    // Starts the period again from now.
    void Reset();

    // The action, run on the main thread when the period has elapsed.
    std::function<void()> Action;

private:
    void arm();
    void fire();

    int m_mode = ModeOff;
    qint64 m_periodMs = 1000;
    Clock::CallId m_pending = 0;
};
