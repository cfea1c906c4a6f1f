#include "console/Window1.h"
#include "core/Globals.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "sync/Automation.h"
#include "tests/support/TestEnvironment.h"

using namespace PlaylistColumn;

// Choosing the next row and the loads that need no movie.
class NextItemTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        Globals::get().mybasepath = "/clips";
        w = &Window1::get();
        w->currow = -1;
    }

    void addRow(const QString &location, const QString &name, const QString &duration = "10")
    {
        CustomCellListbox &grid = *w->CSchedList;
        grid.AddRow();
        const int r = grid.ListCount() - 1;
        grid.setCell(r, Location, location);
        grid.setCell(r, Name, name);
        grid.setCell(r, Duration, duration);
        grid.setCell(r, ItemId, QStringLiteral("I%1").arg(r));
    }

    QString marks() const
    {
        QString out;
        for (int r = 0; r < w->CSchedList->ListCount(); ++r) {
            const QString m = w->CSchedList->Cell(r, Mark);
            out += m.isEmpty() ? QStringLiteral(".") : m;
        }
        return out;
    }

    // The next-item fields in one text.
    QString next() const
    {
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(w->currow)
            .arg(w->nextfile, w->nextfilename, w->curid, Globals::get().nextthingtype);
    }

    Window1 *w = nullptr;
};

// The rows left are marked when their items leave the air, at the item changes (PlayoutTest), not
// as the next item is chosen seconds before.
TEST_F(NextItemTest, WalksTheListOnceWithoutMarkingIt)
{
    addRow("Commercials", "a.dv");
    addRow("/media/news/x.dv", "b.dv");
    addRow("Live Hold", "Live Event Hold", "0");
    addRow("Schedule", "sub");
    addRow("live", "Live Event Timed", "30");

    w->getnextfile();
    EXPECT_EQ(next(), "0|/clips/Commercials/a.dv|a.dv|I0|Clip");
    EXPECT_EQ(marks(), ".....");
    w->getnextfile();
    EXPECT_EQ(next(), "1|/media/news/x.dv|b.dv|I1|Clip");
    EXPECT_EQ(w->curiddis->text(), "I1");
    w->getnextfile();
    EXPECT_EQ(next(), "2|Live|b.dv|I2|Live");
    w->getnextfile();
    EXPECT_EQ(next(), "3|/clips/I know this will fail|sub|I3|Clip");
    w->getnextfile();
    EXPECT_EQ(next(), "4|Live|sub|I4|Live");
    EXPECT_EQ(marks(), ".....");
    // The end: nothing is next, the kind stays.
    w->getnextfile();
    EXPECT_EQ(next(), "4||sub||Live");
    EXPECT_EQ(marks(), ".....");
}

TEST_F(NextItemTest, FindsTheCurrentRowAgainByItsId)
{
    for (const char *n : {"a.dv", "b.dv", "c.dv"}) {
        addRow("Promos", n);
    }
    w->getnextfile();
    w->getnextfile();
    EXPECT_EQ(w->currow, 1);
    // A row inserted above the current one: the next row is still the one after it.
    w->CSchedList->InsertRow(0);
    w->getnextfile();
    EXPECT_EQ(next(), "3|/clips/Promos/c.dv|c.dv|I2|Clip");
    // The id no longer in the list: the index stands and the row after it is chosen.
    w->curid = "gone";
    w->currow = 0;
    w->getnextfile();
    EXPECT_EQ(w->currow, 1);
}

TEST_F(NextItemTest, EmptyListHasNoNextItem)
{
    w->nextfile = "old";
    w->getnextfile();
    EXPECT_EQ(next(), "-1||||");
}

TEST_F(NextItemTest, LoadsThatNeedNoMovie)
{
    Globals &g = Globals::get();
    Automation::get().curprogram = 0;
    std::vector<Window1::LoadResult> results;
    auto record = [&](Window1::LoadResult r) { results.push_back(r); };

    // A hold appends nothing, asks for a pause at the end, and never becomes an item that goes
    // on air (nor the record pending for the one on air).
    g.log_lname = "A";
    w->loadfile("LIVE", "Live", 0, 0, true, 0, record);
    EXPECT_EQ(g.nextmoviename, "Live Source Hold 1");
    EXPECT_TRUE(g.pauseatend);
    EXPECT_EQ(g.log_lname, "A");
    EXPECT_EQ(g.log_cdur, 0);
    w->loadfile("LIVE", "Live", 0, 0, true, -4, record);
    EXPECT_TRUE(g.programitems.empty());

    // A timed event without the live filler fails without appending.
    w->loadfile("LIVE", "Live", 0, 0, true, 30, record);
    // A missing clip fails at once, and says so.
    w->loadfile("/clips/Promos/none.dv", "none.dv", 0, 0, false, 0, record);
    EXPECT_FALSE(w->loadinflight());
    EXPECT_EQ(results,
              (std::vector<Window1::LoadResult>{Window1::LoadResult::NotLoaded,
                                                Window1::LoadResult::NotLoaded,
                                                Window1::LoadResult::NotLoaded,
                                                Window1::LoadResult::NotLoaded}));
    EXPECT_EQ(console.filter("none.dv").size(), 1);
    EXPECT_EQ(reportedErrors(),
              (QStringList{"Error: LoadFile LIVE", "Error: LoadFile /clips/Promos/none.dv"}));
    EXPECT_EQ(w->failedloads, 4);
}
