#include "console/Window1.h"
#include "core/Globals.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/PopupCell.h"
#include "schedule/RowCells.h"
#include "schedule/RowTimes.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

using namespace PlaylistColumn;

class PlaylistRowsTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        w = &Window1::get();
        grid = w->CSchedList;
    }

    void addRow(const QString &name, const QString &duration)
    {
        grid->AddRow();
        const int r = grid->ListCount() - 1;
        grid->setCell(r, Name, name);
        grid->setCell(r, Duration, duration);
        grid->setCell(r, ItemId, "I" + name);
    }

    // Every row's name, running end and running end text, and the totals, in one text.
    QString state() const
    {
        QStringList rows;
        for (int r = 0; r < grid->ListCount(); ++r) {
            rows << grid->Cell(r, Name) + "=" + grid->Cell(r, RunningEnd) + "/"
                        + grid->Cell(r, RunningEndText);
        }
        return rows.join(' ') + " | " + w->TotalSchedTime->text() + " "
               + RowTimes::decimalText(Globals::get().mytotaltrt);
    }

    Window1 *w = nullptr;
    CustomCellListbox *grid = nullptr;
};

TEST_F(PlaylistRowsTest, TextForms)
{
    EXPECT_EQ(RowTimes::secondstodistime(0), "00:00.0");
    EXPECT_EQ(RowTimes::secondstodistime(83.45), "01:23.4");
    EXPECT_EQ(RowTimes::secondstodistime(7503.4), "125:03.4");
    EXPECT_EQ(RowTimes::secondstodistime(-5), "00:00.0");
    EXPECT_EQ(RowTimes::decimalValue("12.5s"), 12.5);
    EXPECT_EQ(RowTimes::decimalValue(" -3"), -3);
    EXPECT_EQ(RowTimes::decimalValue(".5"), 0.5);
    EXPECT_EQ(RowTimes::decimalValue("abc"), 0);
    EXPECT_EQ(RowTimes::decimalValue(""), 0);
    for (double v : {0.0, 12.04, 1e6, 3725.9, 0.1 + 0.2}) {
        EXPECT_EQ(RowTimes::decimalValue(RowTimes::decimalText(v)), v) << v;
    }
}

TEST_F(PlaylistRowsTest, RunningTimes)
{
    w->additup(0);
    EXPECT_EQ(state(), " |  0");

    addRow("a", "10.5");
    addRow("b", "");
    addRow("c", "x");
    addRow("d", "7493");
    w->additup(-1);
    EXPECT_EQ(state(),
              "a=10.5/00:10.5 b=10.5/00:10.5 c=10.5/00:10.5 d=7503.5/125:03.5 | 125:03 7503.5");

    // A pass from a later row starts at the running end of the row before it.
    grid->setCell(0, Duration, "20");
    grid->setCell(3, Duration, "1");
    w->additup(3);
    EXPECT_EQ(state(), "a=10.5/00:10.5 b=10.5/00:10.5 c=10.5/00:10.5 d=11.5/00:11.5 | 00:11 11.5");
    // From beyond the last row: no row changes, the label empties, the total is the last end.
    w->additup(4);
    EXPECT_EQ(state(), "a=10.5/00:10.5 b=10.5/00:10.5 c=10.5/00:10.5 d=11.5/00:11.5 |  11.5");
}

// A long list of rows whose durations binary numbers hold only nearly (NTSC lengths, tenths) runs
// to the sum of its durations: its running ends, Show TRT and the total read it whole, not a
// hair under (a thousand rows of 1.001 s ran to 1000.9999999999 s and read 16:40).
TEST_F(PlaylistRowsTest, ALongListRunsToTheSumOfItsDurations)
{
    const struct
    {
        const char *duration;
        int rows;
        const char *end; // the last row's running end and its text, Show TRT and the total
    } cases[] = {{"1.001", 1000, "1001/16:41.0 | 16:41 1001"},
                 {"0.1", 1000, "100/01:40.0 | 01:40 100"},
                 {"3.003", 333, "999.999/16:39.9 | 16:39 999.999"},
                 {"8.008", 450, "3603.6/60:03.6 | 60:03 3603.6"}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.duration);
        grid->DeleteAllRows();
        for (int r = 0; r < c.rows; ++r) {
            addRow(QString::number(r), QString::fromLatin1(c.duration));
        }
        w->additup(0);
        EXPECT_EQ(state().section(u'=', -1), QString::fromLatin1(c.end));
    }
}

TEST_F(PlaylistRowsTest, MovesKeepTheRowAndTheCurrentItem)
{
    for (const char *n : {"a", "b", "c", "d"}) {
        addRow(n, "10");
    }
    grid->setCell(2, AutoString, "0000000012");
    grid->setCell(2, Mark, "x");
    w->additup(0);
    w->currow = 2;

    w->shiftup(2);
    EXPECT_EQ(state(), "a=10/00:10.0 c=20/00:20.0 b=30/00:30.0 d=40/00:40.0 | 00:40 40");
    EXPECT_EQ(w->currow, 1);
    EXPECT_EQ(grid->ListIndex(), 1);
    EXPECT_EQ(grid->Cell(1, AutoString), "0000000012");
    EXPECT_EQ(grid->Cell(1, Mark), "x");
    EXPECT_EQ(grid->Cell(1, ItemId), "Ic");
    // The moved row's automation cells are built anew from its string: source 12.
    const auto source =
        std::dynamic_pointer_cast<PopupCell>(grid->customCell(1, PlaylistColumn::SourceCell));
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->SelectedItem.startsWith("12-"));

    // Moving the row above the current one down past it moves the current row up.
    w->shiftdown(0);
    EXPECT_EQ(state(), "c=10/00:10.0 a=20/00:20.0 b=30/00:30.0 d=40/00:40.0 | 00:40 40");
    EXPECT_EQ(w->currow, 0);

    // At the ends and with no selection nothing moves.
    const QString before = state();
    w->shiftup(0);
    w->shiftup(-1);
    w->shiftdown(3);
    w->shiftdown(-1);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(w->currow, 0);
}

TEST_F(PlaylistRowsTest, FileLengthAndTimecode)
{
    const QString path = home() + "/clip.dv";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4500, 'x'));
    }
    EXPECT_EQ(w->getfilelength(path), "1.50");
    EXPECT_EQ(w->getfilelength(home() + "/none.dv"), "");

    Globals::get().fps = 25;
    w->videodatarate = 2;
    EXPECT_EQ(w->framestotc(2 * 1861), "01:02:11");
    w->videodatarate = 0;
    EXPECT_EQ(w->framestotc(100), "");
}
