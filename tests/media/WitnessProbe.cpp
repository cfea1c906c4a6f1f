// Tests made to miss, for WitnessTest: it runs them through scripts/run-alone.sh, as the suite
// runs its real-time tests; the suite never runs them itself. TAVRODV_PROBE_RUNS names a folder
// where each run leaves a mark, so a test can tell its first run from its retry.
#include "platform/media/OutputPriority.h"
#include "platform/media/ProgramTimeline.h"
#include "tests/support/CoreHold.h"
#include "tests/support/ProcessFreezer.h"
#include "tests/support/Witness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

constexpr qint64 kMs = 1000000;

// Whether this is the test's first run: no mark of it in the folder yet.
bool firstRun()
{
    const ::testing::TestInfo &test = *::testing::UnitTest::GetInstance()->current_test_info();
    QFile mark(QDir(qEnvironmentVariable("TAVRODV_PROBE_RUNS")).filePath(test.name()));
    const bool first = !mark.exists();
    EXPECT_TRUE(mark.open(QIODevice::Append));
    return first;
}

class WitnessProbe : public ::testing::Test
{
protected:
    void SetUp() override { Witness::watch(); }

    // A frame due 5 ms ago goes out now, the machine running all along.
    static void missWithTheMachineRunning()
    {
        const qint64 now = media::steadyNowNs();
        Witness::miss(QStringLiteral("a frame 5 ms late, the machine running"), now - 5 * kMs, now);
    }

    // Holds this whole process 150 ms, as a stall of the machine does, and misses a frame due
    // then; caused says the test made the stall itself.
    static void missWhileHeld(bool caused = false)
    {
        ProcessFreezer machine;
        QString why;
        if (!machine.start(&why) || !machine.add(QCoreApplication::applicationPid(), &why)) {
            GTEST_FAIL() << why.toStdString();
        }
        const qint64 from = media::steadyNowNs();
        ASSERT_TRUE(machine.hold(150, &why)) << why.toStdString();
        const qint64 to = media::steadyNowNs();
        if (caused) {
            Witness::caused(from, to);
        }
        Witness::miss(
            QStringLiteral("a frame due while the process was held"), from + 50 * kMs, to);
    }

    // Whose miss beside another core held: this thread's, which ran all along (said with no core,
    // or with its own); a picture the screen grab did not see (the grab may have been on the core
    // held); a thread's that slept on the core held and woke late there, said with its core; one
    // that woke late on a core not held, said with the core held as the one it slept on (its
    // timer fires there); or one that slept and woke on two cores not held, moved as it woke
    // (maybe onto the core held, to wait there).
    enum class Whose {
        ThisThread,
        ThisThreadOnItsCore,
        TheWatch,
        ThreadOnTheCoreHeld,
        ThreadAsleepOnTheCoreHeld,
        ThreadMovedAsItWoke
    };
    // What holds the other core: the machine (a thread above every thread of the program, as the
    // host's own work is), or a thread of the program at its output's deadline priority, spinning
    // (a fault of the program's, which must not excuse its own miss).
    enum class Holder { TheMachine, TheProgram };

    // Spins on the core cpu for ms as a thread of the program at its deadline priority would.
    static bool spinAsTheProgram(int cpu, int ms, qint64 *fromNs, qint64 *toNs, QString *why)
    {
        int refused = 0;
        std::thread spinner([&] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            refused = pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            refused = refused != 0 ? refused
                                   : media::useOutputPriority("tavrodv spinner",
                                                              media::OutputRank::Deadline);
            *fromNs = media::steadyNowNs();
            while (refused == 0 && media::steadyNowNs() < *fromNs + qint64(ms) * kMs) {
            }
            *toNs = media::steadyNowNs();
        });
        spinner.join();
        *why = QStringLiteral("no deadline priority to spin on core %1 with").arg(cpu);
        return refused == 0;
    }

    // The first core of set but these two; -1: none.
    static int coreBut(const cpu_set_t &set, int but, int norBut = -1)
    {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set) && cpu != but && cpu != norBut) {
                return cpu;
            }
        }
        return -1;
    }

    // Holds one core other than this thread's 60 ms as holder says, spinning, and misses a frame
    // due then as whose says.
    static void missBesideAnotherCoreHeld(Whose whose = Whose::ThisThread,
                                          Holder holder = Holder::TheMachine)
    {
        cpu_set_t mine;
        ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof mine, &mine), 0);
        const int here = sched_getcpu();
        const int other = coreBut(mine, here);
        ASSERT_GE(other, 0) << "one core only";
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(here, &one);
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
        cpu_set_t there;
        CPU_ZERO(&there);
        CPU_SET(other, &there);
        // The thread that misses on the core held: asleep there before the spinning starts, due
        // 20 ms into it, it wakes once the core is let go.
        const qint64 dueNs = media::steadyNowNs() + 30 * kMs;
        qint64 wokeNs = 0;
        int wokeOn = -1;
        std::thread sleeper;
        if (whose == Whose::ThreadOnTheCoreHeld) {
            sleeper = std::thread([&] {
                (void)pthread_setaffinity_np(pthread_self(), sizeof there, &there);
                const timespec at{time_t(dueNs / 1000000000), long(dueNs % 1000000000)};
                while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
                }
                wokeNs = media::steadyNowNs();
                wokeOn = sched_getcpu();
            });
            // A fixed wait: the sleeper on its core and asleep (it shows no state to wait on).
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        qint64 from = 0;
        qint64 to = 0;
        QString why;
        const bool held = holder == Holder::TheMachine
                              ? CoreHold::hold(other, 60, &from, &to, &why)
                              : spinAsTheProgram(other, 60, &from, &to, &why);
        if (sleeper.joinable()) {
            sleeper.join();
        }
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof mine, &mine), 0);
        ASSERT_TRUE(held) << why.toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the held witness awake
        switch (whose) {
        case Whose::ThisThread:
            Witness::miss(
                QStringLiteral("a frame due while another core was held"), from + 10 * kMs, to);
            break;
        case Whose::ThisThreadOnItsCore:
            Witness::missOnCore(
                QStringLiteral("a frame due on a core not held"), from + 10 * kMs, to, here, here);
            break;
        case Whose::ThreadAsleepOnTheCoreHeld:
            Witness::missOnCore(QStringLiteral("a frame due, its thread asleep on the core held"),
                                from + 10 * kMs,
                                to,
                                here,
                                other);
            break;
        case Whose::ThreadMovedAsItWoke: {
            const int third = coreBut(mine, here, other); // where it slept
            ASSERT_GE(third, 0) << "two cores only";
            Witness::missOnCore(QStringLiteral("a frame due, its thread moved as it woke"),
                                from + 10 * kMs,
                                to,
                                here,
                                third);
            break;
        }
        case Whose::TheWatch:
            Witness::missOfTheWatch(
                QStringLiteral("a picture drawn while another core was held, unseen by the grab"),
                from + 10 * kMs,
                to);
            break;
        case Whose::ThreadOnTheCoreHeld:
            ASSERT_GT(wokeNs - dueNs, 20 * kMs) << "the sleeper was not held";
            Witness::missOnCore(QStringLiteral("a frame due on the core held, %1 ms late")
                                    .arg(double(wokeNs - dueNs) / 1e6, 0, 'f', 1),
                                dueNs,
                                wokeNs,
                                wokeOn);
            break;
        }
    }
};

TEST_F(WitnessProbe, MissesWithTheMachineRunning)
{
    missWithTheMachineRunning();
}

TEST_F(WitnessProbe, MissesWhileHeldOnItsFirstRun)
{
    if (firstRun()) {
        missWhileHeld();
    }
}

TEST_F(WitnessProbe, MissesWhileHeldAlways)
{
    missWhileHeld();
}

TEST_F(WitnessProbe, MissesWhileHeldThenWithTheMachineRunning)
{
    if (firstRun()) {
        missWhileHeld();
    } else {
        missWithTheMachineRunning();
    }
}

TEST_F(WitnessProbe, MissesBesideAnotherCoreHeld)
{
    missBesideAnotherCoreHeld();
}

TEST_F(WitnessProbe, MissesOnItsOwnCoreBesideAnotherHeld)
{
    missBesideAnotherCoreHeld(Whose::ThisThreadOnItsCore);
}

TEST_F(WitnessProbe, MissesTheWatchBesideAnotherCoreHeldOnItsFirstRun)
{
    if (firstRun()) {
        missBesideAnotherCoreHeld(Whose::TheWatch);
    }
}

TEST_F(WitnessProbe, MissesOnTheCoreHeldOnItsFirstRun)
{
    if (firstRun()) {
        missBesideAnotherCoreHeld(Whose::ThreadOnTheCoreHeld);
    }
}

TEST_F(WitnessProbe, MissesAsleepOnTheCoreHeldOnItsFirstRun)
{
    if (firstRun()) {
        missBesideAnotherCoreHeld(Whose::ThreadAsleepOnTheCoreHeld);
    }
}

TEST_F(WitnessProbe, MissesMovedAsItWokeOnItsFirstRun)
{
    if (firstRun()) {
        missBesideAnotherCoreHeld(Whose::ThreadMovedAsItWoke);
    }
}

// A thread of the program that keeps a core busy at the output's deadline priority holds the
// program's own threads there, and never the witness: the miss is the program's.
TEST_F(WitnessProbe, MissesOnACoreAThreadOfTheProgramSpunOn)
{
    missBesideAnotherCoreHeld(Whose::ThreadOnTheCoreHeld, Holder::TheProgram);
}

// The screen grab's grabs 30 ms apart where it grabs every 10: a picture up less than that, unseen,
// is the watch's miss; a frame of the program's own due then is not excused by it.
TEST_F(WitnessProbe, MissesTheWatchWhileItWasHeldOnItsFirstRun)
{
    if (firstRun()) {
        const qint64 nowNs = media::steadyNowNs();
        Witness::watchHeld(nowNs - 30 * kMs, nowNs);
        Witness::missOfTheWatch(QStringLiteral("a picture up 15 ms, unseen by the grab"),
                                nowNs - 20 * kMs,
                                nowNs - 5 * kMs);
    }
}

TEST_F(WitnessProbe, MissesWhileTheWatchWasHeld)
{
    const qint64 nowNs = media::steadyNowNs();
    Witness::watchHeld(nowNs - 30 * kMs, nowNs);
    Witness::miss(
        QStringLiteral("a frame due while the watch was held"), nowNs - 20 * kMs, nowNs - 5 * kMs);
}

TEST_F(WitnessProbe, MissesInAStallItCausedItself)
{
    missWhileHeld(true);
}

TEST_F(WitnessProbe, ShowsAWrongFrameWhileHeld)
{
    missWhileHeld();
    EXPECT_EQ(12, 13) << "the frame shown";
}

} // namespace
