/*
 * Calls the window's autoload directly to pin down which half-hour schedule it picks and how it
 * restarts the list for each video state. It also covers what each no-schedule policy does when
 * the file, its folder or the clip root is missing or unreadable. onAir puts a two-row Monday/0930
 * list on air with row 1 selected and the console and error window emptied; runAt sets the fake
 * clock and the policy pop-up, then calls autoload. The checks read the name column, the
 * selection, the Globals schedule day and time, the console lines and the reported errors.
 */
#include "console/Window1.h"
#include "core/Globals.h"
#include "info/diserror_win.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/ScheduleFile.h"
#include "tests/schedule/ScheduleFixture.h"

#include <QFileInfo>

namespace {
// 2026-01-05 is a Monday.
QDateTime monday(int hour, int minute)
{
    return QDateTime(QDate(2026, 1, 5), QTime(hour, minute, 0));
}

// The values equal the pop-up's item indexes, since runAt hands them straight to setCurrentIndex.
enum Policy { KeepPlayingCurrent = 0, ReloadCurrentSched = 1, LoadHourBefore = 2 };
} // namespace

class AutoloadTest : public ScheduleTest
{
protected:
    QString writeSchedule(const QString &day, const QString &name, const QStringList &items)
    {
        QList<QByteArray> lines;
        for (const QString &item : items) {
            lines << itemLine(item);
        }
        // Files land at clipRoot()/Schedules/<day>/<name>, the path autoload builds from the
        // clock, and each item's name comes back as column 2 of the loaded grid.
        return writeFile(clipRoot(), "Schedules/" + day + '/' + name, schedule("S", lines));
    }

    // The schedule on air before the half hour: "on air" from Monday/0930, row 1 selected.
    void onAir(const QString &state)
    {
        w().OpenSched(writeSchedule("Monday", "0930", {"old1", "old2"}), false);
        // The current day and time are set by hand to match the file just opened;
        // ReloadCurrentSched reads that same 0930 file again.
        Globals::get().curschedday = QStringLiteral("Monday");
        Globals::get().curschedtime = QStringLiteral("0930");
        Globals::get().videostate = state;
        w().CSchedList->setListIndex(1);
        // Emptying the console and the error window here means each case's checks see only what
        // its own autoload call wrote.
        console.clear();
        diserror_win::destroy();
    }

    void runAt(const QDateTime &when, Policy policy = KeepPlayingCurrent)
    {
        clock.setDateTime(when);
        w().noschedpop->setCurrentIndex(policy);
        w().autoload();
        // Every path through autoload, the multi-pass read included, has to leave the autoloading
        // flag cleared when the call returns.
        EXPECT_FALSE(Globals::get().autoloading);
    }
};

TEST_F(AutoloadTest, TheHalfHoursScheduleLoadsAndStartsWhateverPlayoutWasDoing)
{
    writeSchedule("Monday", "1000", {"ten1", "ten2"});
    writeSchedule("Monday", "1030", {"half1"});

    struct Case
    {
        const char *state;
        const char *seen;
        const char *restart;
    };

    // Only PLAYING takes the during-play restart; PAUSED and STOPPED both restart from stop.
    const Case cases[] = {
        {"PLAYING", "Currently Playing", "Attempting restart during play"},
        {"PAUSED", "Currently not playing", "Attempting restart from stop"},
        {"STOPPED", "Currently not playing", "Attempting restart from stop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        // onAir resets the list, the globals and the console, so each case loads the same 1000
        // file from the same starting point.
        onAir(QString::fromLatin1(c.state));
        runAt(monday(10, 0));
        EXPECT_EQ(column(2), QStringList({"ten1", "ten2"}));
        EXPECT_EQ(Globals::get().curschedday, QStringLiteral("Monday"));
        EXPECT_EQ(Globals::get().curschedtime, QStringLiteral("1000"));
        EXPECT_EQ(w().CSchedList->ListIndex(), 0); // started from the first row
        EXPECT_TRUE(console.contains(QString::fromLatin1(c.seen)));
        EXPECT_TRUE(console.contains(QString::fromLatin1(c.restart)));
        EXPECT_EQ(console.first(), QStringLiteral("Attempting to autoload schedule Monday 10"));
        EXPECT_TRUE(errors().isEmpty());
    }
    // After the loop, 10:30 picks the 1030 file over 1000.
    runAt(monday(10, 30));
    EXPECT_EQ(column(2), QStringList({"half1"}));
    EXPECT_EQ(Globals::get().curschedtime, QStringLiteral("1030"));
}

TEST_F(AutoloadTest, ALongHalfHourScheduleStartsOnceItIsIn)
{
    QStringList items;
    // 3000 rows are enough that the read does not finish within the first autoload pass.
    for (int r = 0; r < 3000; ++r) {
        items << QStringLiteral("ten %1").arg(r);
    }
    writeSchedule("Monday", "1000", items);
    onAir(QStringLiteral("PLAYING"));

    runAt(monday(10, 0));
    // Read over the next passes: the list on air plays on meanwhile, the engine not held.
    EXPECT_EQ(column(2), QStringList({"old1", "old2"}));
    EXPECT_FALSE(console.contains(QStringLiteral("Attempting restart during play")));

    // runDue runs the clock's pending work, which finishes the read; only then is the list swapped
    // in, row 0 selected and the restart logged.
    clock.runDue();
    EXPECT_EQ(w().CSchedList->ListCount(), 3000);
    EXPECT_EQ(w().CSchedList->ListIndex(), 0);
    EXPECT_EQ(Globals::get().curschedtime, QStringLiteral("1000"));
    EXPECT_TRUE(console.contains(QStringLiteral("Attempting restart during play")));
    EXPECT_FALSE(Globals::get().autoloading);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(AutoloadTest, TheHalfHourNameComesFromTheClock)
{
    struct Case
    {
        int hour, minute;
        const char *name;
    };

    // Minutes round down to the half hour: 14:29 gives 1400, 14:30 gives 1430, 23:59 gives 2330,
    // and 00:10 gives the zero-padded 0000.
    const Case cases[] = {{14, 29, "1400"}, {14, 30, "1430"}, {0, 10, "0000"}, {23, 59, "2330"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each file holds one item named like the file, so column 2 shows which file was loaded.
        writeSchedule("Monday", QString::fromLatin1(c.name), {QString::fromLatin1(c.name)});
        runAt(monday(c.hour, c.minute));
        EXPECT_EQ(Globals::get().curschedtime, QString::fromLatin1(c.name));
        EXPECT_EQ(column(2), QStringList({QString::fromLatin1(c.name)}));
    }
}

TEST_F(AutoloadTest, AMissingDayFolderIsReportedAndNoFallBackIsTaken)
{
    onAir(QStringLiteral("STOPPED"));
    // onAir wrote Monday/0930 into this folder, so removing it takes away both the 1000 target and
    // the file ReloadCurrentSched would read.
    QDir(clipRoot() + QStringLiteral("/Schedules/Monday")).removeRecursively();
    runAt(monday(10, 0), ReloadCurrentSched);
    EXPECT_EQ(errors(),
              QStringList({"Error autoloading next schedule Monday folder does not exist."}));
    // The missing folder ends the run with one error and no fallback: the list and the row 1
    // selection are unchanged, and the console has no Openschedule start.
    EXPECT_EQ(column(2), QStringList({"old1", "old2"}));
    EXPECT_EQ(w().CSchedList->ListIndex(), 1);
    EXPECT_FALSE(console.contains(QStringLiteral("TAVRO DV: Openschedule start.")));
}

TEST_F(AutoloadTest, KeepPlayingCurrentRestartsTheListOnlyWhenNotPlaying)
{
    struct Case
    {
        const char *state;
        int selectionAfter;
    };

    // Under KeepPlayingCurrent a playing list keeps its row 1 selection, while a paused or stopped
    // one is restarted at row 0.
    const Case cases[] = {{"PLAYING", 1}, {"PAUSED", 0}, {"STOPPED", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        onAir(QString::fromLatin1(c.state));
        runAt(monday(10, 0), KeepPlayingCurrent);
        EXPECT_TRUE(console.contains(QStringLiteral("No schedule... what do do?")));
        EXPECT_EQ(column(2), QStringList({"old1", "old2"}));
        EXPECT_EQ(w().CSchedList->ListIndex(), c.selectionAfter);
        EXPECT_EQ(Globals::get().curschedtime, QStringLiteral("0930"));
        EXPECT_TRUE(errors().isEmpty());
    }
}

TEST_F(AutoloadTest, ReloadCurrentSchedReadsTheLoadedFileAgain)
{
    for (const char *state : {"PLAYING", "PAUSED", "STOPPED"}) {
        SCOPED_TRACE(state);
        onAir(QString::fromLatin1(state));
        // Rewriting 0930 after it was loaded shows that the fallback reads the file again rather
        // than reusing the list in memory.
        writeSchedule("Monday", "0930", {"old1", "old2", "added"});
        runAt(monday(10, 0), ReloadCurrentSched);
        EXPECT_EQ(column(2), QStringList({"old1", "old2", "added"}));
        EXPECT_EQ(Globals::get().curschedday, QStringLiteral("Monday"));
        EXPECT_EQ(Globals::get().curschedtime, QStringLiteral("0930"));
    }
    // The loaded file itself has gone: the list on air stays.
    QFile::remove(clipRoot() + QStringLiteral("/Schedules/Monday/0930"));
    runAt(monday(10, 0), ReloadCurrentSched);
    EXPECT_EQ(column(2), QStringList({"old1", "old2", "added"}));
}

TEST_F(AutoloadTest, LoadHourBeforeTakesTheSameHalfHourAnHourEarlier)
{
    onAir(QStringLiteral("PLAYING"));
    writeSchedule("Monday", "0930", {"nine thirty"});
    writeSchedule("Sunday", "2330", {"sunday late"});
    writeSchedule("Monday", "0800", {"other"});

    // 10:30 minus an hour gives Monday/0930.
    runAt(monday(10, 30), LoadHourBefore);
    EXPECT_EQ(column(2), QStringList({"nine thirty"}));
    EXPECT_EQ(Globals::get().curschedtime, QStringLiteral("0930")); // kept, not the file's name

    // 00:30 minus an hour crosses midnight, so the folder becomes Sunday and the name 2330.
    runAt(monday(0, 30), LoadHourBefore);
    EXPECT_EQ(column(2), QStringList({"sunday late"}));

    runAt(monday(9, 0), LoadHourBefore); // Monday/0800 is there
    EXPECT_EQ(column(2), QStringList({"other"}));

    runAt(monday(15, 0), LoadHourBefore); // Monday/1400 is not: the list stays
    EXPECT_EQ(column(2), QStringList({"other"}));
    EXPECT_TRUE(errors().isEmpty());

    QDir(clipRoot() + QStringLiteral("/Schedules/Sunday")).removeRecursively();
    // 00:00 minus an hour targets Sunday/2300. A missing file leaves the list silently, but a
    // missing day folder is reported as an error naming that day.
    runAt(monday(0, 0), LoadHourBefore);
    EXPECT_EQ(errors(),
              QStringList({"Error autoloading next schedule Sunday folder does not exist."}));
}

TEST_F(AutoloadTest, WhatDayIsItCountsFromToday)
{
    struct Case
    {
        QDate today;
        int offset;
        const char *day;
    };

    const QDate sunday(2026, 1, 4);
    // A one-day step over the week's end wraps, Sunday back to Saturday and Saturday on to Sunday,
    // but a two-day step over it yields an empty name.
    const Case cases[] = {{sunday, -1, "Saturday"},
                          {sunday.addDays(6), 1, "Sunday"},
                          {sunday.addDays(3), 0, "Wednesday"},
                          {sunday.addDays(1), -1, "Sunday"},
                          {sunday, -2, ""},
                          {sunday.addDays(6), 2, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day);
        // Only the date matters; noon keeps the time well away from any change of day.
        clock.setDateTime(QDateTime(c.today, QTime(12, 0)));
        EXPECT_EQ(w().whatdayisit(c.offset), QString::fromLatin1(c.day));
    }
}

TEST_F(AutoloadTest, NoClipRootIsAFailureOfTheRun)
{
    onAir(QStringLiteral("PLAYING"));
    // With no clip root the error names only the day, with no folder text, and the list stays.
    Globals::get().mybasepath.clear();
    runAt(monday(10, 0));
    EXPECT_EQ(errors(), QStringList({"Error autoloading next schedule Monday"}));
    EXPECT_EQ(column(2), QStringList({"old1", "old2"}));
}

TEST_F(AutoloadTest, AHalfHourFileThatCannotBeReadTakesTheFallBack)
{
    // Too large to be a schedule (a sparse file, nothing is written), or empty: a copy still under
    // way. Neither is read.
    const struct
    {
        const char *name;
        qint64 size;
        const char *why;
    } cases[] = {
        {"too large", ScheduleFile::kMaxBytes + 1, "is larger than 16 MiB: not a schedule"},
        {"empty", 0, "is not a schedule (the file is empty)"}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        onAir(QStringLiteral("PLAYING"));
        QFile file(clipRoot() + QStringLiteral("/Schedules/Monday/1000"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(c.size));
        file.close();

        // Under KeepPlayingCurrent an unreadable file is handled like a missing one, except that
        // it also raises one OpenSched error.
        runAt(monday(10, 0), KeepPlayingCurrent);
        EXPECT_EQ(column(2), QStringList({"old1", "old2"}));
        EXPECT_EQ(w().CSchedList->ListIndex(), 1); // still playing: the list is not restarted
        EXPECT_EQ(Globals::get().curschedtime, QStringLiteral("0930"));
        EXPECT_TRUE(console.contains(QStringLiteral("No schedule... what do do?")));
        ASSERT_EQ(errors().size(), 1);
        // The error carries the file's absolute path and the reason, and ends by noting that the
        // playlist is unchanged.
        EXPECT_EQ(errors().first(),
                  "Error: OpenSched " + QFileInfo(file).absoluteFilePath() + ' ' + c.why
                      + "; the playlist is unchanged");
    }
}
