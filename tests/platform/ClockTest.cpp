#include "platform/SystemClock.h"
#include "platform/Timer.h"
#include "tests/support/TestEnvironment.h"

#include <QTest>

#include <algorithm>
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

// The system clock keeps its timers for the calls that follow: every call still runs once, in
// the order it falls due, a cancelled one never, also when more are pending than it keeps.
TEST_F(ClockTest, SystemClockRunsEachCallOnceAndNoCancelledOne)
{
    SystemClock system;
    std::vector<int> ran;
    system.callAfter(30, [&] { ran.push_back(3); });
    system.callAfter(0, [&] { ran.push_back(1); });
    const Clock::CallId cancelled = system.callAfter(10, [&] { ran.push_back(-1); });
    system.cancel(cancelled);
    system.cancel(cancelled); // once more: unknown now, ignored
    // A call that makes a call: the timer that fired may serve it.
    system.callAfter(5, [&] {
        ran.push_back(2);
        system.callAfter(0, [&] { ran.push_back(20); });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 4; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 20, 3}));

    // Passes in a row on the same kept timers, with more calls pending at once than are kept.
    ran.clear();
    std::vector<Clock::CallId> ids;
    for (int i = 0; i < 20; ++i) {
        ids.push_back(system.callAfter(i, [&ran, i] { ran.push_back(i); }));
    }
    system.cancel(ids[7]);
    // The last falls due after the cancelled one would have.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 19; }));
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i) {
        if (i != 7) {
            expected.push_back(i);
        }
    }
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, expected);
}
