#include "platform/Timer.h"
#include "tests/support/TestEnvironment.h"

#include <vector>

class ClockTest : public TavroTest
{
};

TEST_F(ClockTest, ManualClockRunsDueCallsInTimeOrderAtTheirDueTime)
{
    std::vector<std::pair<int, qint64>> ran;
    clock.callAfter(30, [&] { ran.push_back({3, clock.msecs()}); });
    clock.callAfter(10, [&] { ran.push_back({1, clock.msecs()}); });
    const auto cancelled = clock.callAfter(20, [&] { ran.push_back({2, clock.msecs()}); });
    clock.cancel(cancelled);
    // A call made by a call runs in the same advance when it falls due within it.
    clock.callAfter(5, [&] { clock.callAfter(1, [&] { ran.push_back({4, clock.msecs()}); }); });

    clock.advance(100);

    const std::vector<std::pair<int, qint64>> expected = {{4, 6}, {1, 10}, {3, 30}};
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(clock.msecs(), 100);
    EXPECT_EQ(Ticks(), 6);
}

TEST_F(ClockTest, TimeOfDayFollowsTheClock)
{
    clock.setDateTime(QDateTime(QDate(2026, 3, 2), QTime(10, 29, 59)));
    clock.advance(1500);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 2), QTime(10, 30, 0, 500)));
}

TEST_F(ClockTest, TimerModes)
{
    int fired = 0;
    Timer repeating(Timer::ModeMultiple, 1000);
    repeating.Action = [&] { ++fired; };
    clock.advance(3500);
    EXPECT_EQ(fired, 3);

    repeating.setMode(Timer::ModeOff);
    clock.advance(5000);
    EXPECT_EQ(fired, 3);

    Timer single(Timer::ModeSingle, 5000);
    int singleFired = 0;
    single.Action = [&] { ++singleFired; };
    clock.advance(20000);
    EXPECT_EQ(singleFired, 1);
    EXPECT_EQ(single.mode(), Timer::ModeOff);
}

TEST_F(ClockTest, ATimerSwitchedOffInItsOwnActionStaysOff)
{
    int fired = 0;
    Timer reconnect(Timer::ModeMultiple, 5000);
    reconnect.Action = [&] {
        ++fired;
        reconnect.setMode(Timer::ModeOff);
    };
    clock.advance(30000);
    EXPECT_EQ(fired, 1);
}
