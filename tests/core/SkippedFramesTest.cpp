#include "core/SkippedFrames.h"

#include "console/Window1.h"
#include "core/Globals.h"
#include "tests/support/TestEnvironment.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The output's running count at each tick of one second, and what is told at each tick.
TEST(SkippedFramesTest, EachIncidentIsToldOnceWhenItEnds)
{
    struct Case
    {
        const char *name;
        std::vector<qint64> counts;
        std::vector<qint64> told;  // frames told at each tick (0: nothing)
        std::vector<int> fromTick; // the tick each told incident is said to begin at
    };

    const Case cases[] = {
        {"none", {0, 0, 0}, {0, 0, 0}, {}},
        {"one tick", {0, 5, 5, 5}, {0, 0, 5, 0}, {0}},
        {"over several ticks", {0, 3, 10, 12, 12}, {0, 0, 0, 0, 12}, {0}},
        {"two apart", {0, 2, 2, 2, 7, 7}, {0, 0, 2, 0, 0, 5}, {0, 3}},
        // A new output counts from 0 again.
        {"a new output", {0, 40, 40, 3, 3}, {0, 0, 40, 0, 3}, {0, 2}},
        // One that goes on is told every ten seconds while it lasts.
        {"going on",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 2},
         {0, 10}},
    };
    const QDateTime start(QDate(2026, 1, 5), QTime(10, 0, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SkippedFrames skipped;
        std::vector<qint64> told;
        std::vector<int> fromTick;
        for (size_t t = 0; t < c.counts.size(); ++t) {
            const auto incident = skipped.tick(c.counts[t], start.addSecs(qint64(t)));
            told.push_back(incident ? incident->frames : 0);
            if (incident) {
                fromTick.push_back(int(start.secsTo(incident->from)));
            }
        }
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(fromTick, c.fromTick);
    }
}

TEST(SkippedFramesTest, TheReportSaysHowManyFramesInWords)
{
    const QDateTime from(QDate(2026, 1, 5), QTime(10, 0, 3));
    const QString at = QLocale().toString(from.time(), QLocale::LongFormat);

    const struct
    {
        qint64 frames;
        QString text;
    } cases[] = {
        {1, QStringLiteral("Output skipped 1 frame at %1 to keep time").arg(at)},
        {2, QStringLiteral("Output skipped 2 frames at %1 to keep time").arg(at)},
        {12, QStringLiteral("Output skipped 12 frames at %1 to keep time").arg(at)},
    };

    for (const auto &c : cases) {
        EXPECT_EQ((SkippedFrames::Incident{c.frames, from}.text()), c.text);
    }
}

// A station whose output skips frames now and then, the clock ticking once a second: while nothing
// is on air each incident goes to the console only; on air the first goes to the error display at
// once, and those within the next minute together once it is up, with all their frames.
class SkipReportsTest : public TavroTest
{
};

TEST_F(SkipReportsTest, AnIdleStationTellsTheConsoleAndOnAirTheDisplayGetsALineAMinute)
{
    Window1 &w = Window1::get();
    w.checktime.setMode(Timer::ModeOff); // the test ticks, with its own count
    Globals &g = Globals::get();
    const QDateTime start(QDate(2026, 1, 5), QTime(10, 0, 0));
    clock.setDateTime(start);
    // Frames skipped in the second that ends at each tick; the state from a tick on.
    const std::map<int, qint64> skips = {
        {5, 3}, {20, 7}, {40, 2}, {50, 1}, {70, 4}, {130, 6}, {150, 8}};
    const std::map<int, const char *> states = {
        {0, "STOPPED"}, {30, "PLAYING"}, {60, "PAUSED"}, {140, "STOPPED"}};
    qint64 count = 0;
    for (int t = 0; t <= 170; ++t) {
        if (states.count(t)) {
            g.videostate = QString::fromLatin1(states.at(t));
        }
        if (skips.count(t)) {
            count += skips.at(t);
        }
        w.reportskippedframes(count);
        clock.advance(1000);
    }

    const auto at = [&](int t) {
        return QLocale().toString(start.addSecs(t).time(), QLocale::LongFormat);
    };
    const auto incident = [&](qint64 frames, int from) {
        return QStringLiteral("Output skipped %1 frame%2 at %3 to keep time")
            .arg(frames)
            .arg(frames == 1 ? "" : "s")
            .arg(at(from));
    };
    // Every incident, idle or not, on the console with its count.
    QStringList told;
    for (const auto &[t, frames] : skips) {
        told << QStringLiteral("TAVRO DV: ") + incident(frames, t - 1);
    }
    EXPECT_EQ(console.filter(QStringLiteral("Output skipped")), told);
    // The display: the first on air at once (second 41); the two of the next minute together at
    // second 101; the next one when its minute is up, after the stop (161). The idle ones never.
    EXPECT_EQ(
        reportedErrors(),
        (QStringList{
            QStringLiteral("Error: ") + incident(2, 39),
            QStringLiteral("Error: Output skipped 5 frames since %1 to keep time").arg(at(49)),
            QStringLiteral("Error: ") + incident(6, 129),
        }));
}

} // namespace
