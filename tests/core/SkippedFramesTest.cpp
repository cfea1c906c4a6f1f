#include "core/SkippedFrames.h"

#include <QLocale>
#include <gtest/gtest.h>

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

} // namespace
