/*
 * arm cancels any pending clock call and, unless the mode is off, schedules fire after the period.
 * fire clears the pending id and either turns a single timer off or rearms a repeating one, both
 * before Action runs, so Action may change the mode or the period.
 */
#include "platform/Timer.h"

Timer::Timer(int mode, qint64 periodMs)
    : m_periodMs(periodMs)
{
    setMode(mode);
}

Timer::~Timer()
{
    if (m_pending) {
        Clock::current().cancel(m_pending);
    }
}

void Timer::setMode(int mode)
{
    m_mode = mode;
    arm();
}

void Timer::startIfOff(int mode)
{
    if (m_mode == ModeOff) {
        setMode(mode);
    }
}

void Timer::setPeriod(qint64 periodMs)
{
    m_periodMs = periodMs;
    if (m_mode != ModeOff) {
        arm();
    }
}

void Timer::Reset()
{
    arm();
}

void Timer::arm()
{
    if (m_pending) {
        Clock::current().cancel(m_pending);
        m_pending = 0;
    }
    if (m_mode == ModeOff) {
        return;
    }
    m_pending = Clock::current().callAfter(m_periodMs, [this] { fire(); });
}

void Timer::fire()
{
    m_pending = 0;
    if (m_mode == ModeSingle) {
        m_mode = ModeOff;
    } else if (m_mode == ModeMultiple) {
        arm();
    }
    if (Action) {
        Action();
    }
}
