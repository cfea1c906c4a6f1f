#include "tests/support/ProcessFreezer.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The witness judged as the suite uses it: scripts/run-alone.sh runs a test made to miss
// (WitnessProbe.cpp) from a CTest folder of its own, beside the witness, and says last which
// misses were excused and why. Only a miss in a stall of the whole process (every core), with
// nothing else wrong, is excused: a miss beside a stall of another core fails. A miss of the
// screen grab, which runs on any core, is excused by a stall of one; a miss said with the core
// its thread ran on, by a stall of that core only (a thread of the program spinning there makes
// none: the witness ranks above it); a hold of the grab itself excuses the grab's
// miss and no other. An excused test runs again
// and counts once a run passes; one excused on every run was never judged and fails.
TEST(WitnessTest, OnlyAMissInAStallOfTheWholeProcessIsExcusedAndATestCountsOnlyOnceJudged)
{
    {
        ProcessFreezer freezer;
        QString why;
        if (!freezer.start(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
    }

    struct Case
    {
        const char *probe; // WitnessProbe's test
        bool passes;       // the run's exit status is 0
        int excused;       // misses counted as excused
        const char *says;  // a line of the run's report holds it
        int cores = 2;     // the machine has as many, or the case is left out
    };

    const Case cases[] = {
        {"MissesWithTheMachineRunning",
         false,
         0,
         "FAILED WitnessProbe.MissesWithTheMachineRunning: a frame 5 ms late, the machine "
         "running "},
        {"MissesBesideAnotherCoreHeld", false, 0, "not of every core"},
        {"MissesOnItsOwnCoreBesideAnotherHeld", false, 0, ", not of core "},
        {"MissesTheWatchBesideAnotherCoreHeldOnItsFirstRun", true, 1, "(passed on run 2)"},
        {"MissesOnTheCoreHeldOnItsFirstRun", true, 1, "(passed on run 2)"},
        {"MissesAsleepOnTheCoreHeldOnItsFirstRun", true, 1, "the one it slept on before it woke"},
        {"MissesMovedAsItWokeOnItsFirstRun", true, 1, "where it may have waited as it moved", 3},
        {"MissesOnACoreAThreadOfTheProgramSpunOn",
         false,
         0,
         "not excused, the witness saw no stall then"},
        {"MissesTheWatchWhileItWasHeldOnItsFirstRun", true, 1, "(passed on run 2)"},
        {"MissesWhileTheWatchWasHeld", false, 0, "the witness saw no stall then"},
        {"MissesWhileHeldOnItsFirstRun", true, 1, "(passed on run 2)"},
        {"MissesWhileHeldAlways",
         false,
         3,
         "FAILED Probe: never judged: each of its 3 runs missed only in stalls of the machine"},
        {"MissesWhileHeldThenWithTheMachineRunning", false, 1, "(failed on run 2)"},
        {"MissesInAStallItCausedItself", false, 0, "held (0."},
        {"ShowsAWrongFrameWhileHeld", false, 0, "ShowsAWrongFrameWhileHeld: not on timing"},
    };
    for (const Case &c : cases) {
        if (QThread::idealThreadCount() < c.cores) {
            continue;
        }
        SCOPED_TRACE(c.probe);
        QTemporaryDir dir;
        const QString runs = dir.filePath(QStringLiteral("runs"));
        ASSERT_TRUE(QDir().mkpath(runs));
        QFile tests(dir.filePath(QStringLiteral("CTestTestfile.cmake")));
        ASSERT_TRUE(tests.open(QIODevice::WriteOnly));
        tests.write(
            QStringLiteral("add_test([=[Probe]=] [=[%1]=] [=[--gtest_filter=WitnessProbe.%2]=])\n"
                           "set_tests_properties([=[Probe]=] PROPERTIES ENVIRONMENT "
                           "[=[TAVRODV_PROBE_RUNS=%3]=])\n")
                .arg(QStringLiteral(TAVRODV_WITNESS_PROBE), c.probe, runs)
                .toUtf8());
        tests.close();
        QProcess run;
        run.setWorkingDirectory(dir.path());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("bash"),
                  {QStringLiteral(TAVRODV_RUN_ALONE), QStringLiteral("Probe")});
        ASSERT_TRUE(run.waitForFinished(60000));
        const QString output = QString::fromUtf8(run.readAll());
        SCOPED_TRACE(output.toStdString());

        EXPECT_EQ(run.exitCode() == 0, c.passes);
        EXPECT_TRUE(output.contains(QLatin1String(c.says)));
        // Last, the misses excused: each with the test, the miss and the stall that covered it:
        // some 150 ms of every core, or for the grab's miss and the misses on the core held (run
        // or slept on) some 60 ms of one.
        const QStringList lines = output.trimmed().split(QLatin1Char('\n'));
        const qsizetype head = lines.indexOf(
            QStringLiteral("Real-time misses the witness excused: %1").arg(c.excused));
        ASSERT_GE(head, 0);
        EXPECT_EQ(lines.size() - head - 1, c.excused);
        const QRegularExpression excuse(QStringLiteral(
            R"(^  WitnessProbe\.\w+: (a frame due while the process was held \(.*\), in a stall of (1[4-9]\d|[2-9]\d\d)\.\d ms on (\d+) of \3 cores|a picture drawn while another core was held, unseen by the grab \(.*\), in a stall of [4-9]\d\.\d ms on 1 of \d+ cores|a frame due on the core held, [2-9]\d\.\d ms late \(.*\), in a stall of [4-9]\d\.\d ms of core \d+, the one it ran on,|a frame due, its thread asleep on the core held \(.*\), in a stall of [4-9]\d\.\d ms of core \d+, the one it slept on before it woke late,|a frame due, its thread moved as it woke \(.*\), in a stall of [4-9]\d\.\d ms on 1 of \d+ cores|a picture up 15 ms, unseen by the grab \(.*\), in a hold of the watch of 30\.0 ms) at )"));
        for (qsizetype i = head + 1; i < lines.size(); ++i) {
            EXPECT_TRUE(excuse.match(lines[i]).hasMatch()) << lines[i].toStdString();
        }
    }
}

} // namespace
