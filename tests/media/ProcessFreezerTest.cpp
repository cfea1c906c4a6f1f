#include "tests/support/ProcessFreezer.h"

#include "tests/support/ScreenGrab.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The stall tests hold the program and its sound server, not what watches them: a process the
// test starts after it was added (the screen grab) runs on through a hold, and sees the program
// stand still. Here a child of the test's own process writes the time in a loop; the time it
// wrote while the test stood is what it saw.
TEST(ProcessFreezerTest, WhatTheHeldProcessStartsAfterwardsRunsOnThroughAHold)
{
    ProcessFreezer freezer;
    QString why;
    if (!freezer.start(&why)) {
        GTEST_SKIP() << why.toStdString();
    }
    ASSERT_TRUE(freezer.add(QCoreApplication::applicationPid(), &why)) << why.toStdString();
    QTemporaryDir folder;
    const QString times = folder.filePath(QStringLiteral("times"));
    QProcess watch;
    watch.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("while :; do date +%s%N >> '%1'; sleep 0.002; done").arg(times)});
    ASSERT_TRUE(watch.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&times] { return QFile(times).size() > 0; }, 5000));

    const qint64 wallToSteadyNs = ScreenGrab::wallToSteadyNs();
    constexpr int kHoldMs = 400; // long enough for a loop on a busy machine to come round
    ProcessFreezer::Held held;
    ASSERT_TRUE(freezer.hold(kHoldMs, &why, &held)) << why.toStdString();
    watch.kill(); // what it wrote in the hold is in the file by now
    watch.waitForFinished(5000);

    // Its times inside the hold, a little in from each end (the loop forks a process a time).
    QFile file(times);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int inside = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        bool number = false;
        const qint64 steadyNs = line.toLongLong(&number) - wallToSteadyNs;
        inside +=
            number && steadyNs > held.frozenNs + 20000000 && steadyNs < held.thawedNs - 20000000
                ? 1
                : 0;
    }
    EXPECT_GT(inside, 0) << "the watch was held with the test from " << held.frozenNs << " to "
                         << held.thawedNs << " ns";
}

} // namespace
