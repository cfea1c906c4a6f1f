/*
 * Tests the clip check, which sets each schedule row's Status cell by looking for its clip under
 * the clip root in Globals::mybasepath. It covers single rows checked by scanafile and timed runs
 * from Scanfiles::start, which check one row per 200 ms on the manual clock. It also covers runs
 * started by the clock action and by loading a schedule. Before each test the fixture makes a
 * small clip tree in the test home and points the clip root at it, installs Scanfiles::start as
 * the starter and turns the check timer off. Every test builds rows on Window1's shared grid
 * through addRow and reads them back through statuses.
 */
#include "core/ClipCheck.h"

#include "console/Window1.h"
#include "core/Globals.h"
#include "library/Scanfiles.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {
using namespace PlaylistColumn;

// Makes the parent folders, then writes four bytes; it returns false if the open or the write
// fails, so SetUp stops at once instead of testing against a half-made tree.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("clip") == 4;
}

class ClipCheckTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        root = home() + QStringLiteral("/Clips");
        // Goal.MOV is stored in upper case so the "sport"/"goal.mov" case only passes through the
        // case-blind match; folder.dv is a folder, not a file.
        ASSERT_TRUE(touch(root + QStringLiteral("/News/open.dv")));
        ASSERT_TRUE(touch(root + QStringLiteral("/Sport/Goal.MOV")));
        QDir().mkpath(root + QStringLiteral("/News/folder.dv"));
        Globals::get().mybasepath = root;
        // ClockAndScheduleLoadStartRuns expects both the clock action and a schedule load to start
        // a run with this starter installed.
        setClipCheckStarter(&Scanfiles::start);
        // The clock's own minute starts are called by hand where a test wants them.
        Window1::get().checktime.setMode(Timer::ModeOff);
    }

    void TearDown() override
    {
        // Cleared before the base teardown so no run can be started through it after this test.
        setClipCheckStarter(nullptr);
        TavroTest::TearDown();
    }

    CustomCellListbox &grid() { return *Window1::get().CSchedList; }

    // The new row's index is the count taken before AddRow, so rows are numbered 0, 1, 2 in the
    // order added.
    int addRow(const QString &location, const QString &name, const QString &status)
    {
        const int row = grid().ListCount();
        grid().AddRow();
        grid().setCell(row, Location, location);
        grid().setCell(row, Name, name);
        grid().setCell(row, Status, status);
        return row;
    }

    // Status codes of all rows in grid order, so a test can compare the whole list in one
    // expectation.
    QStringList statuses()
    {
        QStringList codes;
        for (int row = 0; row < grid().ListCount(); ++row) {
            codes << grid().Cell(row, Status);
        }
        return codes;
    }

    QString root;
};

// Each case starts from an empty grid and console, checks its single row and compares the new code
// and the console lines. For example, "Live"/"3" becomes "2" silently, while "Live Hold"/"2"
// becomes "0" and logs the folder name and a nil-file line.
TEST_F(ClipCheckTest, StatusOfEachKindOfRow)
{
    struct Case
    {
        QString location;
        QString name;
        QString before;
        QString after;
        QStringList consoleLines;
    };

    // Never created, so rows naming it, by full path or by folder and name, resolve to this path
    // and cannot be confirmed.
    const QString missing = root + QStringLiteral("/News/gone.dv");
    const Case cases[] = {
        {"Live", "Live Event Timed", "3", "2", {}},
        {"lIVE", "Live Event Hold", "0", "2", {}},
        // Only "Live" is a live row here: "Live Hold" and "Schedule" are source folders.
        {"Live Hold",
         "Live Event Hold",
         "2",
         "0",
         {"Live Hold", "TAVRODV:  File is nil Long Form 2"}},
        {"Schedule", "Monday", "1", "0", {"Schedule", "TAVRODV:  File is nil Long Form 2"}},
        {"News", "open.dv", "0", "1", {}},
        // Names are matched exactly first, then without regard to letter case.
        {"sport", "goal.mov", "0", "1", {}},
        {root + "/Sport/goal.mov", "goal.mov", "", "1", {}},
        {missing, "gone.dv", "1", "0", {"TAVRO DV: Cannot confirm " + missing}},
        {"News", "gone.dv", "1", "0", {"TAVRO DV: Cannot confirm " + missing}},
        // A missing clip whose code reads as 0 already keeps its text, as does "1.0" for a clip.
        {"News", "gone.dv", "", "", {"TAVRO DV: Cannot confirm " + missing}},
        {"News", "open.dv", "1.0", "1.0", {}},
        // A folder where the clip should be is taken as the clip.
        {"News", "folder.dv", "0", "1", {}},
    };
    for (const Case &c : cases) {
        // Labels a failure with the case's location, name and starting code, since cases share
        // names.
        SCOPED_TRACE((c.location + " / " + c.name + " / " + c.before).toStdString());
        grid().DeleteAllRows();
        console.clear();
        const int row = addRow(c.location, c.name, c.before);
        EXPECT_TRUE(Globals::get().scanafile(row));
        EXPECT_EQ(grid().Cell(row, Status), c.after);
        EXPECT_EQ(console, c.consoleLines);
    }
}

// With no clip root, a relative row cannot be resolved: scanafile returns false, fills the error
// and leaves "3". A live row needs no root and still turns "3" into "2".
TEST_F(ClipCheckTest, WithoutClipRootARelativeRowIsLeftAsItWas)
{
    Globals::get().mybasepath.clear();
    const int relative = addRow("News", "open.dv", "3");
    const int live = addRow("Live", "Live Event Timed", "3");
    QString error;
    EXPECT_FALSE(Globals::get().scanafile(relative, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(Globals::get().scanafile(live));
    EXPECT_EQ(statuses(), QStringList({"3", "2"}));
}

// The trace runs as follows: at 0 ms row 0 is checked ("1"), at 200 row 1 ("0"), at 400 row 2
// (live, "2"), at 600 the row added mid-run ("1"), and at 800 the end is logged. After that no
// tick changes anything.
TEST_F(ClipCheckTest, RunChecksOneRowEvery200Ms)
{
    addRow("News", "open.dv", "0");
    addRow("News", "gone.dv", "1");
    addRow("Live", "Live Event Timed", "3");
    Scanfiles::start();
    EXPECT_EQ(statuses(), QStringList({"0", "1", "3"})); // nothing before the event loop turns
    clock.runDue();
    EXPECT_EQ(console.first(), "TAVRO DV: Scanfiles start.");
    EXPECT_EQ(statuses(), QStringList({"1", "1", "3"}));
    clock.advance(199);
    EXPECT_EQ(statuses(), QStringList({"1", "1", "3"}));
    clock.advance(1);
    EXPECT_EQ(statuses(), QStringList({"1", "0", "3"}));
    // A row added while the run goes on is checked when the run reaches it.
    addRow("Sport", "Goal.MOV", "0");
    clock.advance(200);
    EXPECT_EQ(statuses(), QStringList({"1", "0", "2", "0"}));
    EXPECT_FALSE(console.contains("TAVRO DV: Scanfiles end."));
    clock.advance(200);
    EXPECT_EQ(statuses(), QStringList({"1", "0", "2", "1"}));
    clock.advance(200);
    EXPECT_EQ(console.last(), "TAVRO DV: Scanfiles end.");
    // Snapshot of the log at the end; the extra 400 ms must add nothing, showing the run has
    // stopped ticking.
    const QStringList ended = console;
    clock.advance(400);
    EXPECT_EQ(console, ended);
}

TEST_F(ClipCheckTest, EmptyListAndFailingRun)
{
    // Reaches Window1's grid before the run while leaving it empty, so start and end are both
    // logged on the first turn.
    grid();
    Scanfiles::start();
    clock.runDue();
    EXPECT_EQ(console, QStringList({"TAVRO DV: Scanfiles start.", "TAVRO DV: Scanfiles end."}));

    console.clear();
    Globals::get().mybasepath.clear();
    addRow("Live", "Live Event Timed", "3");
    addRow("News", "open.dv", "0");
    addRow("Live", "Live Event Timed", "3");
    Scanfiles::start();
    // At 0 ms row 0 becomes "2"; at 200 ms row 1, relative with no root, fails and the run stops.
    // Row 2 keeps "3" even after 400 ms.
    clock.advance(400);
    EXPECT_EQ(statuses(), QStringList({"2", "0", "3"})); // the run ends at the failing row
    EXPECT_EQ(console.first(), "TAVRO DV: Scanfiles start.");
    EXPECT_EQ(console.last(), "TAVRO DV: Error: Exception during Scanfiles routine.");
    EXPECT_FALSE(console.contains("TAVRO DV: Scanfiles end."));
}

TEST_F(ClipCheckTest, ClockAndScheduleLoadStartRuns)
{
    addRow("News", "open.dv", "0");
    // One clock action must start exactly one run, whose first row is checked on the first turn.
    Window1::get().checktime_Action();
    clock.runDue();
    EXPECT_EQ(console.count("TAVRO DV: Scanfiles start."), 1);
    EXPECT_EQ(statuses(), QStringList({"1"}));

    const QString schedule = home() + QStringLiteral("/Monday1000");
    QFile file(schedule);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One row after the settings line: tab-separated fields ending in the status code "0", each
    // line ended by \r. The grid shows "0" right after loading, before any run turns.
    file.write("settings\r\tNews\topen.dv\t10\t10\t\t\t0\r");
    file.close();
    console.clear();
    Window1::get().OpenSched(schedule, false);
    EXPECT_EQ(statuses(), QStringList({"0"}));
    clock.runDue();
    EXPECT_EQ(console.count("TAVRO DV: Scanfiles start."), 1);
    EXPECT_EQ(statuses(), QStringList({"1"}));
}

// At the timed pace of 200 ms per row, 150 rows would take about 30 seconds. The test instead
// demands that the last row reads "0" and the run has ended within 1000 ms of the load.
TEST_F(ClipCheckTest, AScheduleLoadColoursAMissingClipWithinASecond)
{
    // 150 rows whose stored codes say "found"; the last clip is gone.
    QByteArray rows = "settings\r";
    // 149 present clips before the one missing clip, so the missing one is the last row any run
    // reaches.
    for (int i = 0; i < 149; ++i) {
        rows += "\tNews\topen.dv\t10\t10\t\t\t1\r";
    }
    rows += "\tNews\tgone.dv\t10\t10\t\t\t1\r";
    const QString schedule = home() + QStringLiteral("/Monday1030");
    QFile file(schedule);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rows);
    file.close();
    Window1::get().OpenSched(schedule, false);
    // Asserted so that statuses().last() refers to the gone.dv row.
    ASSERT_EQ(grid().ListCount(), 150);
    clock.advance(1000);
    EXPECT_EQ(statuses().last(), "0");
    EXPECT_EQ(statuses().count("1"), 149);
    EXPECT_EQ(console.count("TAVRO DV: Scanfiles end."), 1);
}
} // namespace
