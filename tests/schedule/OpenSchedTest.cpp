/*
 * Tests for loading schedule files into the playlist grid. A schedule file is CR-ended lines: the
 * first is the settings line, and each later line is one row of TAB-separated fields. OpenSched
 * fills CSchedList from the file, keeps the settings in Globals myschedprefs, and keeps the source
 * path that later saves go to. The tests cover sub-schedule entries that are replaced by other
 * files' rows, files that are refused, the 20,000-row limit, and openSchedule reading a long file
 * over several event-loop passes. In each test the ScheduleTest fixture writes the files, the
 * window loads them, and the grid, console and error window are checked. A refused load must leave
 * the earlier rows, selection and source as they were.
 */
#include "console/Window1.h"
#include "core/Globals.h"
#include "info/diserror_win.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/RowCells.h"
#include "tests/schedule/ScheduleFixture.h"

#include <QFileInfo>

#include <functional>
#include <random>

namespace {
// The settings line. A load stores it whole in myschedprefs and a save writes it back first, so
// the round-trip test compares it byte for byte.
const QByteArray kSettings = "1\t0\t5\tkeep me";

// Three items whose running ends and status are what a load computes, so that the file comes back
// unchanged when it is saved again.
QByteArray steadySchedule()
{
    // Every line ends with a lone CR, the same end a save writes, so the saved copy can equal
    // these bytes exactly.
    QByteArray bytes = kSettings + '\r';
    // Each row runs 30 s, so the running ends add up to 30, 60 and 90, with the same values in
    // minutes:seconds.tenths form. These are the values a load would compute itself.
    const char *ends[] = {"30", "60", "90"};
    const char *endTexts[] = {"00:30.0", "01:00.0", "01:30.0"};
    for (int r = 0; r < 3; ++r) {
        // Twenty fields, the width a save writes. Fields 15, 17 and 18 stay empty, and field 19
        // shows that the last column is carried through.
        QStringList f(20);
        // Only row 0 carries the mark in column 0.
        f[0] = r == 0 ? QStringLiteral("✔") : QString();
        // Row 1 is a live row and the others name a folder. Column 7 below gives the live row
        // status 3 and the others 1.
        f[1] = r == 1 ? QStringLiteral("Live") : QStringLiteral("/media/clips/Promos");
        f[2] = QStringLiteral("item %1").arg(r);
        f[3] = QStringLiteral("30");
        f[4] = QString::fromLatin1(ends[r]);
        f[5] = QStringLiteral("00:30.0");
        f[6] = QString::fromLatin1(endTexts[r]);
        f[7] = r == 1 ? QStringLiteral("3") : QStringLiteral("1");
        f[8] = QStringLiteral("eight");
        // The row number is zero-padded to six digits and appended, so each of the three ids is
        // distinct.
        f[9] = QStringLiteral("I01052026100000%1").arg(r, 6, 10, QLatin1Char('0'));
        f[10] = QStringLiteral("0");
        f[11] = QStringLiteral("0");
        f[12] = QStringLiteral("twelve");
        f[13] = QStringLiteral("00000000030000100000000000000000000000");
        f[14] = QStringLiteral("256");
        f[16] = QStringLiteral("sixteen");
        f[19] = QStringLiteral("nineteen");
        // The text is UTF-8 encoded because the check mark takes more than one byte. A save must
        // produce the same multi-byte form.
        bytes += f.join(QLatin1Char('\t')).toUtf8() + '\r';
    }
    return bytes;
}
} // namespace

// Adds nothing to the fixture. It only gives these tests their own name.
class OpenSchedTest : public ScheduleTest
{
};

TEST_F(OpenSchedTest, ALoadFillsThePlaylistAndASaveGivesTheSameBytes)
{
    const QByteArray bytes = steadySchedule();
    const QString path = writeFile(clipRoot(), QStringLiteral("Schedules/Monday/1000"), bytes);
    // Loop starts unchecked, so the check below proves that the load itself turns it on.
    w().Loop_bt->setChecked(false);

    w().OpenSched(path, true);

    EXPECT_EQ(column(2), QStringList({"item 0", "item 1", "item 2"}));
    EXPECT_EQ(column(0), QStringList({"✔", "", ""}));
    EXPECT_EQ(column(19), QStringList({"nineteen", "nineteen", "nineteen"}));
    // A load selects the first row.
    EXPECT_EQ(w().CSchedList->ListIndex(), 0);
    // The source is kept as an absolute path.
    EXPECT_EQ(w().cschedfolderitem, QFileInfo(path).absoluteFilePath());
    // The label joins the last two parts of the path, folder and file name:
    // "Schedules/Monday/1000" gives "Monday 1000".
    EXPECT_EQ(w().curschedule_lbl->text(), QStringLiteral("Monday 1000"));
    EXPECT_EQ(Globals::get().myschedprefs, QString::fromUtf8(kSettings));
    EXPECT_TRUE(w().Loop_bt->isChecked());
    // curfile is set to the loaded file, so a plain save overwrites the schedule that was opened.
    EXPECT_EQ(Globals::get().curfile, w().cschedfolderitem); // saves go back to it
    EXPECT_EQ(console.first(), QStringLiteral("TAVRO DV: Openschedule start."));
    EXPECT_TRUE(console.contains(QStringLiteral("TAVRO DV: Openschedule end.")));
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();

    const QString copy = home() + QStringLiteral("/copy");
    // Saving to another path also moves curfile to that path, as checked below. Byte equality with
    // the input proves the load changed no field.
    w().writesched(copy);
    EXPECT_EQ(readFile(copy), bytes);
    EXPECT_EQ(Globals::get().curfile, copy);
}

TEST_F(OpenSchedTest, RowsThatReachTheAutomationStringGetTheirCells)
{
    // A row with only 13 fields never reaches index 13, so it gets no automation cells.
    QStringList thirteen(13);
    thirteen[2] = QStringLiteral("thirteen fields");
    // Fourteen fields with an empty last one: the empty string is read as zeros for every cell.
    QStringList fourteen(14);
    fourteen[2] = QStringLiteral("fourteen, the last empty");
    QStringList wideString(20);
    // Forty characters, more than the cells hold. The cells "11|11|1111111111|11111111" use
    // 2+2+10+8 = 22 of them, and the rest are dropped from the cells but kept in column 13.
    wideString[13] = QString(40, QLatin1Char('1'));
    const QString path = writeFile(clipRoot(),
                                   "Schedules/Monday/1000",
                                   schedule("S",
                                            {thirteen.join('\t').toUtf8(),
                                             fourteen.join('\t').toUtf8(),
                                             wideString.join('\t').toUtf8()}));
    w().OpenSched(path, false);

    // A row of 13 fields gets no cells; an empty string reads as all "0"; a long one is cut.
    EXPECT_EQ(automationCells(0), QString());
    EXPECT_EQ(automationCells(1), QStringLiteral("0|00|0000000000|00000000"));
    EXPECT_EQ(automationCells(2), QStringLiteral("11|11|1111111111|11111111"));
    EXPECT_EQ(column(13), QStringList({"", "", QString(40, QLatin1Char('1'))})); // as read
}

TEST_F(OpenSchedTest, ALoadNeverUnchecksLoop)
{
    // The settings line "0\tx" is followed by a single row.
    const QString path =
        writeFile(clipRoot(), "Schedules/Monday/1000", "0\tx\r" + itemLine("a") + '\r');
    // Loop is already on. The load may turn it on but never off.
    w().Loop_bt->setChecked(true);
    w().OpenSched(path, false);
    EXPECT_TRUE(w().Loop_bt->isChecked());
    EXPECT_EQ(column(2), QStringList({"a"}));
}

TEST_F(OpenSchedTest, AMissingFileLeavesThePlaylistAsItIsAndIsReported)
{
    const QString loaded = writeFile(clipRoot(), "Schedules/Monday/1000", steadySchedule());
    w().OpenSched(loaded, false);
    // Row 2 is selected before the failed load.
    w().CSchedList->setListIndex(2);

    // The 1030 file is never written, so this path does not exist.
    const QString missing = clipRoot() + QStringLiteral("/Schedules/Monday/1030");
    w().OpenSched(missing, false);
    EXPECT_EQ(column(2), QStringList({"item 0", "item 1", "item 2"}));
    EXPECT_EQ(w().cschedfolderitem, QFileInfo(loaded).absoluteFilePath());
    EXPECT_EQ(w().curschedule_lbl->text(), QStringLiteral("Monday 1000"));
    // Exactly one report, and it names the missing path.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().startsWith(QStringLiteral("Error: OpenSched ") + missing));

    // An empty path is no file at all. Nothing is loaded and the error count stays at 1.
    w().OpenSched(QString(), false); // no file at all: nothing changes, nothing is reported
    EXPECT_EQ(column(2), QStringList({"item 0", "item 1", "item 2"}));
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(OpenSchedTest, OddLinesBecomeRowsAndNoneIsLost)
{
    QStringList wide;
    for (int i = 0; i < 23; ++i) {
        wide << QStringLiteral("w%1").arg(i);
    }
    // Mixed input: CR LF line ends, a row of three fields, an empty line, a row of 23 fields, and
    // a last line with no line end. Each must still become a row.
    const QByteArray bytes = "S\r\n"                             // CR LF ends
                             "\ta\tb\r\n"                        // three fields
                             "\r\n"                              // an empty line
                             + wide.join('\t').toUtf8() + "\r\n" // 23 fields
                             + "\tlast\tno CR";                  // the last line has no line end
    const QString path = writeFile(clipRoot(), "Schedules/Monday/1000", bytes);
    w().OpenSched(path, false);

    // Four rows come out. The empty line becomes a row of empty fields, and the last line is read
    // although no CR ends it.
    EXPECT_EQ(column(1), QStringList({"a", "", "w1", "last"}));
    EXPECT_EQ(column(0), QStringList({"", "", "w0", ""}));
    // Fields past the twentieth are joined into column 19 with their TABs, so w19 to w22 survive
    // in one cell.
    EXPECT_EQ(column(19), QStringList({"", "", "w19\tw20\tw21\tw22", ""}));
    // Only the CR of CR LF splits lines, so the settings line reads as "S".
    EXPECT_EQ(Globals::get().myschedprefs, QStringLiteral("S"));
    EXPECT_TRUE(errors().isEmpty());

    // Not UTF-8 (a Latin-1 "é"): the rows load and the operator is told.
    writeFile(clipRoot(), "Schedules/Monday/1000", "S\r\tcaf\xE9\r\tnext\r");
    w().OpenSched(path, false);
    EXPECT_EQ(column(1), QStringList({"caf\uFFFD", "next"}));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().endsWith(
        QStringLiteral("is not UTF-8 text: some characters could not be read")));
}

// Fixture for sub-schedule entries. It fixes the fake clock's day and curschedtime, which together
// name the sub-schedule file an entry resolves to.
class SubScheduleTest : public ScheduleTest
{
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        // 10:00:05 falls in the half hour that curschedtime names below.
        clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 5)));
        Globals::get().curschedtime = QStringLiteral("1000");
    }

    // An entry is a row whose location column holds "Schedule". Its name column names the
    // sub-schedule.
    static QByteArray entry(const QString &name)
    {
        return itemLine(name, QStringLiteral("Schedule"));
    }

    // A sub-schedule of the test's day, half hour and channel.
    QString writeSub(const QString &folder, const QString &name, const QList<QByteArray> &lines)
    {
        // The file name joins the clock's day, the half hour, "3" and the name. The file sits in
        // the folder that the entry's first word names.
        return writeFile(clipRoot(),
                         QStringLiteral("SubSchedules/%1/2026-01-05.1000.3.%2").arg(folder, name),
                         schedule("SUB SETTINGS", lines));
    }
};

TEST_F(SubScheduleTest, EntriesAreReplacedByTheItemsOfTheirSubSchedules)
{
    // "News Late" resolves to folder News, file Late. The one-word entry "Promo" resolves to
    // folder Promo, file Promo.
    writeSub("News", "Late", {itemLine("n1"), itemLine("n2"), entry("Deeper Nested")});
    writeSub("Promo", "Promo", {itemLine("p1")});
    const QString path = writeFile(
        clipRoot(),
        "Schedules/Monday/1000",
        schedule("MAIN\t1", {itemLine("a"), entry("News Late"), itemLine("b"), entry("Promo")}));
    w().OpenSched(path, false);

    EXPECT_EQ(column(2), QStringList({"a", "n1", "n2", "Deeper Nested", "b", "p1"}));
    // Expansion goes one level only. The nested entry becomes a plain row and keeps "Schedule" as
    // its location.
    EXPECT_EQ(column(1)[3], QStringLiteral("Schedule")); // one level only: it stays an item
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();

    // The schedule's own settings line is saved, not the last sub-schedule's.
    EXPECT_EQ(Globals::get().myschedprefs, QStringLiteral("MAIN\t1"));
    const QString saved = home() + QStringLiteral("/saved");
    w().writesched(saved);
    EXPECT_TRUE(readFile(saved).startsWith("MAIN\t1\r"));
}

TEST_F(SubScheduleTest, EntriesThatNameNothingStayAsRowsAndAreReported)
{
    writeSub("News", "Late", {itemLine("n1")});
    // This file is reachable only by climbing out of a sub-schedule folder, and the
    // "../../Elsewhere/x" case below is refused.
    writeFile(clipRoot(), "SubSchedules/Elsewhere/x", "S\r" + itemLine("outside") + '\r');
    // A folder that exists but holds no file for the entry.
    QDir().mkpath(clipRoot() + QStringLiteral("/SubSchedules/Empty"));
    writeFile(clipRoot(),
              "SubSchedules/Bad/2026-01-05.1000.3.Bad",
              "S\r" + itemLine("b1") + QByteArray("\r\0\0\0\x14moov", 9));
    // An empty file is refused as empty.
    writeFile(clipRoot(), "SubSchedules/Cut/2026-01-05.1000.3.Short", "");
    const QString subs = clipRoot() + QStringLiteral("/SubSchedules/");

    struct Case
    {
        QString field3;
        QString report;
    };

    // Leading blanks, "..", and path parts in the entry are refused as invalid. An unknown folder,
    // a missing file, a binary file and an empty file each get their own report.
    const Case cases[] = {
        {"", "Error: Empty or Invalid SubSchedule Entry "},
        {" News Late", "Error: Empty or Invalid SubSchedule Entry  News Late"},
        {".. Late", "Error: Empty or Invalid SubSchedule Entry .. Late"},
        {"News ../../Elsewhere/x",
         "Error: Empty or Invalid SubSchedule Entry News ../../Elsewhere/x"},
        {"Sports Late", "Error: No SubSchedule folder for Sports Late"},
        {"Empty Late", "Error: No SubSchedule Empty Late " + subs + "Empty/2026-01-05.1000.3.Late"},
        {"Bad Bad",
         "Error: SubSchedule Bad Bad " + subs
             + "Bad/2026-01-05.1000.3.Bad is not a schedule (binary data on line 3)"},
        {"Cut Short",
         "Error: SubSchedule Cut Short " + subs
             + "Cut/2026-01-05.1000.3.Short is not a schedule (the file is empty)"},
    };
    // The failures sit between "first" and a good "News Late", showing that later entries still
    // expand after a failed one.
    QList<QByteArray> lines{itemLine("first")};
    for (const Case &c : cases) {
        lines << entry(c.field3);
    }
    lines << entry("News Late") << itemLine("last");
    w().OpenSched(writeFile(clipRoot(), "Schedules/Monday/1000", schedule("S", lines)), false);

    QStringList expectedNames{"first"};
    QStringList expectedReports;
    for (const Case &c : cases) {
        // Each failed entry stays as a row with its own text in the name column.
        expectedNames << c.field3;
        expectedReports << c.report;
    }
    expectedNames << "n1"
                  << "last";
    EXPECT_EQ(column(2), expectedNames);
    // One report for each case, in file order, and no other.
    EXPECT_EQ(errors(), expectedReports);

    // The rows come with the running times of the list as it stands, 30 s a row, the rows of a
    // sub-schedule that could not be read counting for nothing: adding the list up again changes
    // none, nor the total.
    const QStringList ends = column(4);
    // Eleven rows at 30 s each: first, eight failed entries, n1 and last, ending at 330 s, which
    // is 05:30.0.
    EXPECT_EQ(ends.mid(0, 3), (QStringList{"30", "60", "90"}));
    EXPECT_EQ(ends.last(), "330");
    EXPECT_EQ(column(6).last(), "05:30.0");
    EXPECT_EQ(w().TotalSchedTime->text(), "05:30");
    // Adding up again from row 0 yields the same ends and total, so the load had already computed
    // them.
    w().additup(0);
    EXPECT_EQ(column(4), ends);
    EXPECT_EQ(w().TotalSchedTime->text(), "05:30");
}

TEST_F(SubScheduleTest, TheDayAndHalfHourNameTheSubScheduleFile)
{
    writeSub("News", "News", {itemLine("today")});
    // The same name for the day before. The wrong day must not be picked.
    writeFile(clipRoot(),
              "SubSchedules/News/2026-01-04.1000.3.News",
              "S\r" + itemLine("yesterday") + '\r');
    // The same day for the next half hour, used after curschedtime changes.
    writeFile(
        clipRoot(), "SubSchedules/News/2026-01-05.1030.3.News", "S\r" + itemLine("later") + '\r');
    const QString path =
        writeFile(clipRoot(), "Schedules/Monday/1000", schedule("S", {entry("News")}));

    w().OpenSched(path, false);
    EXPECT_EQ(column(2), QStringList({"today"}));

    // Only curschedtime changes, so the 1030 file is picked for the same day.
    Globals::get().curschedtime = QStringLiteral("1030");
    w().OpenSched(path, false);
    EXPECT_EQ(column(2), QStringList({"later"}));
}

// What reaches the player as a schedule by mistake: a movie, a text of another kind, a file cut
// short by a crash. Each is refused before a row changes, whichever way it is opened.
TEST_F(OpenSchedTest, AFileThatDoesNotReadAsAScheduleLeavesThePlaylistAsItIs)
{
    // A fixed seed makes the noise identical on every run.
    std::mt19937 random(20260105);
    QByteArray noise(4096, '\0');
    for (char &byte : noise) {
        byte = static_cast<char>(random());
    }
    QByteArray utf16;
    for (const QChar c : QStringLiteral("S\r\tname\r")) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }

    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString why;
    };

    const Case cases[] = {
        {"random bytes", noise, "is not a schedule (binary data on line "},
        {"a QuickTime movie's head",
         QByteArray("\0\0\0\x14"
                    "ftypqt  \0\0\x02\0qt  \0\0\0\x08wide",
                    28),
         "is not a schedule (binary data on line 1)"},
        {"UTF-16 text", utf16, "is not a schedule (binary data on line 1)"},
        {"rows cut short by a crash",
         steadySchedule() + QByteArray(512, '\0'),
         "is not a schedule (binary data on line 5)"},
        {"notes", "Monday\rCall the studio at ten\r", "is not a schedule (line 2 holds no TAB"},
        {"one long line", QByteArray(5000, 'x'), "is not a schedule (no line ends)"},
        {"no bytes (a copy under way)", "", "is not a schedule (the file is empty)"},
    };
    const QString loaded = writeFile(clipRoot(), "Schedules/Monday/0930", steadySchedule());
    const QString path = clipRoot() + QStringLiteral("/Schedules/Monday/1000");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first reloads the good schedule, selects row 2 and closes the error window, so
        // the case starts clean and any report is the case's own.
        w().OpenSched(loaded, false);
        w().CSchedList->setListIndex(2);
        diserror_win::destroy();
        writeFile(clipRoot(), "Schedules/Monday/1000", c.bytes);

        // The load goes through a relay command instead of OpenSched. Its work runs on the fake
        // clock, so runDue is needed before checking.
        Globals::get().docommand(QStringLiteral("AIR\t3\tB\tLOAD\tMonday\t1000"));
        clock.runDue();

        EXPECT_EQ(column(2), QStringList({"item 0", "item 1", "item 2"}));
        // The refused file keeps both the selection and the source path.
        EXPECT_EQ(w().CSchedList->ListIndex(), 2);
        EXPECT_EQ(w().cschedfolderitem, QFileInfo(loaded).absoluteFilePath());
        ASSERT_EQ(errors().size(), 1);
        EXPECT_TRUE(
            errors().first().startsWith(QStringLiteral("Error: OpenSched ") + path + ' ' + c.why))
            << errors().first().toStdString();
        EXPECT_TRUE(errors().first().endsWith(QStringLiteral("; the playlist is unchanged")));
    }
}

TEST_F(OpenSchedTest, AListOfMoreThanTwentyThousandRowsIsRefused)
{
    // Short rows keep the files light; a row needs only its TAB-separated fields.
    const auto rows = [](int count, const QByteArray &last = {}) {
        QByteArray bytes = "S\r";
        for (int r = 0; r < count; ++r) {
            bytes += "\tCommercials\tspot\r";
        }
        return bytes + last;
    };
    // A two-row sub-schedule for the "News Late" entry.
    writeFile(clipRoot(), "SubSchedules/News/2026-01-05.1000.3.Late", rows(2));
    Globals::get().curschedtime = QStringLiteral("1000");
    clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
    const QString steady = writeFile(clipRoot(), "Schedules/Monday/0930", steadySchedule());

    struct Case
    {
        const char *name;
        QByteArray bytes;
        int rows; // 0: refused
    };

    // The limit counts rows after expansion. 19,999 rows plus an entry replaced by 2 rows gives
    // 20,001, which is refused. 19,998 plus 2 gives exactly 20,000, which is taken.
    const Case cases[] = {
        {"20,000 rows", rows(20000), 20000},
        {"20,001 rows", rows(20001), 0},
        {"100,000 rows", rows(100000), 0},
        {"a sub-schedule takes it past", rows(19999, itemLine("News Late", "Schedule")), 0},
        {"a sub-schedule takes it to the limit",
         rows(19998, itemLine("News Late", "Schedule")),
         20000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reloads the steady schedule, so a refusal can be seen leaving its three rows
        // in place.
        w().OpenSched(steady, false);
        diserror_win::destroy();
        const QString path = writeFile(clipRoot(), "Schedules/Monday/1000", c.bytes);
        w().OpenSched(path, false);
        clock.runDue();
        if (c.rows > 0) {
            EXPECT_EQ(w().CSchedList->ListCount(), c.rows);
            EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
        } else {
            EXPECT_EQ(column(2), QStringList({"item 0", "item 1", "item 2"}));
            EXPECT_EQ(errors(),
                      QStringList({"Error: OpenSched " + path
                                   + " holds more than 20,000 rows, more than a playlist takes;"
                                     " the playlist is unchanged"}));
        }
    }
}

// A long schedule is read over several passes of the event loop while the list on air stays; it
// is taken in one step once read, and loads asked meanwhile follow in the order asked.
TEST_F(OpenSchedTest, ALongScheduleIsTakenWhenReadAndLoadsKeepTheirOrder)
{
    // 5000 rows, so the reading spans several passes of the event loop.
    QList<QByteArray> lines;
    for (int r = 0; r < 5000; ++r) {
        lines << itemLine(QStringLiteral("long %1").arg(r));
    }
    const QString longer = writeFile(clipRoot(), "Schedules/Monday/1000", schedule("L", lines));
    const QString shorter = writeFile(clipRoot(), "Schedules/Monday/1030", steadySchedule());
    w().OpenSched(shorter, false);
    // Console is cleared after the short load, so the end-message count below counts only later
    // loads.
    console.clear();

    // What the playlist holds between the passes of the event loop.
    QList<int> seen;
    // Records the row count on each pass and schedules itself again for as long as a read is still
    // in progress.
    std::function<void()> look = [&] {
        seen << w().CSchedList->ListCount();
        if (w().scheduleReading()) {
            clock.callAfter(0, look);
        }
    };
    QStringList taken;
    // The callback receives whether the file was read. The bool goes into arg as 1 for true.
    w().openSchedule(longer, [&](bool read) { taken << QStringLiteral("long %1").arg(read); });
    // Right after the call the read is still going and the old rows are still shown.
    EXPECT_TRUE(w().scheduleReading());
    EXPECT_EQ(column(2), QStringList({"item 0", "item 1", "item 2"}));
    EXPECT_FALSE(console.contains(QStringLiteral("TAVRO DV: Openschedule end.")));
    clock.callAfter(0, look);
    clock.runDue();
    EXPECT_EQ(taken, QStringList({"long 1"}));
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.last(), 5000);
    // Every sample but the last shows the old 3 rows, so the list changed in a single step.
    EXPECT_EQ(seen.count(3), seen.size() - 1) << "the list changed in more than one step";

    // A short load asked while a long one is read waits for it.
    w().openSchedule(shorter, [&](bool read) { taken << QStringLiteral("short %1").arg(read); });
    w().openSchedule(longer, [&](bool read) { taken << QStringLiteral("long %1").arg(read); });
    w().openSchedule(shorter, [&](bool read) { taken << QStringLiteral("short %1").arg(read); });
    // With nothing being read, the short load completes during the call. The long one then starts
    // reading, and the next short waits behind it.
    EXPECT_EQ(taken, QStringList({"long 1", "short 1"}));
    clock.runDue();
    EXPECT_EQ(taken, QStringList({"long 1", "short 1", "long 1", "short 1"}));
    EXPECT_EQ(column(2), QStringList({"item 0", "item 1", "item 2"}));
    // Four end messages: two long loads and two short ones since the console was cleared.
    EXPECT_EQ(console.count(QStringLiteral("TAVRO DV: Openschedule end.")), 4);
}
