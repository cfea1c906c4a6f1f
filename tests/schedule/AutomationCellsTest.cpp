/*
 * Exercises a playlist row's automation cells through mouse clicks on a shown grid: a source
 * pop-up, a two-block keyer, a ten-logo strip and an eight-block GPI strip. Each row keeps a
 * 38-character automation text in column 13. addRow hands each cell its slice of that text plus a
 * one-based position, and a click on a cell writes the new digits back into the row text at that
 * position, so the tests check both the cell's own fields and the text. Pixel grabs of the
 * viewport check painting, and the modal queue answers the source cell's pop-up menu.
 */
#include "schedule/ButtonsOptCell.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/PopupCell.h"
#include "schedule/blockcolorcell.h"
#include "sync/Automation.h"
#include "tests/support/Hover.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDialog>
#include <QListWidget>
#include <QTest>

namespace {
// The full-length automation text with every position 0, the state a freshly built row starts
// from.
const QString kZeros(38, QLatin1Char('0'));

// A playlist grid whose automation columns show (source 100, keyer 35, logos 290, GPIs 110
// pixels), with the standard switcher labels; rows are built as the schedule reader builds them.
class AutomationCellsTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        // Thirteen labels, Server at index 0 and Input #1 to #12 after it, which is the option
        // count the source cell is checked for.
        QStringList labels{QStringLiteral("Server")};
        for (int i = 1; i <= 12; ++i) {
            labels.append(QStringLiteral("Input #") + QString::number(i));
        }
        Automation::get().switchlabels = labels;
        grid = std::make_unique<CustomCellListbox>(nullptr, 20);
        // Only columns 0, 2 and 15 to 18 get a width, so the automation cells sit at fixed x
        // positions that the click offsets below depend on.
        grid->setColumnWidths(QStringLiteral("25,0,100,0,0,0,0,0,0,0,0,0,0,0,0,100,35,290,110,0"));
        // Cell objects paint when alternate rows are on, the setting the grid tests pair with
        // them, so the pixel checks need it.
        grid->alternateRows = true;
        grid->resize(700, 200);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    void TearDown() override
    {
        grid.reset();
        TavroTest::TearDown();
    }

    int addRow(const QString &automation)
    {
        const int row = grid->ListCount();
        grid->AddRow(QStringLiteral("clip %1").arg(row));
        grid->setCell(row, 13, automation);
        // Short texts are padded with zeros to 38 so that every slice below exists; longer ones
        // are not cut, so the odd cases keep their full length.
        const QString a = automation.leftJustified(38, QLatin1Char('0'));
        // The digits at indexes 8 and 9 are the source number. toInt gives 0 for "ab", which shows
        // as 0-Server, while -1 and 13 fall outside the labels and show nothing.
        grid->setCustomCell(row, 15, std::make_shared<PopupCell>(a.mid(8, 2).toInt()));
        // Each cell's position is one past its slice's start index: the keyer slice starts at
        // index 12 and writes from position 13, logos from 14 and 15, GPIs from 26 and 27.
        grid->setCustomCell(row, 16, std::make_shared<blockcolorcell>(a.mid(12, 2), 13));
        grid->setCustomCell(row, 17, std::make_shared<ButtonsOptCell>(a.mid(14, 10), 15));
        grid->setCustomCell(row, 18, std::make_shared<blockcolorcell>(a.mid(26, 8), 27));
        return row;
    }

    void click(int row, int column, int x)
    {
        const QRect cell = grid->cellRect(row, column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(x, 4));
    }

    PopupCell &source(int row) { return cellAt<PopupCell>(row, 15); }

    blockcolorcell &keyer(int row) { return cellAt<blockcolorcell>(row, 16); }

    ButtonsOptCell &logos(int row) { return cellAt<ButtonsOptCell>(row, 17); }

    blockcolorcell &gpis(int row) { return cellAt<blockcolorcell>(row, 18); }

    template <typename T> T &cellAt(int row, int column)
    {
        // The cast yields null when the column holds another cell class, and the EXPECT reports
        // it.
        auto cell = std::dynamic_pointer_cast<T>(grid->customCell(row, column));
        EXPECT_NE(cell, nullptr);
        return *cell;
    }

    // Picks an entry of the source cell's pop-up menu by its text, as the operator would.
    void chooseSource(const QString &entry)
    {
        // The handler runs on the next intercepted modal: it selects the entry with exactly this
        // text and accepts, or rejects when the menu has no such entry.
        dialogs.modals.push_back([entry](QDialog &menu) {
            auto *list = menu.findChild<QListWidget *>();
            const auto found = list->findItems(entry, Qt::MatchExactly);
            if (found.isEmpty()) {
                return int(QDialog::Rejected);
            }
            list->setCurrentItem(found.first());
            return int(QDialog::Accepted);
        });
    }

    QColor pixel(int row, int column, int x, int y)
    {
        const QRect cell = grid->cellRect(row, column);
        // The whole viewport is grabbed, and one pixel is read at cell-relative coordinates.
        return grid->viewport()->grab().toImage().pixelColor(cell.topLeft() + QPoint(x, y));
    }

    std::unique_ptr<CustomCellListbox> grid;
};

TEST_F(AutomationCellsTest, SourceCellShowsItsLabelOrNothing)
{
    const struct
    {
        QString automation;
        QString shown;
    } cases[] = {
        {kZeros, QStringLiteral("0-Server")},
        {QStringLiteral("0000000003"), QStringLiteral("3-Input #3")},
        {QStringLiteral("00000000-1"), QString()},
        {QStringLiteral("0000000013"), QString()},
        {QStringLiteral("00000000ab"), QStringLiteral("0-Server")},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.automation.toStdString());
        // Each case adds its own row, so one grid holds all five, and every cell lists all 13
        // options whatever it shows.
        const int row = addRow(c.automation);
        EXPECT_EQ(source(row).SelectedItem, c.shown);
        EXPECT_EQ(source(row).options.size(), 13);
    }
}

TEST_F(AutomationCellsTest, ChoosingASourceWritesItsTwoDigitsIntoTheClickedRow)
{
    // Row 0 is a bystander: writes must land in the clicked row 1, not in the first row.
    addRow(kZeros);
    const int row = addRow(kZeros);

    const struct
    {
        QString entry;
        QString digits;
    } cases[] = {{QStringLiteral("3-Input #3"), QStringLiteral("03")},
                 {QStringLiteral("12-Input #12"), QStringLiteral("12")},
                 {QStringLiteral("0-Server"), QStringLiteral("00")}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        chooseSource(c.entry);
        // x 30 lies inside the 100-pixel source cell, away from its right edge.
        click(row, 15, 30);
        EXPECT_EQ(source(row).SelectedItem, c.entry);
        // The chosen label's number is written as two digits into indexes 8 and 9: Input #3 gives
        // "03", Server gives "00".
        EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(8, 2), c.digits);
        EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).size(), 38);
        EXPECT_EQ(grid->Cell(0, PlaylistColumn::AutoString), kZeros);
        EXPECT_EQ(grid->ListIndex(), -1) << "a press the cell takes selects no row";
    }
}

TEST_F(AutomationCellsTest, DismissedMenuChangesNothing)
{
    // Source 5 is padded with 28 zeros to the full 38 characters. No modal handler is queued, so
    // the menu closes without a choice.
    const int row = addRow(QStringLiteral("0000000005") + kZeros.left(28));
    click(row, 15, 30);
    EXPECT_EQ(source(row).SelectedItem, QStringLiteral("5-Input #5"));
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(8, 2), QStringLiteral("05"));
    EXPECT_EQ(grid->ListIndex(), -1);
}

TEST_F(AutomationCellsTest, ALabelRenamedAfterTheCellWasBuiltWritesMinusOne)
{
    const int row = addRow(kZeros);
    // Renaming label 3 after the cell was built leaves the cell's own entry as "3-Input #3".
    // Looked up among the current labels it is not found, so index -1 is stored and written as the
    // two characters "-1".
    Automation::get().switchlabels[3] = QStringLiteral("Camera 3");
    chooseSource(QStringLiteral("3-Input #3"));
    click(row, 15, 30);
    EXPECT_EQ(source(row).selectedindex, -1);
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(8, 2), QStringLiteral("-1"));
    EXPECT_EQ(source(row).SelectedItem, QStringLiteral("3-Input #3"));
}

TEST_F(AutomationCellsTest, RowsReplacedWhileTheMenuIsOpenTakeNoWrite)
{
    const int row = addRow(kZeros);
    // The handler empties the grid and adds two new rows before accepting entry 4, so the row the
    // cell was built for is gone when the answer comes back.
    dialogs.modals.push_back([this](QDialog &menu) {
        grid->DeleteAllRows(); // a half-hour load ran while the menu was open
        addRow(kZeros);
        addRow(kZeros);
        auto *list = menu.findChild<QListWidget *>();
        list->setCurrentRow(4);
        return int(QDialog::Accepted);
    });
    click(row, 15, 30);
    // Both new rows keep their zeros: the accepted choice is written nowhere.
    EXPECT_EQ(grid->Cell(0, PlaylistColumn::AutoString), kZeros);
    EXPECT_EQ(grid->Cell(1, PlaylistColumn::AutoString), kZeros);
}

TEST_F(AutomationCellsTest, SetvalueShowsTheTextBelowTheLastIndex)
{
    const int row = addRow(kZeros);

    const struct
    {
        QString text;
        QString shown;
    } cases[] = {{QStringLiteral("5"), QStringLiteral("5")},
                 {QStringLiteral("12"), QStringLiteral("5")},
                 {QStringLiteral("Server"), QStringLiteral("Server")}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The number the text reads as decides. "5", and "Server" (which reads as 0), are below
        // the last index 12 and are shown as given, while "12" is not, so the previous text stays.
        source(row).setvalue(c.text);
        EXPECT_EQ(source(row).SelectedItem, c.shown);
    }
    // setvalue changed only the shown text, not the row's automation text.
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString), kZeros);
}

TEST_F(AutomationCellsTest, GpiBlockTogglesItsPositionAndPaintsFullHeight)
{
    const int row = addRow(kZeros);
    // x 40 falls in GPI block 3 (x 29 to 41), so bit 3 turns on and index 28 (position 27 plus 3,
    // minus 1) becomes 1.
    click(row, 18, 40);
    EXPECT_EQ(gpis(row).mybits, (QVector<int>{0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(28, 1), QStringLiteral("1"));
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).count(QLatin1Char('1')), 1);
    const int h = grid->rowHeight;
    // The block colour covers the top pixel row and the second-to-last one, so it fills the cell's
    // height; x 41, just past the painted block, must not carry it.
    for (const int x : {27, 33, 39}) {
        EXPECT_EQ(pixel(row, 18, x, 1), QColor(0xFF9C00u)) << x;
        EXPECT_EQ(pixel(row, 18, x, h - 2), QColor(0xFF9C00u)) << x;
    }
    EXPECT_NE(pixel(row, 18, 41, 1), QColor(0xFF9C00u));
    click(row, 18, 40);
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString), kZeros);
    EXPECT_NE(pixel(row, 18, 33, 1), QColor(0xFF9C00u));
}

TEST_F(AutomationCellsTest, BlockHitsFollowTheThirteenPixelGrid)
{
    const struct
    {
        int x;
        int block;
    } cases[] = {
        {1, 1}, {15, 1}, {16, 2}, {28, 2}, {29, 3}, {81, 7}, {93, 7}, {94, 8}, {106, 8}, {109, 8}};

    // Worked from the cases: block n takes x from 13n−10 to 13n+2 (block 3: 29 to 41), except that
    // block 1 starts at x 1, and x 109, past block 8's range, still hits block 8.
    const int row = addRow(kZeros);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        click(row, 18, c.x);
        EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(26 + c.block - 1, 1),
                  QStringLiteral("1"));
        // The second click turns the same block off, so each case starts from all zeros.
        click(row, 18, c.x);
        EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString), kZeros);
    }
}

TEST_F(AutomationCellsTest, KeyerBlocksWriteDskAndLogoKey)
{
    const int row = addRow(kZeros);
    // x 2 hits the first keyer block (index 12), and x 34 hits the second (index 13, the logo
    // key).
    click(row, 16, 2);
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(12, 2), QStringLiteral("10"));
    click(row, 16, 34);
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(12, 2), QStringLiteral("11"));
    EXPECT_EQ(keyer(row).mybits, (QVector<int>{1, 1}));
}

TEST_F(AutomationCellsTest, LogoClicksToggleLogosAndRecomputeTheLogoKey)
{
    const int row = addRow(kZeros);
    auto *const oldKeyer = &keyer(row);
    // Logos are 20 pixels wide from x 20: x 60 and x 79 both hit logo 3, whose index is 16
    // (position 15, plus 2, minus 1).
    click(row, 17, 60);
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(16, 1), QStringLiteral("1"))
        << "logo 3";
    // Turning a logo on also sets the logo key at index 13 and replaces the keyer cell with one
    // built from the new text, with bits 0 and 1.
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(13, 1), QStringLiteral("1"))
        << "logo key";
    EXPECT_NE(&keyer(row), oldKeyer);
    EXPECT_EQ(keyer(row).mybits, (QVector<int>{0, 1}));
    EXPECT_EQ(pixel(row, 17, 62, grid->rowHeight / 2), QColor(0x888888u));
    click(row, 17, 79);
    // Turning logo 3 off leaves no logo on, so the logo key is cleared as well and the text is
    // back to zeros; the clicks selected no row.
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString), kZeros);
    EXPECT_EQ(grid->ListIndex(), -1);
}

TEST_F(AutomationCellsTest, LogoClickOffTheLogosFallsThroughToTheRow)
{
    const int row = addRow(kZeros);
    // x 19 lies before logo 1, and x 220 and 250 lie past logo 10, so these presses go to the row.
    for (const int x : {19, 20 * 11, 20 * 11 + 30}) {
        SCOPED_TRACE(x);
        // Clearing the selection first lets the check see that each press selected the row.
        grid->setListIndex(-1);
        click(row, 17, x);
        EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString), kZeros);
        EXPECT_EQ(grid->ListIndex(), row) << "the grid selects the row instead";
    }
}

TEST_F(AutomationCellsTest, LogoToggleReplacesAHandSetLogoKey)
{
    const int row = addRow(kZeros);
    // The logo key is set by hand through the keyer's second block. Turning a logo on and off
    // again recomputes it from the logos, which are then all off, so the hand-set 1 is lost.
    click(row, 16, 34);
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(13, 1), QStringLiteral("1"));
    click(row, 17, 100);
    click(row, 17, 100);
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(13, 1), QStringLiteral("0"));
}

TEST_F(AutomationCellsTest, SetvaluesReloadsStatesAndKeepsOffsetAndColours)
{
    const int row = addRow(kZeros);
    // setvalues takes the text's length as the block count (2 here) and reads each character as a
    // bit, while the position and the ten colours stay as built.
    gpis(row).setvalues(QStringLiteral("10"));
    EXPECT_EQ(gpis(row).max, 2);
    EXPECT_EQ(gpis(row).mybits, (QVector<int>{1, 0}));
    EXPECT_EQ(gpis(row).mybitoffset, 27);
    EXPECT_EQ(gpis(row).mycolors.size(), 10);
    EXPECT_EQ(gpis(row).mycolors[3], QColor(0xFF9C00u));
    // Any character other than '1' reads as 0.
    logos(row).setvalues(QStringLiteral("1x1"));
    EXPECT_EQ(logos(row).mybits, (QVector<int>{1, 0, 1}));
}

TEST_F(AutomationCellsTest, CompareValueIsTheNumberOfTheLoadedText)
{
    // The GPI text "00010000" rates as the number 10000; the source cell rates 0.
    const int row = addRow(kZeros.left(26) + QStringLiteral("00010000") + kZeros.left(4));
    EXPECT_EQ(gpis(row).CompareValue(), 10000);
    click(row, 18, 2);
    EXPECT_EQ(gpis(row).CompareValue(), 10000) << "clicks leave rating";
    EXPECT_EQ(source(row).CompareValue(), 0);
}

TEST_F(AutomationCellsTest, OddAutomationStringsStayHarmless)
{
    // The cases: too short, twelve characters too long, letters instead of digits, and empty.
    const QString cases[] = {
        QStringLiteral("0000"),
        kZeros + QStringLiteral("111111111111"),
        QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijkl"),
        QString(),
    };
    for (const QString &automation : cases) {
        SCOPED_TRACE(automation.toStdString());
        const int row = addRow(automation);
        click(row, 18, 40);
        click(row, 17, 60);
        click(row, 16, 2);
        // Only full-length texts have a position 13 for the keyer write. Their length is checked
        // so that a long text is neither cut nor padded.
        if (automation.size() >= 38) {
            EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).mid(12, 1), QStringLiteral("1"));
            EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString).size(), automation.size());
        }
        EXPECT_FALSE(grid->viewport()->grab().isNull());
    }
    // Cells built from texts without positions still paint and take clicks.
    const int row = grid->ListCount();
    // A row with no automation text, holding cells built from empty texts.
    grid->AddRow();
    grid->setCustomCell(row, 18, std::make_shared<blockcolorcell>(QString(), 27));
    grid->setCustomCell(row, 17, std::make_shared<ButtonsOptCell>(QString(), 15));
    click(row, 18, 40);
    click(row, 17, 60);
    // Clicks on cells with no positions write nothing, so the row text stays empty.
    EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString), QString());
    // Twelve bits in a 110-pixel GPI cell must still paint.
    auto wide = std::make_shared<blockcolorcell>(QStringLiteral("111111111111"), 27);
    grid->setCustomCell(row, 18, wide);
    EXPECT_FALSE(grid->viewport()->grab().isNull());
}

TEST_F(AutomationCellsTest, SourceCellShowsItsHoverLookWhileThePointerIsOverIt)
{
    const int row = addRow(kZeros);
    // The pointer starts outside the grid, so the first hover is a real entry into the cell.
    ASSERT_TRUE(movePointerAway(grid.get()));
    grid->enableMouseOver = true;
    const QRect cell = grid->cellRect(row, 15);
    // The divider sits 15 pixels left of the cell's right edge, with the menu arrow to its right.
    const int divider = cell.width() - 15;
    EXPECT_EQ(pixel(row, 15, divider, 5), QColor(0xEEEEEEu));
    ASSERT_TRUE(hoverTo(grid->viewport(), cell.topLeft() + QPoint(20, 5)));
    EXPECT_TRUE(source(row).over);
    EXPECT_EQ(pixel(row, 15, divider, 5), QColor(0xBBBBBBu));
    // The arrow is checked six pixels right of the divider, just above the cell's middle.
    EXPECT_EQ(pixel(row, 15, divider + 6, cell.height() / 2 - 2), QColor(Qt::black)) << "arrow";
    ASSERT_TRUE(hoverTo(grid->viewport(), grid->cellRect(row, 2).center()));
    EXPECT_FALSE(source(row).over);
    EXPECT_EQ(pixel(row, 15, divider, 5), QColor(0xEEEEEEu));
}
} // namespace
