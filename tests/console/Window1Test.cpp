/*
 * Tests for the console's main window, a shared instance built hidden. They cover the window's
 * design layout and help tags, the playlist grid's columns under resizing, font size and
 * automation, the quit flow, transport buttons, dragging rows around the row on air, mark colours,
 * selection, heading clicks, font fallback, and the self-repainting progress bar and meter. The
 * fixture helpers read places relative to the central widget, sizes that leave out the menu bar,
 * and the grid's 20 column widths. Tests that change Globals or Automation first destroy the
 * window, so the new values are in place when shown() builds it again.
 */
#include "console/Window1.h"

#include "console/Colorbar.h"
#include "console/NearestFont.h"
#include "console/audiometer.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "platform/media/MoviePlayer.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowCells.h"
#include "sync/Automation.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowWait.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <cmath>
#include <deque>
#include <functional>

namespace {
// The main window, shown, with font size 12 and automation off unless a test says otherwise.
class Window1Test : public TavroTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, then the font size is pinned, because the expected column
        // widths depend on it: at size 12, sizecolumns gives column 5 a width of 60 and column 6 a
        // width of 70.
        TavroTest::SetUp();
        Globals::get().gridfontsize = 12;
    }

    Window1 &shown()
    {
        // Window1::get returns the one shared window and builds it if it was destroyed, so callers
        // may follow this with a test that calls Window1::destroy.
        Window1 &window = Window1::get();
        window.show();
        // An expectation rather than an assertion: a timeout is reported, but the caller still
        // gets the window and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return window;
    }

    // A control's place in window coordinates.
    static QRect place(QWidget *control)
    {
        // Places are taken relative to the central widget, not the window frame, so the menu bar's
        // height never shifts them. A control that reaches past the surface's edge gets a negative
        // coordinate, as Rectangle1 does at x -1.
        QWidget *surface = Window1::get().centralWidget();
        return QRect(control->mapTo(surface, QPoint(0, 0)), control->size());
    }

    static QVector<int> widths()
    {
        // The loop covers all 20 columns, the grid's column count, so index i of the result is
        // column i's actual width, including the zero-width hidden ones.
        QVector<int> result;
        for (int column = 0; column < 20; ++column) {
            result.append(Window1::get().CSchedList->ColumnWidthActual(column));
        }
        return result;
    }

    void resizeSurface(int width, int height)
    {
        // The arguments are the central widget's size. For example, resizeSurface(950, 700) asks
        // for the window's height as 700 plus the menu bar's height.
        Window1 &window = Window1::get();
        // The menu bar sits above the surface.
        EXPECT_TRUE(resizeAndWait(&window, QSize(width, height + window.menuBar()->height())));
    }

    void fillRows(int count)
    {
        // This only adds rows, and it writes cells by index from 0, so it expects an empty grid.
        // The drag test calls DeleteAllRows before each refill.
        CustomCellListbox *grid = Window1::get().CSchedList;
        for (int row = 0; row < count; ++row) {
            grid->AddRow();
            grid->setCell(row, 1, QStringLiteral("/clips/%1.dv").arg(row));
            // Each path and name carries its row's starting index (row 3 gets "/clips/3.dv" and
            // "clip 3"), so a test can tell which item ended up where after a move.
            grid->setCell(row, 2, QStringLiteral("clip %1").arg(row));
        }
    }

    QStringList names()
    {
        // Collects the Name column top to bottom, so comparing two results compares the whole
        // playlist order.
        QStringList texts;
        CustomCellListbox *grid = Window1::get().CSchedList;
        for (int row = 0; row < grid->ListCount(); ++row) {
            texts.append(grid->Cell(row, PlaylistColumn::Name));
        }
        return texts;
    }
};

TEST_F(Window1Test, OneSharedWindowBuiltHiddenWithItsDesignSettings)
{
    Window1 &window = Window1::get();
    // A second get() must return the same object, which shows that the window is a single shared
    // instance.
    EXPECT_EQ(&Window1::get(), &window);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("TAVRO DV Player"));
    EXPECT_EQ(window.centralWidget()->size(), QSize(750, 559));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window.checktime.mode(), Timer::ModeMultiple);
    EXPECT_EQ(window.recon.mode(), Timer::ModeOff);
    EXPECT_EQ(window.reconauto.period(), 5000);

    // Each entry gives a control's design rectangle in central-widget coordinates and whether it
    // starts visible. PAUSE_BT, STOP_BT, ModePop and the other hidden ones appear only when
    // playout or a test shows them.
    const struct
    {
        const char *name;
        QWidget *control;
        QRect place;
        bool visible;
    } controls[] = {
        {"Rectangle1", window.Rectangle1, {-1, 0, 751, 368}, true},
        {"MoviePlayer1", window.MoviePlayer1, {9, 8, 360, 288}, true},
        {"PLay_bt", window.PLay_bt, {11, 301, 60, 60}, true},
        {"Jpause_bt", window.Jpause_bt, {74, 301, 60, 60}, true},
        {"Jump_bt", window.Jump_bt, {137, 301, 60, 60}, true},
        {"PAUSE_BT", window.PAUSE_BT, {204, 301, 92, 30}, false},
        {"Pauseend_bt", window.Pauseend_bt, {204, 331, 92, 30}, false},
        {"STOP_BT", window.STOP_BT, {302, 301, 60, 60}, false},
        {"Placard1", window.Placard1, {375, 8, 368, 164}, true},
        {"audiometerdis", window.audiometerdis, {382, 13, 44, 101}, true},
        {"LastDelay", window.LastDelay, {581, 19, 74, 20}, true},
        {"ctime_lbl", window.ctime_lbl, {467, 73, 72, 24}, false},
        {"playprogress", window.playprogress, {534, 69, 188, 21}, true},
        {"Automode_bt", window.Automode_bt, {395, 120, 20, 19}, true},
        {"ModePop", window.ModePop, {581, 120, 150, 20}, false},
        {"noschedpop", window.noschedpop, {509, 144, 210, 21}, true}, // clear of numtracks
        {"relaydis", window.relaydis, {720, 13, 20, 20}, false},
        {"curiddis", window.curiddis, {382, 160, 127, 11}, false},
        {"Placard2", window.Placard2, {375, 179, 368, 182}, true},
        {"TotalSchedTime", window.TotalSchedTime, {507, 214, 165, 30}, true},
        {"OpenSched_bt", window.OpenSched_bt, {382, 318, 101, 36}, true},
        {"cschededitio", window.cschededitio, {646, 318, 35, 35}, true},
        {"BevelButton1", window.BevelButton1, {686, 318, 52, 35}, true},
        {"CSchedList", window.CSchedList, {-1, 373, 752, 167}, true},
        {"BigFilePath_lbl", window.BigFilePath_lbl, {5, 537, 585, 18}, true},
    };

    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(place(c.control), c.place);
        // isVisibleTo(&window) asks whether the control would show once the window does, so this
        // check works while the window itself is still hidden.
        EXPECT_EQ(c.control->isVisibleTo(&window), c.visible);
    }
    EXPECT_EQ(window.TotalSchedTime->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(window.backtime_lbl->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(window.Automode_bt->text(), QStringLiteral("Auto Sched"));
    EXPECT_EQ(window.StaticText5->text(), QStringLiteral("AutoMode"));
    EXPECT_EQ(window.noschedpop->currentText(), QStringLiteral("Keep Playing Current"));
    EXPECT_EQ(window.playprogress->warningvalue, 75);
    // LastDelay is a child of current_lbl, yet its expected place above is in window terms,
    // because place() maps through every parent.
    EXPECT_EQ(window.LastDelay->parentWidget(), window.current_lbl);
    EXPECT_FALSE(window.PLay_bt->focusPolicy() & Qt::ClickFocus)
        << "a click leaves the keyboard where it was";
}

// The help tags of the list-edit buttons, as a pause of the mouse over them shows them.
TEST_F(Window1Test, TheListButtonsHelpTags)
{
    Window1 &window = shown();

    const struct
    {
        QWidget *control;
        const char *tag;
    } cases[] = {
        {window.cscheddelete, "Remove the currently selected event from the playlist."},
        {window.cschededitio,
         "View info on selected item to trim in/out points and specify Logo/GPI info."},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        // The ToolTip help event is sent straight to the control at local point (5, 5), with the
        // matching global point, so the test does not wait out the hover delay.
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), c.control->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(c.control, &hover);
        EXPECT_EQ(QToolTip::text(), QString::fromLatin1(c.tag));
        // The tip is hidden after each case so the next case reads only its own text.
        QToolTip::hideText();
    }
}

TEST_F(Window1Test, GridStartsWithItsDesignColumnsAndSettings)
{
    Window1 &window = shown();
    CustomCellListbox *grid = window.CSchedList;
    EXPECT_EQ(grid->ColumnCount(), 20);
    // Headings are checked before sizecolumns runs, so these are the widths the grid is built
    // with.
    EXPECT_EQ(grid->Heading(0), QStringLiteral("OK"));
    EXPECT_EQ(grid->Heading(6), QStringLiteral("TRT"));
    EXPECT_EQ(grid->Heading(15), QString());
    const QVector<int> w = widths();
    EXPECT_EQ(w[0], 25);
    EXPECT_EQ(w[5], 75);
    EXPECT_EQ(w[6], 75);
    EXPECT_EQ(grid->viewport()->width(), 750);
    // 175 is the sum of the other visible columns, 0, 5 and 6 (25 + 75 + 75). The name column
    // takes the rest of the 750-pixel viewport.
    EXPECT_EQ(w[2], 750 - 175) << "the name column fills the window";
    // 16 zero widths means exactly four columns show: 0, 2, 5 and 6.
    EXPECT_EQ(std::count(w.begin(), w.end(), 0), 16);
    EXPECT_TRUE(grid->alternateRows);
    EXPECT_TRUE(grid->useGradientSelection);
    EXPECT_FALSE(grid->enableMouseOver);
    EXPECT_EQ(grid->ColumnAlignment(0), 2);
}

TEST_F(Window1Test, GrowingTheWindowStretchesOnlyTheAnchoredControls)
{
    Window1 &window = shown();
    // Growing from 750x559 to 950x700 adds 200 pixels of width and 141 of height. The grid gains
    // both (752 to 952 wide, 167 to 308 high), while the path label and the panels gain only width
    // or move down by 141.
    resizeSurface(950, 700);
    EXPECT_EQ(place(window.CSchedList), QRect(-1, 373, 952, 308));
    EXPECT_EQ(place(window.BigFilePath_lbl), QRect(5, 678, 785, 18));
    EXPECT_EQ(place(window.Rectangle1), QRect(-1, 0, 951, 368));
    EXPECT_EQ(place(window.Placard1), QRect(375, 8, 568, 164));
    EXPECT_EQ(place(window.Placard2), QRect(375, 179, 568, 182));
    EXPECT_EQ(place(window.PLay_bt), QRect(11, 301, 60, 60));
    EXPECT_EQ(place(window.BevelButton1), QRect(686, 318, 52, 35));
    EXPECT_EQ(place(window.curschedule_lbl), QRect(392, 184, 330, 25));
    EXPECT_EQ(place(window.playprogress), QRect(534, 69, 188, 21));

    resizeSurface(500, 200);
    // Asking for 500x200 is clamped to the window's minimum, so the surface stays at least
    // 750x350.
    EXPECT_EQ(window.centralWidget()->size(), QSize(750, 350)) << "the minimum size";
}

TEST_F(Window1Test, SizecolumnsFollowsTheFontSizeAndTheAutomationMode)
{
    const struct
    {
        int font;
        bool automation;
        int col5;
        int col6;
        // Per the table, column 5 comes out at five times the font size and column 6 ten pixels
        // wider. Column 15 widens with the font and shows only with automation on.
        int col15;
    } cases[] = {{12, false, 60, 70, 0},
                 {12, true, 60, 70, 99},
                 {14, true, 70, 80, 116},
                 {16, true, 80, 90, 132},
                 {48, true, 240, 250, 398}};

    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << (c.automation ? " on" : " off"));
        // The window is rebuilt for each case, so the font size and automation flag set next are
        // in place when it is constructed.
        Window1::destroy();
        Globals::get().gridfontsize = c.font;
        Automation::get().automationon = c.automation;
        Window1 &window = shown();
        if (c.automation) {
            for (int column = 15; column <= 18; ++column) {
                // Starting widths for columns 15 to 18. Afterwards, 16 to 18 must keep theirs and
                // only 15 is recomputed from the font.
                const int start[] = {100, 35, 290, 110};
                window.CSchedList->setColumnWidthActual(column, start[column - 15]);
            }
            window.CSchedList->setColumnWidthActual(2, 333);
            // Resizing with automation on must not refit the name column, which is why column 2
            // still reads 333 below.
            resizeSurface(950, 559);
        }
        for (int column = 7; column <= 14; ++column) {
            // Columns 7 to 14 are given 5 pixels first, so the zeros expected after sizecolumns
            // show that it hides them rather than leaving them alone.
            window.CSchedList->setColumnWidthActual(column, 5);
        }
        window.sizecolumns();
        const QVector<int> w = widths();
        EXPECT_EQ(w[5], c.col5);
        EXPECT_EQ(w[6], c.col6);
        EXPECT_EQ(w.mid(7, 8), QVector<int>(8, 0));
        if (c.automation) {
            EXPECT_EQ(w[15], c.col15);
            EXPECT_EQ(w[16], 35);
            EXPECT_EQ(w[17], 290);
            EXPECT_EQ(w[18], 110);
            EXPECT_EQ(w[2], 333) << "not set with automation on";
        } else {
            EXPECT_EQ(w[0], 25);
            // 595 = 750 − 25 − 60 − 70: with automation off, the name column takes what columns 0,
            // 5 and 6 leave of the 750-pixel surface.
            EXPECT_EQ(w[2], 595);
            EXPECT_EQ(w[15], 0);
        }
    }
}

TEST_F(Window1Test, ResizingRefitsTheNameColumnOnlyWithAutomationOff)
{
    Window1 &window = shown();
    window.sizecolumns();
    for (const int width : {900, 1200, 750}) {
        resizeSurface(width, 600);
        const QVector<int> w = widths();
        // With automation off, the four visible columns always sum to the surface width. For
        // example, at 900 the name column is 900 − 155 = 745.
        EXPECT_EQ(w[0] + w[2] + w[5] + w[6], width);
    }
    Window1::destroy();
    // The flag is set between destroy and shown(), so the rebuilt window starts in automation
    // mode.
    Automation::get().automationon = true;
    Window1 &automated = shown();
    automated.CSchedList->setColumnWidthActual(2, 400);
    automated.sizecolumns();
    const QVector<int> before = widths();
    resizeSurface(1000, 600);
    // With automation on, a resize leaves every column width exactly as it was, the 400-pixel name
    // column included.
    EXPECT_EQ(widths(), before);
}

TEST_F(Window1Test, ItemCountHeading)
{
    Window1 &window = Window1::get();
    // The heading is checked on the hidden window, so the count does not depend on the window
    // being shown.
    window.Showclipcount();
    EXPECT_EQ(window.CSchedList->Heading(2), QStringLiteral("Clip Name (0 items)"));
    fillRows(1);
    window.Showclipcount();
    EXPECT_EQ(window.CSchedList->Heading(2), QStringLiteral("Clip Name (1 items)"));
}

TEST_F(Window1Test, ClosingStopsPlayoutAndSaysSo)
{
    Window1 &window = Window1::get();
    Globals::get().videostate = QStringLiteral("PLAYING");
    // Event_Close both stops playout and writes the end line to the fixture's console record. The
    // list must hold that line and nothing else.
    window.Event_Close();
    EXPECT_EQ(Globals::get().videostate, QStringLiteral("STOPPED"));
    EXPECT_EQ(console, QStringList{QStringLiteral("TAVRO DV:End Application")});
}

// Every way out asks the same question on air, once: the close box, Ctrl+Q and the File menu.
TEST_F(Window1Test, EveryWayToQuitAsksWhileOnAir)
{
    struct Way
    {
        const char *name;
        // Each way is a callable acting on the rebuilt window, so all three ways run through the
        // same cases.
        std::function<void(Window1 &)> quit;
    };

    const Way ways[] = {
        {"close box",
         [](Window1 &window) {
             window.windowHandle()->close(); // as the title bar's close button does
         }},
        {"Ctrl+Q",
         [](Window1 &window) {
             window.activateWindow();
             // A failed ASSERT inside this lambda returns only from the lambda, so the key press
             // is skipped but the test loop goes on.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
             QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
         }},
        {"File menu", [](Window1 &) { Menubar2::get().choose(QStringLiteral("FileQuit")); }},
    };

    struct Case
    {
        const char *state;
        // Scripted answers handed to the dialog stub in order. An empty queue goes with the states
        // where no question is expected.
        std::deque<bool> answers; // "Quit" is true
        bool asked;
        bool quits;
    };

    const Case cases[] = {
        {"STOPPED", {}, false, true},
        {"PLAYING", {false}, true, false},
        {"PAUSED", {false}, true, false},
        {"PLAYING", {true}, true, true},
        {"PAUSED", {true}, true, true},
    };
    for (const Way &way : ways) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.state
                         + (c.answers.empty() || c.answers.front() ? "" : " Cancel"));
            Window1::destroy();
            // The globals, the console lines and the dialog records are all reset for each
            // combination, so no count or text carries over from the one before.
            Globals::reset();
            console.clear();
            dialogs.questions.clear();
            dialogs.answers = c.answers;
            Window1 &window = shown();
            int quits = 0;
            // The real quit is replaced by a counter that closes every window. The test can then
            // see one quit, and the window hidden, without the application exiting.
            Menubar2::get().quit = [&quits] {
                ++quits;
                QApplication::closeAllWindows();
            };
            Globals::get().videostate = QString::fromLatin1(c.state);

            way.quit(window);
            // Close and key handling may be queued, so pending events are processed before
            // anything is checked.
            QCoreApplication::processEvents();
            EXPECT_EQ(dialogs.questions,
                      c.asked ? QStringList{QStringLiteral("Quit TAVRO DV?")} : QStringList());
            EXPECT_EQ(quits, c.quits ? 1 : 0);
            EXPECT_EQ(window.isVisible(), !c.quits);
            // A declined question leaves playout in its state. A quit, asked or not, ends with
            // STOPPED and the end line on the console.
            EXPECT_EQ(Globals::get().videostate, c.quits ? "STOPPED" : c.state);
            EXPECT_EQ(console.contains(QStringLiteral("TAVRO DV:End Application")), c.quits);
        }
    }
}

TEST_F(Window1Test, ATransportButtonIsDrawnReleasedAfterAClick)
{
    Window1 &window = shown();

    struct Case
    {
        const char *name;
        QPushButton *button;
    };

    const Case cases[] = {
        {"PLAY", window.PLay_bt},
        {"CUE", window.Jpause_bt},
        {"JUMP", window.Jump_bt},
        {"PAUSE", window.PAUSE_BT},
        {"STOP", window.STOP_BT}, // stopping hides it while it is held
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.button->show(); // as playout shows the buttons of a running station
        // Through the window, as the platform delivers it: the release goes where the press went.
        const QPoint centre = c.button->mapTo(&window, c.button->rect().center());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
        // After a full click, the button must no longer be held down.
        EXPECT_FALSE(c.button->isDown());

        c.button->show(); // the next time playout shows it
        // The image is taken before setDown(false), so equal images prove the button was already
        // drawn released, not just that its flag was clear.
        const QImage shown = c.button->grab().toImage();
        c.button->setDown(false);
        EXPECT_EQ(shown, c.button->grab().toImage()) << "drawn as a released button";
    }
}

TEST_F(Window1Test, DraggingRowsKeepsTheCurrentRowOnItsItem)
{
    Window1 &window = shown();
    CustomCellListbox *grid = window.CSchedList;
    auto dragTo = [&](int from, int position) {
        QWidget *view = grid->viewport();
        const int rh = grid->rowHeight;
        // The press lands mid-height in the source row's name cell. The drop point lies 2 pixels
        // below the target row's top, so the drop goes before that row.
        const QPoint start = grid->cellRect(from, 2).topLeft() + QPoint(20, rh / 2);
        const QPoint end = grid->cellRect(position, 2).topLeft() + QPoint(20, 2);
        QTest::mousePress(view, Qt::LeftButton, {}, start);
        // The first move covers a full row height, so the drag starts before the pointer heads for
        // the target.
        QTest::mouseMove(view, start + QPoint(0, rh));
        QTest::mouseMove(view, end);
        QTest::mouseRelease(view, Qt::LeftButton, {}, end);
    };

    const struct
    {
        int current;
        int from;
        int position;
        int newCurrent;
    } cases[] = {
        {3, 6, 1, 4}, {3, 6, 3, 4}, {3, 6, 5, 3}, {3, 4, 0, 4}, {-1, 0, 5, -1}, {-1, 6, 0, -1}};

    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.position << " with " << c.current);
        grid->DeleteAllRows();
        fillRows(8);
        window.currow = c.current;
        const QString onAir = grid->Cell(c.current, 2);
        const QString dragged = grid->Cell(c.from, 2);
        dragTo(c.from, c.position);
        EXPECT_EQ(window.mydragrow, c.from);
        EXPECT_EQ(window.mynewposition, c.position);
        EXPECT_EQ(window.currow, c.newCurrent);
        // Moving down, taking the item out shifts the rows under it up one, so a drop before
        // position 5 from row 0 leaves the item at row 4.
        EXPECT_EQ(grid->Cell(c.position > c.from ? c.position - 1 : c.position, 2), dragged);
        if (c.current >= 0) {
            // Whatever the indexes did, the current row must still hold the item that was on air
            // before the drag.
            EXPECT_EQ(grid->Cell(window.currow, 2), onAir);
        }
    }
}

TEST_F(Window1Test, TheRowOnAirAndTheRowsAboveItDoNotDrag)
{
    Window1 &window = shown();
    fillRows(5);
    window.currow = 2;
    // −7 is a marker that no real drag sets. If it is still there after the gesture, no drag
    // began.
    window.mydragrow = -7;
    // Row 2 is the one on air and row 0 lies above it. A 60-pixel drag from either changes neither
    // the order nor the current row.
    for (const int row : {0, 2}) {
        const QStringList before = names();
        QWidget *view = window.CSchedList->viewport();
        const QPoint start = window.CSchedList->cellRect(row, 2).center();
        QTest::mousePress(view, Qt::LeftButton, {}, start);
        QTest::mouseMove(view, start + QPoint(0, 60));
        QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(0, 60));
        EXPECT_EQ(names(), before);
        EXPECT_EQ(window.mydragrow, -7);
        EXPECT_EQ(window.currow, 2);
    }
}

TEST_F(Window1Test, ARowDroppedBeforeTheRowOnAirWhilePlayoutMovedOnLeavesIt)
{
    Window1 &window = shown();
    fillRows(8);
    window.currow = 2;
    CustomCellListbox *grid = window.CSchedList;
    QWidget *view = grid->viewport();
    const QPoint start = grid->cellRect(3, 2).topLeft() + QPoint(20, grid->rowHeight / 2);
    const QPoint end = grid->cellRect(5, 2).topLeft() + QPoint(20, 2);
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, end);
    // currow changes between the press and the release, so what is checked after the drop follows
    // currow as it stands at the release.
    window.currow = 5; // the engine moved on during the drag
    QTest::mouseRelease(view, Qt::LeftButton, {}, end);
    EXPECT_EQ(window.currow, 5);
    // Row 3 dropped before row 5 ends at index 4 (0,1,2,4,3,5,6,7), so "clip 5" keeps index 5 and
    // currow 5 still points at it.
    EXPECT_EQ(grid->Cell(5, PlaylistColumn::Name), QStringLiteral("clip 5"));
}

TEST_F(Window1Test, MarkColumnIsPaintedByItemStatus)
{
    Window1 &window = shown();

    const struct
    {
        QString status;
        QColor color;
    } cases[] = {{QStringLiteral("0"), QColor(255, 0, 0)},
                 {QStringLiteral("1"), QColor(0, 255, 0)},
                 {QStringLiteral("2"), QColor(255, 127, 0)},
                 {QStringLiteral("3"), QColor(255, 255, 0)},
                 {QString(), QColor(255, 255, 0)}};

    fillRows(5);
    for (int row = 0; row < 5; ++row) {
        // The status goes in column 7, but its colour is read in column 0, the "OK" column.
        window.CSchedList->setCell(row, 7, cases[row].status);
    }
    const QImage image = window.CSchedList->viewport()->grab().toImage();
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        // The sample point sits 2 pixels inside the cell's corner, so it misses any line drawn on
        // the cell's edge.
        const QPoint inCell = window.CSchedList->cellRect(row, 0).topLeft() + QPoint(2, 2);
        EXPECT_EQ(image.pixelColor(inCell), cases[row].color);
    }
}

TEST_F(Window1Test, SelectionShowsThePathAndEnablesTheRowButtons)
{
    Window1 &window = shown();
    fillRows(3);
    QTest::mouseClick(window.CSchedList->viewport(),
                      Qt::LeftButton,
                      {},
                      window.CSchedList->cellRect(1, 2).center());
    // A click on row 1 puts that row's column-1 path into the label.
    EXPECT_EQ(window.BigFilePath_lbl->text(), QStringLiteral("/clips/1.dv"));
    EXPECT_TRUE(window.cSchedUp->isEnabled());
    window.CSchedList->setListIndex(-1);
    EXPECT_FALSE(window.cSchedUp->isEnabled());
    EXPECT_FALSE(window.cSchedDwn->isEnabled());
    EXPECT_FALSE(window.cschededitio->isEnabled());
    // With no selection, Up, Down and the info button turn off, but delete stays on. The label
    // keeps the last path rather than clearing.
    EXPECT_TRUE(window.cscheddelete->isEnabled());
    EXPECT_EQ(window.BigFilePath_lbl->text(), QStringLiteral("/clips/1.dv"));
}

TEST_F(Window1Test, HeadingClicksNeverSortThePlaylist)
{
    Window1 &window = shown();
    fillRows(4);
    window.CSchedList->setCell(0, 2, QStringLiteral("zulu"));
    const QStringList before = names();
    // (60, 5) lies on the heading of the name column, since column 0 is 25 wide and column 1 is
    // hidden. "zulu" in row 0 would move if a click sorted the rows.
    QTest::mouseClick(window.CSchedList->viewport(), Qt::LeftButton, {}, QPoint(60, 5));
    EXPECT_EQ(names(), before);
}

// Scrolled, the heading lies over the row above the first one shown; a press on "Source" or
// "GPIs" there once opened that row's source menu or switched its GPI.
TEST_F(Window1Test, HeadingClicksWhileScrolledLeaveTheHiddenRowAlone)
{
    Window1 &window = shown();
    CustomCellListbox *grid = window.CSchedList;
    fillRows(12);
    const QString autostring = QString(38, QLatin1Char('0'));
    for (int row = 0; row < 12; ++row) {
        grid->setCell(row, 13, autostring);
        // Every row gets the same automation string, so any change from a click shows up as a
        // difference in the AutoString column.
        makeautomationcells(*grid, row, autostring);
    }
    // These widths make the automation columns 15 to 18 visible, so their headings can be clicked.
    grid->setColumnWidths(QStringLiteral("25,0,200,0,0,60,70,0,0,0,0,0,0,0,0,100,35,290,110,0"));
    // At scroll position 4, rows 0 to 3 are out of view and the heading lies over row 3.
    grid->setScrollPosition(4);
    ASSERT_EQ(grid->ScrollPosition(), 4);

    const struct
    {
        const char *heading;
        int column;
    } cases[] = {{"Source", 15}, {"Keyer", 16}, {"Logos", 17}, {"GPIs", 18}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.heading);
        const QPoint onHeading(grid->cellRect(0, c.column).left() + 5, 5);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, onHeading);
        // Both a single and a double click are sent, because either could act on the row under the
        // heading.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, onHeading);
        for (int row = 0; row < 12; ++row) {
            EXPECT_EQ(grid->Cell(row, PlaylistColumn::AutoString), autostring) << "row " << row;
        }
        // No prompt may open. If one does, its text is joined into the failure message.
        EXPECT_TRUE(dialogs.prompts.isEmpty()) << dialogs.prompts.join(' ').toStdString();
        EXPECT_EQ(names().first(), QStringLiteral("clip 0"));
    }
}

TEST_F(Window1Test, MissingFacesFallBackToAnInstalledOne)
{
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : {QStringLiteral("Arial"),
                                  QStringLiteral("Helvetica"),
                                  QStringLiteral("System"),
                                  QStringLiteral("SmallSystem")}) {
        SCOPED_TRACE(family.toStdString());
        // Whatever family is asked for, the font that comes back must be installed and must keep
        // the requested pixel size and bold weight.
        const QFont font = nearestFont(family, 16, true);
        EXPECT_TRUE(installed.contains(font.family(), Qt::CaseInsensitive));
        EXPECT_EQ(font.pixelSize(), 16);
        EXPECT_TRUE(font.bold());
    }
}
} // namespace

namespace {
// What the screen shows of the window in rect (window coordinates): its backing store, as the
// repaints of each change left it.
QImage onScreen(Window1 &window, QRect rect)
{
    QWindow *handle = window.windowHandle();
    // The grab is converted to RGB32 so that its pixels compare with expected images built from it
    // in one format.
    return handle->screen()
        ->grabWindow(window.winId())
        .toImage()
        .copy(rect)
        .convertToFormat(QImage::Format_RGB32);
}

// What of control shows: its rectangle less where a visible control above it covers it (the
// clock over the bar's corner), in control's coordinates.
QRegion uncovered(QWidget *control)
{
    QRegion shown(control->rect());
    const QObjectList &siblings = control->parentWidget()->children();
    // In Qt, a parent's children list follows stacking order, so the siblings after this control
    // are the ones drawn over it.
    for (qsizetype i = siblings.indexOf(control) + 1; i < siblings.size(); ++i) {
        auto *above = qobject_cast<QWidget *>(siblings[i]);
        if (above && above->isVisible()) {
            // A covering sibling's geometry is in parent coordinates, so it is shifted by the
            // control's position before being cut out.
            shown -= above->geometry().translated(-control->pos());
        }
    }
    return shown;
}

// The pixels of got that differ from expected within where.
int differingPixels(const QImage &got, const QImage &expected, const QRegion &where)
{
    int count = 0;
    // Each rectangle's bounds are inclusive. Both images must cover every point of where.
    for (const QRect &rect : where) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                count += got.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
            }
        }
    }
    return count;
}
} // namespace

// The progress bar and the audio meter repaint themselves alone: what the screen shows where they
// sit is the panel as it shows without them (the clocks beside them included), with the fill, the
// outline and the bars drawn over it, also when a value falls.
TEST_F(Window1Test, TheProgressBarAndTheMeterShowThePanelUnderThem)
{
    Window1 &window = shown();
    // The clocks are given their widest text and shown first, so the captured panel includes where
    // they overlap the bar.
    for (StaticText *clock : {window.ctime_lbl, window.dtime_lbl, window.mtime_lbl}) {
        clock->setText(QStringLiteral("88:88.8"));
        clock->show();
    }
    Colorbar *bar = window.playprogress;
    audiometer *meter = window.audiometerdis;
    ASSERT_EQ(meter->initeq(QVector<std::shared_ptr<MeterTrack>>{}), -1);
    const QRect barRect(bar->mapTo(&window, QPoint(0, 0)), bar->size());
    const QRect meterRect(meter->mapTo(&window, QPoint(0, 0)), meter->size());
    // With both widgets hidden, the screen shows only the panel where they sit. The wait ends once
    // the bar's area shows the panel grey at (100, 10), meaning the repaint has reached the
    // screen.
    bar->hide();
    meter->hide();
    QImage panelUnderBar;
    QImage panelUnderMeter;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        panelUnderBar = onScreen(window, barRect);
        panelUnderMeter = onScreen(window, meterRect);
        return panelUnderBar.pixelColor(100, 10) == QColor(232, 232, 232);
    }));
    bar->show();
    meter->show();

    for (const int value : {0, 50, 75, 90, 100, 20, 0}) {
        SCOPED_TRACE(value);
        QImage expected = panelUnderBar;
        {
            QPainter g(&expected);
            // The fill is rounded to whole pixels. On the 188-pixel bar, 75 gives 141 pixels in
            // the warning colour and 90 gives 169.2, so 169 pixels in the critical colour.
            const int fill = int(std::lround(value * bar->width() / 100.0));
            const QColor colour = value >= 90   ? bar->criticalcolor
                                  : value >= 75 ? bar->warningcolor
                                                : bar->basecolor;
            g.fillRect(0, 0, fill, bar->height(), colour);
            g.setPen(QColor(150, 150, 150));
            // The outline is drawn last, over the fill, with width − 1 and height − 1 so that its
            // 1-pixel pen lies on the bar's last column and row.
            g.drawRect(0, 0, bar->width() - 1, bar->height() - 1);
        }
        bar->value = value;
        bar->Refresh(true);

        // Only the part of the bar no visible sibling covers is compared, since the clocks lie
        // over its corner.
        const QRegion shown = uncovered(bar);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // The screen is polled because the repaint reaches it only after events run. On a
            // timeout, the count is computed again for the message.
            return differingPixels(onScreen(window, barRect), expected, shown) == 0;
        })) << differingPixels(onScreen(window, barRect), expected, shown)
            << " pixels differ";
    }

    const struct
    {
        int left;
        int right;
    } levels[] = {{200, 40}, {10, 255}, {90, 90}, {0, 0}};

    for (const auto &l : levels) {
        SCOPED_TRACE(testing::Message() << l.left << "/" << l.right);
        meter->l = l.left;
        meter->r = l.right;
        meter->update();
        QImage expected = panelUnderMeter;
        // The meter's own surface image drawn over the captured panel is what the screen must show
        // in the meter's area.
        QPainter(&expected).drawImage(0, 0, meter->surface());
        const QRegion shown = uncovered(meter);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return differingPixels(onScreen(window, meterRect), expected, shown) == 0;
        })) << differingPixels(onScreen(window, meterRect), expected, shown)
            << " pixels differ";
    }
}
