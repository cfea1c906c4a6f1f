#include "core/SkippedFrames.h"

#include "console/Window1.h"
#include "core/Globals.h"
#include "tests/support/TestEnvironment.h"

#include <QLocale>
#include <QRegularExpression>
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
    using Kind = SkippedFrames::Kind;

    const struct
    {
        qint64 frames;
        Kind kind;
        QString text;
    } cases[] = {
        {1, Kind::Skipped, QStringLiteral("Output skipped 1 frame at %1 to keep time").arg(at)},
        {2, Kind::Skipped, QStringLiteral("Output skipped 2 frames at %1 to keep time").arg(at)},
        {12, Kind::Skipped, QStringLiteral("Output skipped 12 frames at %1 to keep time").arg(at)},
        {1, Kind::Repeated, QStringLiteral("Output repeated 1 frame at %1 to keep time").arg(at)},
        {3, Kind::Repeated, QStringLiteral("Output repeated 3 frames at %1 to keep time").arg(at)},
        {1, Kind::SoundBroke, QStringLiteral("Output sound broke off 1 time at %1").arg(at)},
        {2, Kind::SoundBroke, QStringLiteral("Output sound broke off 2 times at %1").arg(at)},
    };

    for (const auto &c : cases) {
        EXPECT_EQ((SkippedFrames::Incident{c.frames, from, c.kind}.text()), c.text);
    }
}

// A station whose output skips and repeats frames now and then, the clock ticking once a second:
// while nothing is on air each incident goes to the console only; on air the first of each kind
// goes to the error display at once, and those of the kind within the next minute together once
// it is up, with all their frames.
class SkipReportsTest : public TavroTest
{
};

TEST_F(SkipReportsTest, AnIdleStationTellsTheConsoleAndOnAirTheDisplayGetsALineAMinuteOfEach)
{
    Window1 &w = Window1::get();
    w.checktime.setMode(Timer::ModeOff); // the test ticks, with its own counts
    Globals &g = Globals::get();
    const QDateTime start(QDate(2026, 1, 5), QTime(10, 0, 0));
    clock.setDateTime(start);
    // Frames skipped and repeated in the second that ends at each tick; the state from a tick on.
    const std::map<int, qint64> skips = {
        {5, 3}, {20, 7}, {40, 2}, {50, 1}, {70, 4}, {130, 6}, {150, 8}};
    const std::map<int, qint64> repeats = {{20, 1}, {45, 1}, {50, 2}, {56, 1}};
    const std::map<int, const char *> states = {
        {0, "STOPPED"}, {30, "PLAYING"}, {60, "PAUSED"}, {140, "STOPPED"}};
    qint64 skipped = 0;
    qint64 repeated = 0;
    for (int t = 0; t <= 170; ++t) {
        if (states.count(t)) {
            g.videostate = QString::fromLatin1(states.at(t));
        }
        skipped += skips.count(t) ? skips.at(t) : 0;
        repeated += repeats.count(t) ? repeats.at(t) : 0;
        w.reportskippedframes(skipped, repeated);
        clock.advance(1000);
    }

    const auto at = [&](int t) {
        return QLocale().toString(start.addSecs(t).time(), QLocale::LongFormat);
    };
    const auto incident = [&](const char *verb, qint64 frames, int from) {
        return QStringLiteral("Output %1 %2 frame%3 at %4 to keep time")
            .arg(QLatin1String(verb))
            .arg(frames)
            .arg(frames == 1 ? "" : "s")
            .arg(at(from));
    };
    // Every incident, idle or not, on the console with its count, in turn, skips first at a tick.
    QStringList told;
    for (int t = 0; t <= 170; ++t) {
        if (skips.count(t)) {
            told << QStringLiteral("TAVRO DV: ") + incident("skipped", skips.at(t), t - 1);
        }
        if (repeats.count(t)) {
            told << QStringLiteral("TAVRO DV: ") + incident("repeated", repeats.at(t), t - 1);
        }
    }
    EXPECT_EQ(console.filter(QRegularExpression(QStringLiteral("Output (skipped|repeated)"))),
              told);
    // The display, a line a minute of each kind: the first skip on air at once (second 41), the
    // first repeat at once too (46); the two skips and the two repeats of the minute after each
    // together when it is up (101, 106); the next skip when its minute is up, after the stop
    // (161). The idle ones never.
    EXPECT_EQ(
        reportedErrors(),
        (QStringList{
            QStringLiteral("Error: ") + incident("skipped", 2, 39),
            QStringLiteral("Error: ") + incident("repeated", 1, 44),
            QStringLiteral("Error: Output skipped 5 frames since %1 to keep time").arg(at(49)),
            QStringLiteral("Error: Output repeated 3 frames since %1 to keep time").arg(at(49)),
            QStringLiteral("Error: ") + incident("skipped", 6, 129),
        }));
}

// A break in the output's sound (its device ran dry) is told as a skipped frame is: each on the
// console with its count, and on air the first on the display at once, those within the next
// minute together once it is up.
TEST_F(SkipReportsTest, ABreakInTheSoundIsToldAsASkippedFrameIs)
{
    Window1 &w = Window1::get();
    w.checktime.setMode(Timer::ModeOff);
    Globals &g = Globals::get();
    const QDateTime start(QDate(2026, 1, 5), QTime(10, 0, 0));
    clock.setDateTime(start);
    g.videostate = QStringLiteral("PLAYING");
    const std::map<int, qint64> breaks = {{5, 1}, {20, 2}, {40, 1}};
    qint64 broken = 0;
    for (int t = 0; t <= 70; ++t) {
        broken += breaks.count(t) ? breaks.at(t) : 0;
        w.reportskippedframes(0, 0, broken);
        clock.advance(1000);
    }

    const auto at = [&](int t) {
        return QLocale().toString(start.addSecs(t).time(), QLocale::LongFormat);
    };
    EXPECT_EQ(console.filter(QStringLiteral("Output sound broke off")),
              (QStringList{
                  QStringLiteral("TAVRO DV: Output sound broke off 1 time at %1").arg(at(4)),
                  QStringLiteral("TAVRO DV: Output sound broke off 2 times at %1").arg(at(19)),
                  QStringLiteral("TAVRO DV: Output sound broke off 1 time at %1").arg(at(39)),
              }));
    EXPECT_EQ(reportedErrors(),
              (QStringList{
                  QStringLiteral("Error: Output sound broke off 1 time at %1").arg(at(4)),
                  QStringLiteral("Error: Output sound broke off 3 times since %1").arg(at(19)),
              }));
    // No frame was skipped: nothing is said of which thread lost one.
    EXPECT_TRUE(console.filter(QStringLiteral("TAVRO DV: frames")).isEmpty());
}

} // namespace
