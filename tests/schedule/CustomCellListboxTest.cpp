/*
 * Tests the playlist grid against a stub cell object that logs every mouse call it gets and
 * answers presses and sort keys as set. GridTest shows five rows under a 17-pixel heading, with
 * visible columns 40, 60, 80 and 100 pixels wide and column 2 holding 5 down to 1, and drives the
 * viewport with QTest mouse and key events. The checks cover hit testing, scrolling, column
 * widths, painting, the routing of presses, drags, releases and hovers between the grid and cell
 * objects, header sorting, drag reordering and the automation-text helpers, with owner hooks set
 * per test to record what the grid raises.
 */
#include "schedule/CustomCellListbox.h"

#include "schedule/CustomCell.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/blockcolorcell.h"
#include "tests/support/Hover.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {
// A cell object that records what the grid hands it and answers as told.
class RecordingCell : public CustomCell
{
public:
    // takesPress is what MouseDown answers, deciding whether the cell claims a press; key is the
    // value the header sort compares.
    explicit RecordingCell(bool takesPress = true, int key = 0)
        : takesPress(takesPress)
        , key(key)
    {}

    bool MouseDown(int x, int y) override
    {
        calls.append(QStringLiteral("down %1,%2").arg(x).arg(y));
        // Returning true claims the press: the grid then selects no row and sends the drag and the
        // release to this cell.
        return takesPress;
    }

    void CellPaint(QPainter &g, QSize size, int, int, bool) override
    {
        // A solid blue fill lets the pixel checks tell whether the grid let the cell paint.
        g.fillRect(QRect(QPoint(0, 0), size), QColor(0, 0, 255));
    }

    // The header sort compares this value between two rows that both hold cell objects.
    int CompareValue() override { return key; }

    bool MouseMove(int x, int y) override
    {
        calls.append(QStringLiteral("move %1,%2").arg(x).arg(y));
        return false;
    }

    bool MouseUp(int x, int y) override
    {
        calls.append(QStringLiteral("up %1,%2").arg(x).arg(y));
        return true;
    }

    bool MouseDrag(int x, int y) override
    {
        calls.append(QStringLiteral("drag %1,%2").arg(x).arg(y));
        return true;
    }

    void MouseEnter() override { calls.append(QStringLiteral("enter")); }

    void MouseExit() override { calls.append(QStringLiteral("exit")); }

    bool takesPress;
    int key;
    QStringList calls;
};

// The background of an odd row, or of any unselected row whose background nothing else paints.
const QColor kWhite(255, 255, 255);

// A grid of five rows whose first four columns are 40, 60, 80 and 100 pixels wide (the other
// sixteen have no width), shown and active.
class GridTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        grid = std::make_unique<CustomCellListbox>(nullptr, 20);
        // Four widths only; the other sixteen of the twenty columns get none.
        grid->setColumnWidths(QStringLiteral("40,60,80,100"));
        grid->resize(300, 220);
        for (int row = 0; row < 5; ++row) {
            grid->AddRow(QStringLiteral("row %1").arg(row));
            // Column 2 counts down from 5, so the rows have an order to compare.
            grid->setCell(row, 2, QString::number(5 - row));
        }
        grid->show();
        // The selection colours checked below are the active ones, so the window is activated and
        // waited for.
        grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        // Pointer moves start from outside the grid.
        ASSERT_TRUE(movePointerAway(grid.get()));
        // Row positions in the tests are computed from this height.
        rh = grid->rowHeight;
        ASSERT_GT(rh, 0);
    }

    void TearDown() override
    {
        grid.reset();
        TavroTest::TearDown();
    }

    QWidget *viewport() { return grid->viewport(); }

    // A point in a cell, dx and dy from its top-left corner, in control coordinates.
    QPoint at(int row, int column, int dx = 3, int dy = 3)
    {
        // cellRect is in viewport coordinates and also answers for rows past the last one, which
        // some presses use.
        return grid->cellRect(row, column).topLeft() + QPoint(dx, dy);
    }

    QColor pixel(int row, int column, int dx, int dy)
    {
        const QImage image = viewport()->grab().toImage();
        return image.pixelColor(at(row, column, dx, dy));
    }

    std::shared_ptr<RecordingCell> putCell(int row, int column, bool takesPress = true)
    {
        auto cell = std::make_shared<RecordingCell>(takesPress);
        grid->setCustomCell(row, column, cell);
        return cell;
    }

    QStringList rowsInColumn(int column)
    {
        QStringList texts;
        for (int row = 0; row < grid->ListCount(); ++row) {
            texts.append(grid->Cell(row, column));
        }
        return texts;
    }

    std::unique_ptr<CustomCellListbox> grid;
    int rh = 0;
};

TEST_F(GridTest, PressLocatesTheCellAndItsLocalPoint)
{
    struct Case
    {
        const char *name;
        QPoint point;
        int row;
        int column;
        int localX;
    };

    // Rows start below the 17-pixel heading, so y 19 is two pixels into row 0.
    const int heading = 17;
    // Column 0 owns its right border at x 40, so the cell there sees local x 40. x 290 lies past
    // the last column's end at 40+60+80+100 = 280 and gives column -1.
    const Case cases[] = {
        {"first cell", {5, heading + 2}, 0, 0, 5},
        {"border of columns 0 and 1 belongs to column 0", {40, heading + 2}, 0, 0, 40},
        {"third row, third column", {110, heading + 2 * rh + 4}, 2, 2, 10},
        {"right of every column", {290, heading + 2}, 0, -1, 290 - 280},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No cell is placed for column -1, leaving only the recorded row and column to check.
        auto cell = c.column >= 0 ? putCell(c.row, c.column, false) : nullptr;
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, c.point);
        EXPECT_EQ(grid->lastClickedRow, c.row);
        EXPECT_EQ(grid->lastClickedColumn, c.column);
        if (cell) {
            ASSERT_FALSE(cell->calls.isEmpty());
            EXPECT_TRUE(cell->calls.first().startsWith(QStringLiteral("down %1,").arg(c.localX)))
                << cell->calls.first().toStdString();
            // Clearing the tag removes the cell, so the next case's press does not reach it.
            grid->setCellTag(c.row, c.column, nullptr);
        }
    }
}

TEST_F(GridTest, PressBelowTheLastRowRecordsThatRowAndSelectsNothing)
{
    grid->setListIndex(1);
    // Row 6 lies below the five rows: it is still recorded as pressed, and the earlier selection
    // of row 1 is cleared.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(6, 1));
    EXPECT_EQ(grid->lastClickedRow, 6);
    EXPECT_EQ(grid->ListIndex(), -1);
}

TEST_F(GridTest, ScrollPositionShiftsTheRowsUnderThePointer)
{
    // Room for three rows lets the grid scroll down by two; the top row shown is then row 2, under
    // y 19.
    grid->resize(300, 17 + 3 * rh);
    grid->setScrollPosition(2);
    ASSERT_EQ(grid->ScrollPosition(), 2);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(5, 17 + 2));
    EXPECT_EQ(grid->lastClickedRow, 2);
    EXPECT_EQ(grid->ListIndex(), 2);
}

TEST_F(GridTest, StarColumnTakesTheWidthTheOthersLeave)
{
    // A fixed width, a zero (hidden) column, a star and a percentage. For a 300-pixel viewport,
    // column 3 would get 75 pixels and column 2 the remaining 300 − 40 − 75 = 185.
    grid->setColumnWidths(QStringLiteral("40,0,*,25%"));
    const int width = viewport()->width();
    EXPECT_EQ(grid->ColumnWidthActual(1), 0);
    EXPECT_EQ(grid->ColumnWidthActual(3), width / 4);
    EXPECT_EQ(grid->ColumnWidthActual(2), width - 40 - width / 4);
    grid->setColumnWidthActual(2, 70);
    // Setting the star column's actual width stores it as a fixed 70, while the percentage column
    // keeps its "25%".
    EXPECT_EQ(grid->ColumnWidths().section(QLatin1Char(','), 0, 3), QStringLiteral("40,0,70,25%"));
}

TEST_F(GridTest, PaintsAlternateRowsSeparatorsAndRowsBelowTheLast)
{
    grid->alternateRows = true;
    grid->displayRowSeparator = true;
    grid->displayColumnSeparator = true;
    QStringList raised;
    grid->CellBackgroundPaint = [&raised](QPainter &, QSize, int row, int column) {
        raised.append(QStringLiteral("%1,%2").arg(row).arg(column));
        return false;
    };
    // Starting with row 0, even rows take the alternate colour and odd rows white.
    EXPECT_EQ(pixel(0, 1, 10, 5), grid->alternateColor);
    EXPECT_EQ(pixel(1, 1, 10, 5), kWhite);
    // The space below the last row is painted as rows too, and the background hook is raised for
    // it (6,1).
    EXPECT_EQ(pixel(6, 1, 10, 5), grid->alternateColor) << "a row below the last";
    // The row separator is the cell's last pixel row, and the column separator is the last pixel
    // column of the 60-pixel column 1.
    EXPECT_EQ(pixel(1, 1, 10, rh - 1), grid->separatorColor);
    EXPECT_EQ(pixel(1, 1, 59, 5), grid->separatorColor);
    EXPECT_TRUE(raised.contains(QStringLiteral("6,1")));

    // ColorForCell overrides a row's background; black hands the row back to the alternate colour,
    // as row 4 shows.
    grid->ColorForCell = [](int row, int) {
        return row == 2 ? QColor(255, 0, 0) : QColor(0, 0, 0);
    };
    EXPECT_EQ(pixel(2, 1, 10, 5), QColor(255, 0, 0));
    EXPECT_EQ(pixel(4, 1, 10, 5), grid->alternateColor) << "black means the alternate colour";
}

TEST_F(GridTest, SelectionShowsTheGradientBlueWhenActiveGreyWhenDisabled)
{
    grid->alternateRows = true;
    grid->useGradientSelection = true;
    grid->setListIndex(1);
    // The selected row's first pixel row is a solid edge line, and the gradient starts below it.
    EXPECT_EQ(pixel(1, 1, 10, 0), QColor(15, 145, 224)) << "top edge line";
    // Each channel blends from top to bottom by y/rh and is truncated to an integer, so y 1 is
    // almost the top colour and rh/2 is halfway.
    auto shade = [this](QColor top, QColor bottom, int y) {
        auto channel = [&](int t, int b) {
            return static_cast<int>(b * (double(y) / rh) + t * (double(rh - y) / rh));
        };
        return QColor(channel(top.red(), bottom.red()),
                      channel(top.green(), bottom.green()),
                      channel(top.blue(), bottom.blue()));
    };
    const QColor top(80, 171, 233);
    const QColor bottom(0, 117, 215);
    EXPECT_EQ(pixel(1, 1, 10, 1), shade(top, bottom, 1));
    EXPECT_EQ(pixel(1, 1, 10, rh / 2), shade(top, bottom, rh / 2));

    // With the grid disabled, the edge line changes to 145,145,145.
    grid->setEnabled(false);
    EXPECT_EQ(pixel(1, 1, 10, 0), QColor(145, 145, 145));
    grid->setEnabled(true);

    grid->useGradientSelection = false;
    // Without the gradient, the selection takes the palette's highlight colour.
    EXPECT_EQ(pixel(1, 1, 10, 5), grid->palette().color(QPalette::Highlight));
}

TEST_F(GridTest, AlternateRowsOffLeavesTheBackgroundToTheOwner)
{
    putCell(0, 1);
    grid->displayRowSeparator = true;
    // Returning true for row 0 tells the grid the owner has painted it, so the cell object and the
    // separator there are skipped; alternate rows are off here.
    grid->CellBackgroundPaint = [](QPainter &g, QSize size, int row, int) {
        if (row == 0) {
            g.fillRect(QRect(QPoint(0, 0), size), QColor(0, 200, 0));
            return true;
        }
        return false;
    };
    EXPECT_EQ(pixel(0, 1, 10, 5), QColor(0, 200, 0)) << "no cell object painted";
    EXPECT_EQ(pixel(0, 1, 10, rh - 1), QColor(0, 200, 0)) << "no separator";
    EXPECT_EQ(pixel(1, 1, 10, 5), kWhite);
}

TEST_F(GridTest, CellObjectsPaintOnlyWithAlternateRows)
{
    putCell(1, 1);
    grid->alternateRows = true;
    // The cell object that stays hidden with alternate rows off paints its blue once they are on.
    EXPECT_EQ(pixel(1, 1, 10, 5), QColor(0, 0, 255));
}

TEST_F(GridTest, TakenPressSelectsNothingAndKeepsDragAndReleaseOnTheCell)
{
    auto cell = putCell(2, 1, true);
    int customClicks = 0;
    int cellClicks = 0;
    int changes = 0;
    grid->CustomCellClick = [&](CustomCell &clicked) {
        EXPECT_EQ(&clicked, cell.get());
        ++customClicks;
    };
    grid->CellClick = [&](int, int, int, int) {
        ++cellClicks;
        return false;
    };
    // The connection is tied to this object, so it ends when the test returns.
    const QObject whileTheTestRuns;
    QObject::connect(
        grid.get(), &CustomCellListbox::Change, &whileTheTestRuns, [&changes] { ++changes; });

    const QPoint press = at(2, 1, 5, 3);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, press);
    // The cell keeps getting coordinates relative to itself even far outside it: the press at 5,3
    // plus the move of 130,40 gives drag 135,43, and the release at 150,45 gives up 155,48.
    QTest::mouseMove(viewport(), press + QPoint(130, 40));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, press + QPoint(150, 45));

    EXPECT_EQ(cell->calls,
              (QStringList{QStringLiteral("down 5,3"),
                           QStringLiteral("drag 135,43"),
                           QStringLiteral("up 155,48")}));
    // A claimed press raises CustomCellClick once, raises no CellClick and no Change, leaves the
    // selection empty and keeps the cell, row and column as the action target.
    EXPECT_EQ(customClicks, 1);
    EXPECT_EQ(cellClicks, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(grid->ListIndex(), -1);
    EXPECT_EQ(grid->actionCell, cell) << "kept after the release";
    EXPECT_EQ(grid->actionRow, 2);
    EXPECT_EQ(grid->actionColumn, 1);
}

TEST_F(GridTest, PressNoCellTakesSelectsTheRowAndRaisesCellClick)
{
    putCell(3, 2, false);
    QStringList clicks;
    grid->CellClick = [&clicks](int row, int column, int x, int y) {
        clicks.append(QStringLiteral("%1,%2 at %3,%4").arg(row).arg(column).arg(x).arg(y));
        return false;
    };
    // This cell declines the press, so the grid selects row 3 and raises CellClick with the point
    // relative to the cell.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(3, 2, 7, 4));
    EXPECT_EQ(grid->ListIndex(), 3);
    EXPECT_EQ(clicks, QStringList{QStringLiteral("3,2 at 7,4")});
    // No cell claimed the press, so there is no action cell.
    EXPECT_EQ(grid->actionCell, nullptr);
}

TEST_F(GridTest, HoverTrackingEntersAndExitsCellsAndLeavingClearsIt)
{
    auto first = putCell(0, 1);
    auto second = putCell(1, 1);
    QStringList overs;
    // MouseOver is raised when the pointer changes cell rather than on every move, and with -1,-1
    // when the pointer leaves the grid.
    grid->MouseOver = [&overs](int row, int column) {
        overs.append(QStringLiteral("%1,%2").arg(row).arg(column));
    };
    grid->enableMouseOver = true;
    ASSERT_TRUE(hoverTo(viewport(), at(0, 1, 4, 4)));
    // A second move inside the same cell gives that cell another move call but raises no new
    // MouseOver.
    ASSERT_TRUE(hoverTo(viewport(), at(0, 1, 6, 4)));
    ASSERT_TRUE(hoverTo(viewport(), at(1, 1, 6, 5)));
    // A Leave event sent directly stands for the pointer leaving the viewport.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport(), &leave);

    EXPECT_EQ(overs,
              (QStringList{QStringLiteral("0,1"), QStringLiteral("1,1"), QStringLiteral("-1,-1")}));
    EXPECT_EQ(first->calls,
              (QStringList{QStringLiteral("enter"),
                           QStringLiteral("move 4,4"),
                           QStringLiteral("move 6,4"),
                           QStringLiteral("exit")}));
    EXPECT_EQ(second->calls, (QStringList{QStringLiteral("enter"), QStringLiteral("move 6,5")}))
        << "leaving the grid sends the cell no exit";
    // After the leave, the tracked row and column are back to -1.
    EXPECT_EQ(grid->overRow(), -1);
    EXPECT_EQ(grid->overColumn(), -1);
}

TEST_F(GridTest, WithoutHoverTrackingMovesPassOnInControlCoordinates)
{
    auto cell = putCell(0, 1);
    QStringList moves;
    QStringList overs;
    // With hover tracking off, moves reach the owner in viewport coordinates and no cell object
    // hears of them; leaving still raises MouseOver with -1,-1.
    grid->MouseMove = [&moves](int x, int y) {
        moves.append(QStringLiteral("%1,%2").arg(x).arg(y));
    };
    grid->MouseOver = [&overs](int row, int column) {
        overs.append(QStringLiteral("%1,%2").arg(row).arg(column));
    };
    ASSERT_TRUE(hoverTo(viewport(), QPoint(50, 30)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport(), &leave);
    EXPECT_EQ(moves, QStringList{QStringLiteral("50,30")});
    EXPECT_EQ(overs, QStringList{QStringLiteral("-1,-1")});
    EXPECT_TRUE(cell->calls.isEmpty());
}

TEST_F(GridTest, HeaderPressSortsByCellObjectsThenByText)
{
    // The sort keys disagree with the row order, and each row's text equals its key, so column 3
    // shows the result.
    const int keys[] = {30, 10, 50, 20, 40};
    for (int row = 0; row < 5; ++row) {
        grid->setCustomCell(row, 3, std::make_shared<RecordingCell>(true, keys[row]));
        grid->setCell(row, 3, QString::number(keys[row]));
    }
    grid->setListIndex(0);
    // x 250 in the heading lies over column 3, which spans 180 to 280.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(250, 5));
    EXPECT_EQ(rowsInColumn(3),
              (QStringList{QStringLiteral("10"),
                           QStringLiteral("20"),
                           QStringLiteral("30"),
                           QStringLiteral("40"),
                           QStringLiteral("50")}));
    // The selected row, row 0 with key 30, is followed to its new position.
    EXPECT_EQ(grid->Cell(grid->ListIndex(), 0), QStringLiteral("row 0")) << "selection follows";

    // Only one of two rows holds a cell object: the texts decide.
    grid->setCellTag(0, 3, nullptr);
    // With row 0's cell removed, a comparison involving it falls back to the texts. The second
    // press sorts descending, so "99" comes first.
    grid->setCell(0, 3, QStringLiteral("99"));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(250, 5));
    EXPECT_EQ(grid->Cell(0, 3), QStringLiteral("99")) << "descending on the second press";
}

TEST_F(GridTest, HandledHeaderPressLeavesTheOrder)
{
    // A HeaderPressed that returns true marks the press as handled, and the grid leaves the order
    // as it was; x 110 is over column 2.
    grid->HeaderPressed = [](int) { return true; };
    const QStringList before = rowsInColumn(2);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(110, 5));
    EXPECT_EQ(rowsInColumn(2), before);
}

// Scrolled by two rows, the heading lies over row 1: a press there is the heading's alone.
TEST_F(GridTest, AHeadingPressNeverReachesTheRowScrolledUnderIt)
{
    grid->resize(300, 17 + 3 * rh);
    grid->setScrollPosition(2);
    ASSERT_EQ(grid->ScrollPosition(), 2);
    // Row 3 is pressed first, so the checks can show that the heading presses leave both the
    // selection and the last pressed row at 3.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(3, 1));
    ASSERT_EQ(grid->lastClickedRow, 3);
    // A cell on row 1, column 3, lying right under the point where the heading is pressed.
    auto hidden = putCell(1, 3);
    QList<int> headings;
    grid->HeaderPressed = [&headings](int column) {
        headings.append(column);
        return true;
    };
    int clicks = 0;
    grid->CellClick = [&clicks](int, int, int, int) {
        ++clicks;
        return false;
    };
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(200, 5));
    // The double click adds more heading presses; each one reported must be for column 3, and none
    // may reach the row.
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_TRUE(hidden->calls.isEmpty()) << hidden->calls.join(' ').toStdString();
    ASSERT_GE(headings.size(), 2);
    EXPECT_EQ(headings.count(3), headings.size());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(grid->lastClickedRow, 3);
    EXPECT_EQ(grid->ListIndex(), 3);
}

TEST_F(GridTest, SetautostringOverwritesFromAPosition)
{
    struct Case
    {
        const char *name;
        QString start;
        int pos;
        QString value;
        QString expected;
    };

    const QString zeros(38, QLatin1Char('0'));
    // Positions are one-based: 14 overwrites index 13, and 9 puts "12" at indexes 8 and 9. Past
    // the end the text grows only by what is written: "0000" with "111" at 3 becomes "00111", "00"
    // with "1" at 5 just appends to give "001", and an empty text takes the value alone.
    const Case cases[] = {
        {"one position", zeros, 14, QStringLiteral("1"), zeros.left(13) + "1" + zeros.left(24)},
        {"two digits", zeros, 9, QStringLiteral("12"), zeros.left(8) + "12" + zeros.left(28)},
        {"past the end lengthens",
         QStringLiteral("0000"),
         3,
         QStringLiteral("111"),
         QStringLiteral("00111")},
        {"beyond the end appends",
         QStringLiteral("00"),
         5,
         QStringLiteral("1"),
         QStringLiteral("001")},
        {"empty text", QString(), 9, QStringLiteral("03"), QStringLiteral("03")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The automation text goes into row 1, column 13.
        grid->setCell(1, 13, c.start);
        grid->setautostring(c.pos, c.value, 1);
        EXPECT_EQ(grid->Cell(1, PlaylistColumn::AutoString), c.expected);
    }
}

TEST_F(GridTest, RowMinusOneIsTheRowLastPressed)
{
    // A twenty-column grid with a single visible 100-pixel column, so the click lands in column 0
    // of row 2.
    auto grid20 = std::make_unique<CustomCellListbox>(nullptr, 20);
    grid20->setColumnWidths(QStringLiteral("100"));
    grid20->resize(200, 150);
    const QString zeros(38, QLatin1Char('0'));
    for (int row = 0; row < 3; ++row) {
        grid20->AddRow();
        grid20->setCell(row, 13, zeros);
    }
    grid20->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid20.get()));
    QTest::mouseClick(grid20->viewport(), Qt::LeftButton, {}, grid20->cellRect(2, 0).center());
    // Row -1 means the row last pressed, here 2; row 1 is checked to be untouched.
    grid20->setautostring(14, QStringLiteral("1"), -1);
    EXPECT_EQ(grid20->Cell(2, PlaylistColumn::AutoString), zeros.left(13) + "1" + zeros.left(24));
    EXPECT_EQ(grid20->Cell(1, PlaylistColumn::AutoString), zeros);
}

TEST_F(GridTest, ShortRowsTakeNoAutomationWritesAndStillPaint)
{
    // Four columns leave no automation column at all.
    CustomCellListbox shortGrid(nullptr, 4);
    shortGrid.setColumnWidths(QStringLiteral("40,60,80,100"));
    shortGrid.resize(300, 120);
    shortGrid.AddRow(QStringLiteral("a"));
    shortGrid.AddRow(QStringLiteral("b"));
    shortGrid.alternateRows = true;
    shortGrid.displayRowSeparator = true;
    // The pressed row is set directly, without a click.
    shortGrid.lastClickedRow = 1;
    shortGrid.setautostring(14, QStringLiteral("1"), -1);
    // Neither helper has any effect on a row too short for the automation text: no text appears,
    // no keyer cell is created, and painting goes on as normal.
    shortGrid.checkneedlogokey();
    EXPECT_EQ(shortGrid.Cell(1, PlaylistColumn::AutoString), QString());
    EXPECT_EQ(shortGrid.customCell(1, PlaylistColumn::KeyerCell), nullptr);
    const QImage image = shortGrid.viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(shortGrid.cellRect(0, 1).center()), shortGrid.alternateColor);
}

TEST_F(GridTest, LogoKeyFollowsTheLogosAndRebuildsTheKeyerCell)
{
    auto grid20 = std::make_unique<CustomCellListbox>(nullptr, 20);
    grid20->AddRow();
    grid20->lastClickedRow = 0;
    // The starting keyer cell, which checkneedlogokey has to replace with a new one.
    const auto old = std::make_shared<blockcolorcell>(QStringLiteral("11"), 13);
    grid20->setCustomCell(0, 16, old);

    struct Case
    {
        QString logos;
        QChar key;
    };

    const Case cases[] = {{QStringLiteral("0000000000"), '0'},
                          {QStringLiteral("0010000000"), '1'},
                          {QStringLiteral("0000000001"), '1'}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.logos.toStdString());
        // Index 12 holds 1, and index 13 holds the opposite of the expected key so that a change
        // shows. Then come ten logo flags at 14 to 23 and fourteen zeros, 38 in all; any logo that
        // is on gives key 1.
        const QString before = QStringLiteral("000000000000") + "1" + (c.key == '1' ? "0" : "1")
                               + c.logos + QString(14, QLatin1Char('0'));
        grid20->setCell(0, 13, before);
        grid20->checkneedlogokey();
        const QString after = grid20->Cell(0, PlaylistColumn::AutoString);
        EXPECT_EQ(after.size(), 38);
        EXPECT_EQ(after[13], c.key);
        // Only index 13 may change.
        EXPECT_EQ(after.left(13), before.left(13));
        EXPECT_EQ(after.mid(14), before.mid(14));
        auto keyer = std::dynamic_pointer_cast<blockcolorcell>(
            grid20->customCell(0, PlaylistColumn::KeyerCell));
        ASSERT_NE(keyer, nullptr);
        EXPECT_NE(keyer, old);
        // The new keyer cell is built from indexes 12 and 13, at position 13.
        EXPECT_EQ(keyer->rating, QStringLiteral("1") + c.key);
        EXPECT_EQ(keyer->mybitoffset, 13);
    }
}

TEST_F(GridTest, DragReorderRaisesItsEventsInOrderAndMovesTheRow)
{
    grid->EnableDragReorder = true;
    QStringList events;
    grid->DragRow = [&events](int row) {
        events.append(QStringLiteral("DragRow %1").arg(row));
        return true;
    };
    // DragReorderRows is raised before the move, while row 3 still holds "row 3", and DropObject
    // after it, when that row is at 1.
    grid->DragReorderRows = [&](int newPosition, int) {
        events.append(QStringLiteral("DragReorderRows %1, row 3 is %2")
                          .arg(newPosition)
                          .arg(grid->Cell(3, 0)));
        return false;
    };
    grid->DropObject = [&](int) {
        events.append(QStringLiteral("DropObject, row 1 is %1").arg(grid->Cell(1, 0)));
    };
    QTest::mousePress(viewport(), Qt::LeftButton, {}, at(3, 2, 10, rh / 2));
    QTest::mouseMove(viewport(), at(2, 2, 10, rh / 2));
    // Releasing two pixels into row 1 makes 1 the new position.
    QTest::mouseMove(viewport(), at(1, 2, 10, 2));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(1, 2, 10, 2));

    EXPECT_EQ(events,
              (QStringList{QStringLiteral("DragRow 3"),
                           QStringLiteral("DragReorderRows 1, row 3 is row 3"),
                           QStringLiteral("DropObject, row 1 is row 3")}));
    EXPECT_EQ(rowsInColumn(0),
              (QStringList{QStringLiteral("row 0"),
                           QStringLiteral("row 3"),
                           QStringLiteral("row 1"),
                           QStringLiteral("row 2"),
                           QStringLiteral("row 4")}));
    EXPECT_EQ(grid->ListIndex(), 1) << "the dragged row stays selected";
}

TEST_F(GridTest, DragDownCountsThePositionBeforeTheMove)
{
    grid->EnableDragReorder = true;
    int reported = -1;
    grid->DragReorderRows = [&reported](int newPosition, int) {
        reported = newPosition;
        return false;
    };
    // Dragging down from row 0 to the top of row 3 reports 3, counted before row 0 is taken out,
    // and the row ends up at index 2.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, at(0, 2, 10, rh / 2));
    QTest::mouseMove(viewport(), at(2, 2, 10, rh / 2));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(3, 2, 10, 2));
    EXPECT_EQ(reported, 3);
    EXPECT_EQ(grid->Cell(2, 0), QStringLiteral("row 0"));
}

TEST_F(GridTest, RefusedDragMovesNothing)
{
    grid->EnableDragReorder = true;
    bool reordered = false;
    // DragRow answering false refuses the drag, so no reorder hook runs.
    grid->DragRow = [](int) { return false; };
    grid->DragReorderRows = [&reordered](int, int) { return reordered = true; };
    const QStringList before = rowsInColumn(0);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, at(3, 2, 10, 5));
    QTest::mouseMove(viewport(), at(0, 2, 10, 5));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(0, 2, 10, 2));
    EXPECT_FALSE(reordered);
    EXPECT_EQ(rowsInColumn(0), before);
}

TEST_F(GridTest, ADragReleasedOutsideTheGridChangesNothing)
{
    grid->EnableDragReorder = true;
    QStringList events;
    grid->DragReorderRows = [&events](int newPosition, int) {
        events.append(QStringLiteral("DragReorderRows %1").arg(newPosition));
        return false;
    };
    grid->DropObject = [&events](int) { events.append(QStringLiteral("DropObject")); };
    const QStringList before = rowsInColumn(0);
    const QSize size = viewport()->size();

    const struct
    {
        const char *name;
        QPoint release;
    } cases[] = {{"above", {50, -20}},
                 {"below", {50, size.height() + 20}},
                 {"to the left", {-20, 17 + rh}},
                 {"to the right", {size.width() + 20, 17 + rh}}};

    // Each case first moves inside the grid, then leaves across one edge and releases there.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, at(3, 2, 10, rh / 2));
        QTest::mouseMove(viewport(), at(1, 2, 10, 2));
        QTest::mouseMove(viewport(), c.release);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, c.release);
        EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
        EXPECT_EQ(rowsInColumn(0), before);
    }
    // The drag is over: the next press and release inside the grid only select.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(1, 2));
    EXPECT_TRUE(events.isEmpty());
    // The click only changed the selection to row 1; no drag event was raised.
    EXPECT_EQ(grid->ListIndex(), 1);
}

TEST_F(GridTest, KeysReachTheOwnerAndArrowsMoveTheSelection)
{
    QStringList keys;
    grid->KeyDown = [&keys](const QString &key) {
        keys.append(key);
        return false;
    };
    grid->setListIndex(2);
    // Delete and Backspace both reach KeyDown as character 8.
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    QTest::keyClick(grid.get(), Qt::Key_Backspace);
    // With KeyDown answering false, Down still moves the selection from 2 to 3.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(keys.mid(0, 2), (QStringList{QString(QChar(8)), QString(QChar(8))}));
    EXPECT_EQ(grid->ListIndex(), 3);
    int doubleClicks = 0;
    grid->DoubleClick = [&doubleClicks] { ++doubleClicks; };
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, at(1, 2));
    EXPECT_EQ(doubleClicks, 1);
}
} // namespace
