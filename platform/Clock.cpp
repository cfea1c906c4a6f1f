/*
 * Returns the installed clock while one is set, otherwise one system clock made on first request.
 */
#include "platform/Clock.h"

#include "platform/SystemClock.h"

namespace {
Clock *g_installed = nullptr;
} // namespace

Clock &Clock::current()
{
    if (g_installed) {
        return *g_installed;
    }
    static SystemClock systemClock;
    return systemClock;
}

void Clock::setCurrent(Clock *clock)
{
    g_installed = clock;
}
