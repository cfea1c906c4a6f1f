/*
 * Tests the schedule chooser window against day folders written under the fixture's schedule root.
 * The window is reached through SCHED_WIN::get and torn down with destroy. Each test lays out
 * files, sets the fixture clock, opens the chooser and picks rows in its day and time lists. It
 * then checks the listed rows, the Load button, the main window's grid and the shared Globals.
 * SetUp routes Globals' relaywatch into notices so load notices can be checked, and TearDown
 * destroys the chooser so the next test opens a new one that scans afresh.
 */
#include "console/NameCells.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/SCHED_WIN.h"
#include "tests/schedule/ScheduleFixture.h"
#include "tests/support/Hover.h"

#include <QDir>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

namespace {
// Collects each row's text in list order, so a whole list can be compared with one QStringList.
QStringList texts(const QListWidget *list)
{
    QStringList rows;
    for (int r = 0; r < list->count(); ++r) {
        rows << list->item(r)->text();
    }
    return rows;
}

// The seven day names in the order the chooser lists them when there is no Schedules folder to
// scan.
const QStringList kWeek = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
} // namespace

class SchedWinTest : public ScheduleTest
{
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        // The lambda captures this, which is why TearDown resets the hook before the fixture goes
        // away.
        Globals::get().relaywatch = [this](const QString &line) { notices << line; };
    }

    void TearDown() override
    {
        Globals::get().relaywatch = nullptr;
        // Done before the base TearDown so that no chooser outlives the test and the next
        // chooser() call builds a window that rescans the folders.
        SCHED_WIN::destroy();
        ScheduleTest::TearDown();
    }

    QStringList notices;

    // After SCHED_WIN::destroy the next call gives a new chooser listed from the disk as it is
    // then, as the loop of OpensOnTodayAndTheHalfHourThatRuns relies on.
    static SCHED_WIN &chooser() { return SCHED_WIN::get(); }

    static void pick(QListWidget *list, const QString &text)
    {
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        // Exactly one exact match is required, so a missing or duplicated row fails with its text
        // named instead of selecting the wrong one; ASSERT returns from this helper only, not from
        // the test.
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // Making the item current, as a click would, is what makes the chooser refill the time
        // list and update Load.
        list->setCurrentItem(found.first());
    }
};

TEST_F(SchedWinTest, ListsTheDayFoldersAndTheVisibleFilesOfADay)
{
    // Of the files in Monday only 0930, 1000 and 1000.qWeRtY are expected, sorted. The dot file,
    // the half-written save and the sub folder are left out.
    writeFile(schedRoot(), "Schedules/Monday/1000", schedule("S", {itemLine("a")}));
    writeFile(schedRoot(), "Schedules/Monday/0930", "S\r");
    writeFile(schedRoot(), "Schedules/Monday/.hidden", "S\r");
    // Half a save: not a schedule. A name of another pattern is the operator's.
    writeFile(schedRoot(), "Schedules/Monday/.1000.tavrodv-save-qWe4tY", "S\r");
    writeFile(schedRoot(), "Schedules/Monday/1000.qWeRtY", "S\r");
    QDir().mkpath(schedRoot() + QStringLiteral("/Schedules/Monday/sub"));
    QDir().mkpath(schedRoot() + QStringLiteral("/Schedules/Friday"));
    // A dot folder still counts as a day folder and is listed after the week days, while
    // notes.txt, a plain file, is not listed at all.
    QDir().mkpath(schedRoot() + QStringLiteral("/Schedules/.Archive"));
    writeFile(schedRoot(), "Schedules/notes.txt", "x");

    clock.setDateTime(QDateTime(QDate(2026, 1, 6), QTime(10, 0))); // a Tuesday: none here
    // The week in its order, folders that name no day after it.
    EXPECT_EQ(texts(chooser().DayList), QStringList({"Monday", "Friday", ".Archive"}));
    EXPECT_EQ(chooser().DayList->currentItem(), nullptr);
    EXPECT_FALSE(chooser().PushButton1->isEnabled());

    // Load stays disabled after picking a day and enables only once a time is current too.
    pick(chooser().DayList, "Monday");
    EXPECT_EQ(texts(chooser().timelist), QStringList({"0930", "1000", "1000.qWeRtY"}));
    EXPECT_FALSE(chooser().PushButton1->isEnabled());
    pick(chooser().timelist, "1000");
    EXPECT_TRUE(chooser().PushButton1->isEnabled());

    pick(chooser().DayList, "Friday"); // another day: its files, and Load waits for a time
    EXPECT_TRUE(texts(chooser().timelist).isEmpty());
    EXPECT_FALSE(chooser().PushButton1->isEnabled());
}

// It opens on today and the half hour that runs, where they are there, ready for Return.
TEST_F(SchedWinTest, OpensOnTodayAndTheHalfHourThatRuns)
{
    for (const char *file : {"Schedules/Sunday/1000",
                             "Schedules/Wednesday/0930",
                             "Schedules/Wednesday/1000",
                             "Schedules/Wednesday/1030",
                             "Schedules/Monday/1000"}) {
        writeFile(schedRoot(), file, "S\r");
    }
    QDir().mkpath(schedRoot() + QStringLiteral("/Schedules/Thursday"));

    // Each case is a clock moment and the day and time rows expected to be current when a chooser
    // opens at it.
    struct Case
    {
        QTime time;
        QDate date;
        const char *day;      // "" none selected
        const char *halfHour; // "" none selected
    };

    // 2026-01-07 is a Wednesday. 10:29:59 still falls in the 10:00 half hour and so selects
    // "1000", while 10:30 selects "1030". The day list keeps week order, not the order the folders
    // were made.
    const Case cases[] = {
        {QTime(10, 29, 59), QDate(2026, 1, 7), "Wednesday", "1000"},
        {QTime(10, 30), QDate(2026, 1, 7), "Wednesday", "1030"},
        {QTime(11, 0), QDate(2026, 1, 7), "Wednesday", ""}, // no 1100: the day alone
        {QTime(10, 0), QDate(2026, 1, 8), "Thursday", ""},  // an empty day
        {QTime(10, 0), QDate(2026, 1, 9), "", ""},          // no Friday folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QDateTime(c.date, c.time).toString().toStdString());
        // The clock is set before chooser() so the window reads it while opening.
        clock.setDateTime(QDateTime(c.date, c.time));
        SCHED_WIN &opened = chooser();
        EXPECT_EQ(texts(opened.DayList),
                  QStringList({"Monday", "Wednesday", "Thursday", "Sunday"}));
        const QListWidgetItem *day = opened.DayList->currentItem();
        const QListWidgetItem *time = opened.timelist->currentItem();
        EXPECT_EQ(day ? day->text() : QString(), QString::fromLatin1(c.day));
        EXPECT_EQ(time ? time->text() : QString(), QString::fromLatin1(c.halfHour));
        // Load is enabled exactly when a time row was preselected.
        EXPECT_EQ(opened.PushButton1->isEnabled(), time != nullptr);
        SCHED_WIN::destroy();
    }
}

// A name too long for its list ends in an ellipsis after as much of its start as the list has
// room for, and shows whole in a tip while the pointer rests on it; a name that fits shows whole,
// with no tip. The chooser is opened with Load Schedule.
TEST_F(SchedWinTest, ACutNameEndsInAnEllipsisAndShowsWholeUnderThePointer)
{
    // Two of the names are expected not to fit the time list's width, and the day folder made
    // below is expected not to fit the day list.
    for (const char *name : {"1000", "BackTime NTSC", "Holiday Special Christmas Eve"}) {
        writeFile(schedRoot(), QStringLiteral("Schedules/Monday/") + name, "S\r");
    }
    QDir().mkpath(schedRoot() + QStringLiteral("/Schedules/Christmas Week Specials"));
    clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 0))); // a Monday
    // Opening through OpenSched_bt on a shown main window gives the lists real widths, which the
    // room computed below depends on.
    w().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
    QTest::mouseClick(w().OpenSched_bt, Qt::LeftButton);
    SCHED_WIN &opened = chooser();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opened));

    const struct
    {
        QListWidget *list;
        QString name;
        bool cut;
    } cases[] = {
        {opened.timelist, "1000", false},
        {opened.timelist, "BackTime NTSC", true},
        {opened.timelist, "Holiday Special Christmas Eve", true},
        {opened.DayList, "Monday", false},
        {opened.DayList, "Christmas Week Specials", true},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QList<QListWidgetItem *> found = c.list->findItems(c.name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        const QModelIndex index = c.list->indexFromItem(found.first());
        // What the row shows: the name as it is where the list does not cut it.
        const auto *cells = dynamic_cast<const NameCells *>(c.list->itemDelegate());
        const QString shown = cells ? cells->shown(index) : c.name;
        // The room is the viewport width less the delegate's margins, and every shown text must
        // fit in it with no horizontal scroll bar.
        const int room = c.list->viewport()->width() - NameCells::margins(c.list);
        const QFontMetrics metrics(c.list->font());
        EXPECT_LE(metrics.horizontalAdvance(shown), room) << shown.toStdString();
        EXPECT_FALSE(c.list->horizontalScrollBar()->isVisible());
        restPointerAt(c.list->viewport(), c.list->visualRect(index).center());
        if (!c.cut) {
            EXPECT_EQ(shown, c.name);
            // A name that fits must raise no tip; waits up to three seconds for any tip to be
            // gone.
            EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
            continue;
        }
        // Guards that the case is really too long, so that the cut checks below test something.
        ASSERT_GT(metrics.horizontalAdvance(c.name), room) << "the name fits its list";
        // The last character must be U+2026, the ellipsis, and what precedes it must be a prefix
        // of the full name.
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && c.name.startsWith(shown.chopped(1)))
            << shown.toStdString();
        EXPECT_TRUE(QTest::qWaitFor(
            [&c] { return QToolTip::isVisible() && QToolTip::text() == c.name; }, 5000))
            << "tip: " << QToolTip::text().toStdString();
    }
}

TEST_F(SchedWinTest, WithoutASchedulesFolderTheWeekIsShown)
{
    // A base path with no folder: the chooser still lists the week, and a picked day has no times.
    Globals::get().schedbasepath = home() + QStringLiteral("/nowhere");
    EXPECT_EQ(texts(chooser().DayList), kWeek);
    pick(chooser().DayList, "Monday");
    EXPECT_TRUE(texts(chooser().timelist).isEmpty());

    SCHED_WIN::destroy();
    // With the base path cleared, the week is listed again, but picking a day reports a scan error
    // naming it.
    Globals::get().schedbasepath.clear();
    EXPECT_EQ(texts(chooser().DayList), kWeek);
    pick(chooser().DayList, "Tuesday");
    EXPECT_EQ(errors(), QStringList({"Error: Failed when scanning schedule directory Tuesday"}));
}

TEST_F(SchedWinTest, LoadOpensTheChosenScheduleAndCloses)
{
    writeFile(schedRoot(), "Schedules/Monday/1000", schedule("S", {itemLine("a"), itemLine("b")}));
    // A "10:30" file beside "1000" stays unloaded; only the picked file is read.
    writeFile(schedRoot(), "Schedules/Monday/10:30", "S\r");
    // Set to a row so the test can see the load reset it to -1.
    w().currow = 4;

    pick(chooser().DayList, "Monday");
    pick(chooser().timelist, "1000");
    chooser().PushButton1->click();

    EXPECT_FALSE(SCHED_WIN::exists());
    // The notice is tab-separated, carrying the channel id "3" and workstation "ws1" that the
    // fixture sets in Globals, then LOAD, the day and the time.
    EXPECT_EQ(notices, QStringList({"AIR\t3\tws1\tLOAD\tMonday\t1000"}));
    EXPECT_EQ(column(2), QStringList({"a", "b"}));
    EXPECT_EQ(w().cschedfolderitem, schedRoot() + QStringLiteral("/Schedules/Monday/1000"));
    EXPECT_EQ(w().currow, -1);
    EXPECT_EQ(Globals::get().curschedday, QStringLiteral("Monday"));
    EXPECT_EQ(Globals::get().curschedtime, QStringLiteral("1000"));
    EXPECT_EQ(Globals::get().curfile, w().cschedfolderitem); // saves go back to it
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // A new chooser lists afresh.
    QDir().mkpath(schedRoot() + QStringLiteral("/Schedules/Tuesday"));
    // Tuesday was made after the first chooser closed; a new one lists it.
    EXPECT_EQ(texts(chooser().DayList), QStringList({"Monday", "Tuesday"}));
}

TEST_F(SchedWinTest, ADoubleClickLoadsAndAColonInTheTimeIsDropped)
{
    writeFile(schedRoot(), "Schedules/Monday/1030", schedule("S", {itemLine("half")}));
    writeFile(schedRoot(), "Schedules/Monday/10:30", "S\r");
    pick(chooser().DayList, "Monday");
    // The colon is removed before the file is looked up, so "10:30" loads the 1030 file and its
    // single "half" row.
    pick(chooser().timelist, "10:30"); // looks for "1030"
    chooser().timelist_DoubleClick();
    EXPECT_EQ(column(2), QStringList({"half"}));
    EXPECT_EQ(Globals::get().curschedtime, QStringLiteral("1030"));
    EXPECT_FALSE(SCHED_WIN::exists());
}

TEST_F(SchedWinTest, LoadWithoutAChoiceOrWithAVanishedFileStaysOpen)
{
    writeFile(schedRoot(), "Schedules/Monday/1000", "S\r");
    writeFile(schedRoot(), "Schedules/Monday/1:1:00", "S\r");
    setRows({"on air"});

    // Clearing the day lets chooseit be tried with neither a day nor a time.
    chooser().DayList->clearSelection(); // it opened on today, a Monday
    chooser().chooseit();
    pick(chooser().DayList, "Monday");
    chooser().chooseit();
    EXPECT_EQ(dialogs.messages, QStringList({"Please choose a day", "Please choose a time"}));

    // The two missing-file attempts below add no dialog message; only the removed day folder adds
    // the third, about the root directory.
    pick(chooser().timelist, "1:1:00"); // only the first colon goes: "11:00", not here
    chooser().chooseit();
    pick(chooser().timelist, "1000");
    QFile::remove(schedRoot() + QStringLiteral("/Schedules/Monday/1000"));
    chooser().chooseit();

    QDir(schedRoot() + QStringLiteral("/Schedules/Monday")).removeRecursively();
    chooser().chooseit();
    EXPECT_EQ(dialogs.messages.size(), 3);
    EXPECT_TRUE(
        dialogs.messages.last().startsWith(QStringLiteral("I cannot find the root directory")));

    // None of the failed attempts closed the chooser, sent a notice, changed the grid or set the
    // current day.
    EXPECT_TRUE(SCHED_WIN::exists());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(column(2), QStringList({"on air"}));
    EXPECT_TRUE(Globals::get().curschedday.isEmpty());
}

TEST_F(SchedWinTest, AFileThatIsNotAScheduleLeavesTheListOnAir)
{
    // Twelve bytes that are not schedule text stand in the time file.
    writeFile(schedRoot(),
              "Schedules/Monday/1000",
              QByteArray("\0\0\0\x14"
                         "ftypqt  ",
                         12));
    setRows({"on air", "next"});
    w().currow = 1;
    Globals::get().curschedday = QStringLiteral("Sunday");
    Globals::get().curschedtime = QStringLiteral("2330");

    pick(chooser().DayList, "Monday");
    pick(chooser().timelist, "1000");
    chooser().PushButton1->click();

    EXPECT_EQ(column(2), QStringList({"on air", "next"}));
    // The grid and the current row stay as they were, and so do the current day and time.
    EXPECT_EQ(w().currow, 1); // the next item still follows the one on air
    EXPECT_EQ(Globals::get().curschedday, QStringLiteral("Sunday"));
    EXPECT_EQ(Globals::get().curschedtime, QStringLiteral("2330"));
    // errors() drops the LoadFile errors, so exactly one remains, the one for this file.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().contains(QStringLiteral("is not a schedule")));
}

TEST_F(SchedWinTest, CancelOrEscapeClosesWithoutLoading)
{
    setRows({"on air"});
    chooser().PushButton2->click();
    EXPECT_FALSE(SCHED_WIN::exists());
    // chooser() here opens a new window, since Cancel destroyed the last one, and Escape then
    // closes it.
    QTest::keyClick(&chooser(), Qt::Key_Escape);
    EXPECT_FALSE(SCHED_WIN::exists());
    EXPECT_EQ(column(2), QStringList({"on air"}));
}

TEST_F(SchedWinTest, ASecondShowKeepsTheOpenChooserAsItIs)
{
    QDir().mkpath(schedRoot() + QStringLiteral("/Schedules/Monday"));
    // A second chooser() call while the window is open returns the same window, without
    // rescanning, so Tuesday stays unlisted and Monday stays current.
    SCHED_WIN *first = &chooser();
    pick(chooser().DayList, "Monday");
    QDir().mkpath(schedRoot() + QStringLiteral("/Schedules/Tuesday"));
    EXPECT_EQ(&chooser(), first);
    EXPECT_EQ(texts(chooser().DayList), QStringList({"Monday"}));
    EXPECT_EQ(chooser().DayList->currentItem()->text(), QStringLiteral("Monday"));
}

TEST_F(SchedWinTest, TheLoadNoticeCarriesDayAndFileOnly)
{
    // Each TAB, CR or LF in a field becomes one blank. The notice therefore keeps its six
    // tab-separated fields, as "10\r\n00" becoming "10  00" shows.
    EXPECT_EQ(SCHED_WIN::loadNotice("Monday", "1000"),
              QStringLiteral("AIR\t3\tws1\tLOAD\tMonday\t1000"));
    EXPECT_EQ(SCHED_WIN::loadNotice("Mon\tday", "10\r\n00"),
              QStringLiteral("AIR\t3\tws1\tLOAD\tMon day\t10  00"));
}
