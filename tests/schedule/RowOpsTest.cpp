/*
 * Tests of row editing on the playlist grid through Window1: clearing marks from a row onward,
 * adding a clip chosen in the file dialog, removing rows with the guard on the item on air,
 * reloading the current schedule while finding the item on air by its id, and filling a row as a
 * live event. Each test builds rows with setRows or a written schedule, calls one window method,
 * then checks cells, the selection, the name-column heading and the reported errors. grid() is a
 * short way to reach CSchedList.
 */
#include "console/Window1.h"
#include "core/Globals.h"
#include "info/diserror_win.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowCells.h"
#include "tests/media/DvFixture.h"
#include "tests/schedule/ScheduleFixture.h"

#include <QAction>

class RowOpsTest : public ScheduleTest
{
protected:
    CustomCellListbox &grid() { return *w().CSchedList; }
};

TEST_F(RowOpsTest, ClearChecksEmptiesOnlyTheMarks)
{
    setRows({"a", "b", "c", "d", "e"});
    const QStringList marks = {"✔", "✔", "➤", "", "✔"};
    for (int r = 0; r < marks.size(); ++r) {
        grid().setCell(r, 0, marks[r]);
    }
    // Marks are cleared from row 3 to the end. Rows 0 to 2 keep theirs, and the row 3 cell was
    // already empty.
    w().clearchecks(3);
    EXPECT_EQ(column(0), QStringList({"✔", "✔", "➤", "", ""}));
    // From row 0 every mark is cleared, while the names and the row count stay.
    w().clearchecks(0);
    EXPECT_EQ(column(0), QStringList(5));
    EXPECT_EQ(column(2), QStringList({"a", "b", "c", "d", "e"}));
    // A start past the last row changes nothing and adds no row.
    w().clearchecks(9); // beyond the end: nothing
    EXPECT_EQ(grid().ListCount(), 5);
}

// "Manual Clip Add" asks for the clip first: the row goes in after the selection (at the end
// when there is none) only with its item whole, and is counted in the heading.
TEST_F(RowOpsTest, ManualClipAddInsertsAWholeRowAfterTheSelectionOrNone)
{
    const QString clip = DvFixture::make(home(), QStringLiteral("added.dv"), true, 5);
    // A file with sound but no picture. It is refused and reported.
    const QString sound = DvFixture::makeSoundOnly(home(), QStringLiteral("sound.mov"));
    ASSERT_FALSE(sound.isEmpty());

    // selected -1 means no selection. selectedAfter is the row selected afterwards: the new row
    // when one is added, otherwise the old selection.
    const struct
    {
        const char *name;
        QString answer;
        int selected;
        QStringList names;
        int selectedAfter;
        bool reported;
    } cases[] = {
        {"cancelled", QString(), 1, {"a", "b", "c"}, 1, false},
        {"a sound-only file", sound, 1, {"a", "b", "c"}, 1, true},
        {"a clip after the selection", clip, 1, {"a", "b", "added.dv", "c"}, 2, false},
        {"a clip with nothing selected", clip, -1, {"a", "b", "c", "added.dv"}, 3, false},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setRows({"a", "b", "c"});
        grid().setListIndex(c.selected);
        const qsizetype errorsBefore = errors().size();
        // dialogs.paths supplies the next chooser answer. An empty string stands for a cancelled
        // dialog.
        dialogs.paths = {c.answer};
        w().MenuManAdd()->trigger();
        EXPECT_EQ(column(2), c.names);
        EXPECT_EQ(grid().ListIndex(), c.selectedAfter);
        // The heading carries the row count whether or not a row was added.
        EXPECT_EQ(grid().Heading(2),
                  QStringLiteral("Clip Name (%1 items)").arg(grid().ListCount()));
        EXPECT_EQ(errors().size() - errorsBefore, c.reported ? 1 : 0);
        // Only the cases that added a row have four names. That row must carry a duration and an
        // item id.
        if (c.names.size() == 4) {
            const int row = int(c.names.indexOf(QStringLiteral("added.dv")));
            EXPECT_EQ(grid().Cell(row, PlaylistColumn::Duration), QStringLiteral("0.2"));
            EXPECT_FALSE(grid().Cell(row, PlaylistColumn::ItemId).isEmpty());
        }
    }
    // All four triggers asked once with the same prompt, including the cancel and the refused
    // file.
    EXPECT_EQ(dialogs.prompts, QStringList(4, QStringLiteral("Choose a DV clip...")));

    w().CSchedList->DeleteAllRows();
    dialogs.paths = {QString()};
    // The insert works with an empty grid and a cancelled chooser without adding anything.
    w().doinsertrow(); // an empty grid, the chooser cancelled: still empty
    EXPECT_EQ(grid().ListCount(), 0);
}

TEST_F(RowOpsTest, RemoveRefusesTheItemOnAirUnlessPlayoutIsStopped)
{
    const QString refusal =
        QStringLiteral("Sorry, you cannot remove the currently airing item from the playlist.");

    struct Case
    {
        const char *state;
        bool removed;
    };

    // Only "STOPPED" allows the removal. "paused" is refused like "PLAYING".
    const Case cases[] = {{"PLAYING", false}, {"paused", false}, {"STOPPED", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        console.clear();
        diserror_win::destroy();
        setRows({"a", "b", "c"});
        // curid is set to the id of selected row "b" but differs in case.
        w().curid = QStringLiteral("ib"); // ids compare without regard to case
        Globals::get().videostate = QString::fromLatin1(c.state);
        grid().setListIndex(1);
        w().doremoverow();
        EXPECT_EQ(column(2), c.removed ? QStringList({"a", "c"}) : QStringList({"a", "b", "c"}));
        EXPECT_EQ(errors(), c.removed ? QStringList() : QStringList({refusal}));
        // The heading is updated after both a removal and a refusal.
        EXPECT_EQ(grid().Heading(2), QStringLiteral("Clip Name (%1 items)").arg(column(2).size()));
    }
}

TEST_F(RowOpsTest, RemoveSelectsTheRowThatTakesThePlace)
{
    setRows({"a", "b", "c"});
    // currow is left at 2 even though the rows above it shift.
    w().currow = 2;
    grid().setListIndex(0);
    w().doremoverow();
    EXPECT_EQ(column(2), QStringList({"b", "c"}));
    // The selection stays at index 0, which now holds "b".
    EXPECT_EQ(grid().ListIndex(), 0);
    EXPECT_EQ(w().currow, 2); // found again by its item id at the next advance

    // When the last row is removed, the new last row is selected: index 0 of the one row left.
    grid().setListIndex(1); // the last row: the new last row is selected
    w().doremoverow();
    EXPECT_EQ(column(2), QStringList({"b"}));
    EXPECT_EQ(grid().ListIndex(), 0);

    grid().setListIndex(0);
    w().doremoverow();
    EXPECT_EQ(grid().ListCount(), 0);
    // With no rows left, nothing can be selected, so the index is -1.
    EXPECT_EQ(grid().ListIndex(), -1);

    setRows({"a"});
    // With no selection nothing is removed, but the heading is still written.
    grid().setListIndex(-1); // nothing selected: only the count is shown
    w().doremoverow();
    EXPECT_EQ(column(2), QStringList({"a"}));
    EXPECT_EQ(grid().Heading(2), QStringLiteral("Clip Name (1 items)"));
}

TEST_F(RowOpsTest, ReloadFindsTheItemOnAirAgainByItsId)
{
    const QString path = writeFile(clipRoot(),
                                   "Schedules/Monday/1000",
                                   schedule("S", {itemLine("a"), itemLine("b"), itemLine("c")}));
    // With no schedule loaded there is no path to read again.
    w().doreload(); // nothing loaded yet: nothing happens
    EXPECT_EQ(grid().ListCount(), 0);

    w().OpenSched(path, false);
    // "Ib" matches row b's id regardless of case, and currow points at b.
    w().curid = QStringLiteral("Ib");
    w().currow = 1;
    // The scheduler adds two items above the one on air.
    writeFile(clipRoot(),
              "Schedules/Monday/1000",
              schedule("S", {itemLine("new1"), itemLine("new2"), itemLine("a"), itemLine("b")}));
    // After the reload b is at index 3. It gets the on-air arrow, and both currow and the
    // selection move to it.
    w().doreload();
    EXPECT_EQ(column(2), QStringList({"new1", "new2", "a", "b"}));
    EXPECT_EQ(column(0), QStringList({"", "", "", "➤"}));
    EXPECT_EQ(w().currow, 3);
    EXPECT_EQ(grid().ListIndex(), 3);

    // The item on air is gone from a shorter list: nothing is marked and currow stays in the list.
    writeFile(clipRoot(), "Schedules/Monday/1000", schedule("S", {itemLine("x")}));
    w().doreload();
    EXPECT_EQ(column(0), QStringList({""}));
    EXPECT_EQ(grid().ListIndex(), 0);
    EXPECT_EQ(w().currow, 0);

    // The file has gone: the list on air stays.
    QFile::remove(path);
    w().doreload();
    EXPECT_EQ(column(2), QStringList({"x"}));
}

TEST_F(RowOpsTest, SetLiveFillsATimedOrHeldLiveRow)
{
    setRows({"a", "b", "c", "d", "e"});
    // The running end of the row above is 30. Row 4's 120 s then makes its end 150, shown as
    // 02:30.0.
    grid().setCell(3, 4, QStringLiteral("30")); // the running end before the row
    grid().setCell(4, 0, QStringLiteral("✔"));
    grid().setCell(4, 14, QStringLiteral("300"));
    // The arguments are the row, the live type, the seconds and a last value of 3. That 3 appears
    // as status "3", as "03" in the automation string and as the first automation cell.
    w().dosetlive(4, QStringLiteral("live hold"), 120, 3);

    const QString zeros8(8, QLatin1Char('0'));
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::Location), QStringLiteral("Live"));
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::Name), QStringLiteral("Live Event Hold"));
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::Duration), QStringLiteral("120"));
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::DurationText), QStringLiteral("02:00.0"));
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::Status), QStringLiteral("3"));
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::InPoint), QStringLiteral("0"));
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::OutPoint), QStringLiteral("0"));
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::AutoString),
              zeros8 + "03" + QString(28, QLatin1Char('0')));
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::Mark),
              QStringLiteral("✔")); // mark and level are not the row builder's
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::Level), QStringLiteral("300"));
    EXPECT_TRUE(grid().Cell(4, PlaylistColumn::ItemId).startsWith(QStringLiteral("I01052026")));
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::RunningEnd),
              QStringLiteral("150")); // running times from the row
    EXPECT_EQ(grid().Cell(4, PlaylistColumn::RunningEndText), QStringLiteral("02:30.0"));
    EXPECT_EQ(automationCells(4), QStringLiteral("3|00|0000000000|00000000"));

    struct Case
    {
        const char *type;
        const char *column2;
    };

    // The type is compared without regard to case. "Live" and "Live Fill" give a timed event, and
    // "LIVE HOLD" gives a hold.
    const Case cases[] = {{"Live", "Live Event Timed"},
                          {"Live Fill", "Live Event Timed"},
                          {"LIVE HOLD", "Live Event Hold"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        w().dosetlive(0, QString::fromLatin1(c.type), 7503, 0);
        EXPECT_EQ(grid().Cell(0, PlaylistColumn::Name), QString::fromLatin1(c.column2));
        // 7503 s is 125 min 3 s. Minutes are not carried into hours, so the text is "125:03.0".
        EXPECT_EQ(grid().Cell(0, PlaylistColumn::DurationText), QStringLiteral("125:03.0"));
    }

    // Row -1 changes nothing, so only rows 0 and 4 hold "Live".
    w().dosetlive(-1, QStringLiteral("Live"), 10, 0); // no row: nothing
    EXPECT_EQ(column(1), QStringList({"Live", "", "", "", "Live"}));
}
