/*
 * Tests the sortable grid as the clip browser uses it: each test starts from a shown three-column
 * grid of five file rows whose names and sizes are out of order, and drives sorts both by direct
 * calls and by real mouse clicks on the header, the corner button and the rows. The helpers read
 * columns and selected names top to bottom with 1-based columns and rows, while Qt's header, model
 * and selection calls take 0-based sections and indexes. Expected orders are traced from the
 * fixture's rows; sorted by name, they run Alpha, bravo, charlie, delta, echo.
 */
#include "console/CGridSort.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

namespace {
// The clip browser's file list: Name, Date and Size, shown and opened.
class CGridSortTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        grid.setCols(3);
        grid.setHorizontalHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Date"), QStringLiteral("Size")});
        // Names mix capitals and lower case, so the expected order shows a sort that ignores case:
        // Alpha comes first.
        const QStringList names = {QStringLiteral("delta.dv"),
                                   QStringLiteral("Alpha.dv"),
                                   QStringLiteral("charlie.dv"),
                                   QStringLiteral("bravo.dv"),
                                   QStringLiteral("echo.dv")};
        // Sizes whose text order and numeric order differ, so the tests can tell a text sort from
        // a numeric one.
        const QStringList sizes = {QStringLiteral("9k"),
                                   QStringLiteral("100k"),
                                   QStringLiteral("25k"),
                                   QStringLiteral("1,200k"),
                                   QStringLiteral("3k")};
        // Rows are set before the cells are filled; cells are addressed as column, row, both from
        // 1.
        grid.setRows(names.size());
        for (int row = 1; row <= names.size(); ++row) {
            grid.setCellText(1, row, names[row - 1]);
            grid.setCellText(2, row, QStringLiteral("row %1").arg(row));
            grid.setCellText(3, row, sizes[row - 1]);
        }
        // The grid is shown and exposed so the header and viewport have geometry for the mouse
        // clicks below.
        grid.resize(420, 200);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    QStringList column(int x)
    {
        QStringList texts;
        for (int row = 1; row <= grid.Rows(); ++row) {
            texts.append(grid.CellText(x, row));
        }
        return texts;
    }

    void clickHeader(int x)
    {
        QHeaderView *header = grid.horizontalHeader();
        // Middle of the 0-based section x - 1 in viewport coordinates; y = 5 lies inside the
        // header's height.
        const int middle = header->sectionViewportPosition(x - 1) + header->sectionSize(x - 1) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(middle, 5));
    }

    void clickCorner()
    {
        // Takes the first button child of the grid; the tests rely on it being the corner button.
        auto *corner = grid.findChild<QAbstractButton *>();
        ASSERT_NE(corner, nullptr);
        QTest::mouseClick(corner, Qt::LeftButton);
    }

    void clickRow(int y, Qt::KeyboardModifiers modifiers = {})
    {
        // Clicks the first column of row y, so a row-selecting grid selects the whole row.
        const QRect cell = grid.visualRect(grid.model()->index(y - 1, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    QStringList selectedNames()
    {
        QStringList names;
        for (int row = 1; row <= grid.Rows(); ++row) {
            if (grid.selectionModel()->isRowSelected(row - 1)) {
                names.append(grid.CellText(1, row));
            }
        }
        return names;
    }

    CGridSort grid;
};

const QStringList kAscending = {QStringLiteral("Alpha.dv"),
                                QStringLiteral("bravo.dv"),
                                QStringLiteral("charlie.dv"),
                                QStringLiteral("delta.dv"),
                                QStringLiteral("echo.dv")};

// Takes its list by value, so the caller's list is left as it was.
QStringList reversed(QStringList texts)
{
    std::reverse(texts.begin(), texts.end());
    return texts;
}

TEST_F(CGridSortTest, OpeningSwitchesClickHandlingOn)
{
    EXPECT_TRUE(grid.HandleColumnHeaderClicks);
    EXPECT_TRUE(grid.HandleCornerButtonClicks);
    // The sort column starts at 1, the first column.
    EXPECT_EQ(grid.m_iColumn, 1);
}

TEST_F(CGridSortTest, SortMovesWholeRowsInDictionaryOrder)
{
    grid.Sort(1);
    EXPECT_EQ(column(1), kAscending);
    EXPECT_EQ(column(3),
              (QStringList{QStringLiteral("100k"),
                           QStringLiteral("1,200k"),
                           QStringLiteral("25k"),
                           QStringLiteral("9k"),
                           QStringLiteral("3k")}));
    // The grid's indicator column counts from 1, the header's section from 0.
    EXPECT_EQ(grid.SortIndicatorColumn(), 1);
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), 0);
    EXPECT_FALSE(grid.LockDrawing());
}

TEST_F(CGridSortTest, HeaderClicksSortThenReverseAndANewColumnKeepsTheDirection)
{
    clickHeader(1);
    EXPECT_EQ(column(1), kAscending);
    // A second click on the same column reverses it.
    clickHeader(1);
    EXPECT_EQ(column(1), reversed(kAscending));
    EXPECT_TRUE(grid.SortedBackwardsFlag());
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A new column keeps the descending direction of the last sort.
    clickHeader(3);
    EXPECT_EQ(column(3),
              (QStringList{QStringLiteral("9k"),
                           QStringLiteral("3k"),
                           QStringLiteral("25k"),
                           QStringLiteral("100k"),
                           QStringLiteral("1,200k")}))
        << "sizes compare as text, descending";
    EXPECT_EQ(grid.SortIndicatorColumn(), 3);
}

TEST_F(CGridSortTest, CornerButtonReversesTheLastSortKeepingItsKind)
{
    // In a numeric sort, only the number at the start of each text counts, so "1,200k" reads as 1
    // and sorts first.
    grid.NumericSort(3);
    EXPECT_EQ(column(3),
              (QStringList{QStringLiteral("1,200k"),
                           QStringLiteral("3k"),
                           QStringLiteral("9k"),
                           QStringLiteral("25k"),
                           QStringLiteral("100k")}))
        << "the number at the start of each text";
    // The corner repeats the last sort reversed and keeps it numeric.
    clickCorner();
    EXPECT_EQ(column(3),
              (QStringList{QStringLiteral("100k"),
                           QStringLiteral("25k"),
                           QStringLiteral("9k"),
                           QStringLiteral("3k"),
                           QStringLiteral("1,200k")}));
    EXPECT_TRUE(grid.m_bLastWasNumeric);
    EXPECT_EQ(grid.SortIndicatorColumn(), 3);
}

TEST_F(CGridSortTest, OwnerThatHandlesAClickStopsTheSort)
{
    // Handlers that answer true consume each click before the grid sorts.
    grid.ColumnHeaderMouseClick = [](int) { return true; };
    grid.CornerBtnClick = [] { return true; };
    const QStringList before = column(1);
    clickHeader(1);
    clickCorner();
    EXPECT_EQ(column(1), before);
    EXPECT_FALSE(grid.SortedBackwardsFlag());
}

TEST_F(CGridSortTest, ColumnsOutsideTheGridAndEmptyRangesChangeNothing)
{
    const QStringList before = column(1);
    // Columns 0, 4 and -1 lie outside 1 to 3; none may sort or set the indicator.
    for (const int x : {0, 4, -1}) {
        grid.Sort(x);
        grid.NumericSort(x);
    }
    EXPECT_EQ(column(1), before);
    EXPECT_EQ(grid.SortIndicatorColumn(), 0);
    grid.Sort(1, 3, 3);
    EXPECT_EQ(column(1), before) << "a one-row range";
    // Sorts only rows 2 to 4 by name: Alpha, charlie, bravo become Alpha, bravo, charlie, while
    // delta and echo stay in rows 1 and 5.
    grid.Sort(1, 2, 4);
    EXPECT_EQ(column(1),
              (QStringList{QStringLiteral("delta.dv"),
                           QStringLiteral("Alpha.dv"),
                           QStringLiteral("bravo.dv"),
                           QStringLiteral("charlie.dv"),
                           QStringLiteral("echo.dv")}));
}

TEST_F(CGridSortTest, AnEmptyGridSortsToNothingAtOnce)
{
    // With no rows, every sort path must return at once.
    grid.setRows(0);
    grid.Sort(1);
    clickHeader(2);
    clickCorner();
    EXPECT_EQ(grid.Rows(), 0);
    EXPECT_EQ(grid.SortIndicatorColumn(), 0);
}

TEST_F(CGridSortTest, EqualTextsStayTogether)
{
    // Leaves charlie, delta and three echoes that differ only in case; the test checks only that
    // the echoes end up together, not their order among themselves.
    grid.setCellText(1, 2, QStringLiteral("echo.dv"));
    grid.setCellText(1, 4, QStringLiteral("ECHO.dv"));
    grid.Sort(1);
    const QStringList sorted = column(1);
    EXPECT_EQ(sorted.mid(0, 2),
              (QStringList{QStringLiteral("charlie.dv"), QStringLiteral("delta.dv")}));
    EXPECT_EQ(sorted.mid(2).join(QLatin1Char(' ')).toLower(),
              QStringLiteral("echo.dv echo.dv echo.dv"));
}

// The owner reads its chosen file from the selection: a sort moves the selection with its rows
// and says so once, so the highlighted file is always the chosen one. Each sort here moves one
// of the two selected rows at least.
TEST_F(CGridSortTest, TheSelectionStaysOnItsRowsThroughASort)
{
    // With whole-row selection, selectedNames reads each selected row's name.
    grid.setSelectionBehavior(QAbstractItemView::SelectRows); // as the clip browser has it
    clickRow(2);                                              // Alpha.dv
    clickRow(5, Qt::ControlModifier);                         // echo.dv
    ASSERT_EQ(selectedNames(),
              (QStringList{QStringLiteral("Alpha.dv"), QStringLiteral("echo.dv")}));
    QSignalSpy changes(&grid, &QTableWidget::itemSelectionChanged);

    const struct
    {
        const char *name;
        std::function<void()> sort;
    } steps[] = {{"by name", [this] { clickHeader(1); }},
                 {"by name reversed", [this] { clickHeader(1); }},
                 {"by size", [this] { clickHeader(3); }},
                 {"corner", [this] { clickCorner(); }},
                 {"by code", [this] { grid.Sort(2); }}};

    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // The order before the step; the assert below makes sure each step really moves rows.
        const QStringList order = column(1);
        changes.clear();
        step.sort();
        ASSERT_NE(column(1), order);
        QStringList selected = selectedNames();
        // Sorted because the selected rows may come in either order after a sort.
        selected.sort();
        EXPECT_EQ(selected, (QStringList{QStringLiteral("Alpha.dv"), QStringLiteral("echo.dv")}));
        // One selection signal per sort, however many selected rows moved.
        EXPECT_EQ(changes.count(), 1);
        // echo.dv was clicked last, so it stays the current row.
        EXPECT_EQ(grid.CellText(1, grid.currentRow() + 1), QStringLiteral("echo.dv"))
            << "the current row goes along";
    }

    // A sort that leaves the selected rows where they were raises nothing.
    changes.clear();
    // The last step already sorted by column 2, so this sort leaves every row in place and no
    // signal follows.
    grid.Sort(2);
    EXPECT_EQ(changes.count(), 0);
}
} // namespace
