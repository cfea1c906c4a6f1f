#include "console/CGridSort.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "editor/EdIOWin.h"
#include "info/diserror_win.h"
#include "library/clipselect.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/SCHED_WIN.h"
#include "settings/Window2.h"
#include "settings/prefs_win.h"
#include "tests/media/DvFixture.h"
#include "tests/support/OperatorMove.h"
#include "tests/support/WindowWait.h"
#include "tests/windows/StationFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {
// The keyboard as the operator meets it. A window opened to act in (by its button, its menu item
// or its shortcut, with the main window in front) takes the keyboard as it opens: the keys typed
// next go to it, with no click into it first. A report in the error display comes in front but
// leaves the keyboard where the operator was typing. Where a window manager decides the focus
// (the suite runs these also on Xvfb under openbox), it is its decision that is tested.
class FocusTest : public StationFixture
{
protected:
    // The main window in front with the keyboard, as the operator works in it.
    static void workInMainWindow(Window1 &w)
    {
        w.raise();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // The widget the next key goes to: the focus widget, else the active window.
    static QWidget *keyboard()
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus : QApplication::activeWindow();
    }

    // Presses Tab where the keyboard is until it is in target: once at least, at most presses
    // times. The widgets the keyboard passed through, target last.
    static QList<const QWidget *> tabTo(QWidget *target, int presses)
    {
        QList<const QWidget *> passed;
        do {
            QTest::keyClick(keyboard(), Qt::Key_Tab);
            passed << keyboard();
        } while (keyboard() != target && passed.size() < presses);
        return passed;
    }

    static std::string nameOf(const QWidget *widget)
    {
        if (!widget) {
            return "nothing";
        }
        const auto *button = qobject_cast<const QAbstractButton *>(widget);
        return (button ? button->text() : widget->metaObject()->className()).toStdString() + " in "
               + widget->window()->windowTitle().toStdString();
    }
};

struct Case
{
    const char *way;
    std::function<void(Window1 &)> open;
    std::function<QWidget *()> find;
};

TEST_F(FocusTest, AWindowOpenedToActInTakesTheKeyboard)
{
    const Case cases[] = {
        {"Schedules by Load Schedule",
         [](Window1 &w) { QTest::mouseClick(w.OpenSched_bt, Qt::LeftButton); },
         [] { return shownWindow<SCHED_WIN>(); }},
        {"Schedules by Ctrl+O",
         [](Window1 &) { QTest::keyClick(keyboard(), Qt::Key_O, Qt::ControlModifier); },
         [] { return shownWindow<SCHED_WIN>(); }},
        {"Item Settings by its button",
         [](Window1 &w) {
             w.CSchedList->setListIndex(0);
             QTest::mouseClick(w.cschededitio, Qt::LeftButton);
         },
         [] { return shownWindow<EdIOWin>(); }},
        {"Preferences by its menu item",
         [](Window1 &) { Menubar2::get().choose(QStringLiteral("MenuPrefs")); },
         [] { return shownWindow<prefs_win>(); }},
        {"Configure Output by its menu item",
         [](Window1 &) { Menubar2::get().choose(QStringLiteral("MenuSetOutput")); },
         [] { return shownWindow<Window2>(); }},
    };

    Window1 &w = startUp();
    addRow({QStringLiteral("Live"), QStringLiteral("Live Event Timed"), QStringLiteral("10")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        workInMainWindow(w);
        c.open(w);
        const QPointer<QWidget> window = c.find();
        ASSERT_FALSE(window.isNull());
        // (A tool window counts as active while its parent is: where the keys go is what tells.)
        const auto inWindow = [&window] {
            QWidget *typedInto = keyboard();
            return typedInto && (typedInto == window || window->isAncestorOf(typedInto));
        };
        EXPECT_TRUE(QTest::qWaitFor(inWindow))
            << "the keys go to "
            << (keyboard() ? keyboard()->window()->windowTitle().toStdString() : "none");
        // Escape, typed where the keyboard is, is the window's Cancel.
        QTest::keyClick(keyboard(), Qt::Key_Escape);
        settle();
        EXPECT_TRUE(window.isNull() || !window->isVisible());
    }
}

// The main window's buttons from the keyboard, as on any desktop: from the playlist, Tab goes
// round every button the operator uses (a click on one leaves the keyboard where it was) and
// Space presses the one it is on. "+" opens the clip browser with the keys in its clip list: the
// arrows choose a clip, Tab and Shift+Tab leave the list for Insert and the folder pop-up (no
// key of them changes the clip chosen), and Space on Insert puts the clip in the playlist.
TEST_F(FocusTest, TheButtonsAndTheClipBrowserFromTheKeyboard)
{
    const QString folder = clipRoot() + QStringLiteral("/Promos");
    QDir().mkpath(folder);
    const QString clip = DvFixture::make(home(), QStringLiteral("promo.dv"), true, 5);
    ASSERT_FALSE(clip.isEmpty());
    for (const char *name : {"Promo A.dv", "Promo B.dv", "Promo C.dv"}) {
        ASSERT_TRUE(QFile::copy(clip, folder + "/" + name));
    }
    Window1 &w = startUp();
    addRow({QStringLiteral("Live"), QStringLiteral("Live Event Timed"), QStringLiteral("10")});
    w.CSchedList->setListIndex(0);
    workInMainWindow(w);
    w.CSchedList->setFocus();
    QTest::mouseClick(w.cSchedDwn, Qt::LeftButton);
    EXPECT_EQ(keyboard(), w.CSchedList) << "a click on a button leaves the keyboard in the list";

    const QList<const QWidget *> round = tabTo(w.CSchedList, 80);
    ASSERT_EQ(keyboard(), w.CSchedList) << "Tab went round to " << nameOf(keyboard());
    for (const auto &[name, button] : buttonsOf(w)) {
        if (button->isVisibleTo(&w)) { // playout shows PAUSE, PAUSE@END and STOP
            EXPECT_TRUE(round.contains(button)) << "Tab never reaches " << name;
        }
    }

    // Space on the item settings button opens Item Settings on the row.
    tabTo(w.cschededitio, 80);
    ASSERT_EQ(keyboard(), w.cschededitio);
    QTest::keyClick(keyboard(), Qt::Key_Space);
    const QPointer<EdIOWin> editor = shownWindow<EdIOWin>();
    ASSERT_FALSE(editor.isNull()) << "Space opened no Item Settings";
    QTest::keyClick(editor->focusWidget() ? editor->focusWidget() : editor.data(), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(editor.isNull() || !editor->isVisible());
    workInMainWindow(w);

    // Space on "+" opens the browser, with the keys in its clip list.
    tabTo(w.cschedadd, 80);
    ASSERT_EQ(keyboard(), w.cschedadd);
    QTest::keyClick(keyboard(), Qt::Key_Space);
    ASSERT_TRUE(clipselect::exists() && clipselect::get().isVisible())
        << "Space opened no clip browser";
    clipselect *browser = &clipselect::get();
    ASSERT_EQ(browser->sourcefolderpop->currentText(), "Promos");
    CGridSort *list = browser->filelist;
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard() == list; }))
        << "the keys go to " << nameOf(keyboard());
    QTest::keyClick(keyboard(), Qt::Key_Down);
    const QString chosen = browser->currentfile;
    ASSERT_TRUE(chosen.startsWith(folder + "/Promo ")) << "Down chose no clip";

    const struct
    {
        const char *keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget *to;
    } leaving[] = {
        {"Tab", Qt::Key_Tab, {}, browser->BevelButton1},
        {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier, browser->BevelButton4},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, nullptr},
    };

    for (const auto &c : leaving) {
        SCOPED_TRACE(c.keys);
        list->setFocus();
        ASSERT_EQ(keyboard(), list);
        QTest::keyClick(keyboard(), c.key, c.modifiers);
        if (c.to) {
            EXPECT_EQ(keyboard(), c.to) << "the keys went to " << nameOf(keyboard());
        }
        EXPECT_EQ(browser->currentfile, chosen) << "the key chose another clip";
    }
    list->setFocus();
    tabTo(browser->BevelButton1, 1);
    ASSERT_EQ(keyboard(), browser->BevelButton1);
    ASSERT_TRUE(browser->BevelButton1->isEnabled());
    QTest::keyClick(keyboard(), Qt::Key_Space);
    settle();
    ASSERT_EQ(w.CSchedList->ListCount(), 2);
    EXPECT_EQ(w.CSchedList->Cell(1, PlaylistColumn::Name), QFileInfo(chosen).fileName());
}

// A click on "+" opens the clip browser with the keys in its clip list, as Space on "+" does.
// Escape, wherever the keys are in the browser, gives them back to the playlist in the main
// window; the browser stays open beside it. The operator presses Escape once the browser has
// opened (under a window manager, a request for the keys made the moment another window has
// just taken them may be refused).
TEST_F(FocusTest, TheClipBrowserTakesTheKeysAndEscapeGivesThemBack)
{
    const QString folder = clipRoot() + QStringLiteral("/Promos");
    QDir().mkpath(folder);
    for (const char *name : {"Promo A.dv", "Promo B.dv"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Window1 &w = startUp();
    for (int row = 0; row < 4; ++row) {
        addRow({QStringLiteral("Live"), QStringLiteral("Live Event Timed"), QStringLiteral("10")});
    }
    w.CSchedList->setListIndex(0);
    workInMainWindow(w);
    w.CSchedList->setFocus();

    const struct
    {
        const char *place;
        std::function<QWidget *(clipselect &)> widget;
    } places[] = {
        {"the clip list", [](clipselect &b) -> QWidget * { return b.filelist; }},
        {"the folder pop-up", [](clipselect &b) -> QWidget * { return b.sourcefolderpop; }},
        {"Refresh", [](clipselect &b) -> QWidget * { return b.BevelButton4; }},
    };

    for (const auto &place : places) {
        SCOPED_TRACE(place.place);
        QTest::mouseClick(w.cschedadd, Qt::LeftButton);
        ASSERT_TRUE(clipselect::exists() && clipselect::get().isVisible());
        clipselect &browser = clipselect::get();
        ASSERT_TRUE(waitUntilPlaced(&browser));
        EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard() == browser.filelist; }))
            << "the click left the keys in " << nameOf(keyboard());
        QWidget *in = place.widget(browser);
        in->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard() == in; }))
            << "the keys are in " << nameOf(keyboard());
        const int row = w.CSchedList->ListIndex();
        QTest::keyClick(keyboard(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard() == w.CSchedList; }))
            << "the keys went to " << nameOf(keyboard());
        EXPECT_TRUE(browser.isVisible());
        QTest::keyClick(keyboard(), Qt::Key_Down);
        EXPECT_EQ(w.CSchedList->ListIndex(), row + 1) << "Down moved the playlist's selection";
    }
}

// The window manager may give the browser the keyboard at a time later than any event the program
// has read (on a busy machine its message of that time comes after the keyboard): Escape gives
// the keys back to the playlist all the same.
TEST_F(FocusTest, EscapeGivesTheKeysBackWhenTheBrowserTookThemLaterThanTheProgramKnows)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "the keyboard is given from outside the program by the X server: a test "
                        "for a window manager (WindowManager.windows)";
    }
    Window1 &w = startUp();
    for (int row = 0; row < 2; ++row) {
        addRow({QStringLiteral("Live"), QStringLiteral("Live Event Timed"), QStringLiteral("10")});
    }
    w.CSchedList->setListIndex(0);
    workInMainWindow(w);
    w.CSchedList->setFocus();
    QTest::mouseClick(w.cschedadd, Qt::LeftButton);
    clipselect &browser = clipselect::get();
    ASSERT_TRUE(waitUntilPlaced(&browser));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard() == browser.filelist; }))
        << "the click left the keys in " << nameOf(keyboard());
    // Later than anything the program has read by some milliseconds of the server's clock.
    QTest::qWait(20);
    ASSERT_TRUE(focusFromOutside(&browser));
    QTest::keyClick(keyboard(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard() == w.CSchedList; }))
        << "the keys went to " << nameOf(keyboard());
}

// With the grid in front and the keyboard in it, reports come in (frames skipped, a row that
// cannot be played): the error display shows them on top, and the keys typed meanwhile still
// reach the grid. The operator has put the display over the main window and works there between
// reports (the window manager raises the main window over it), a menu open as one comes: each new
// report brings the display in front again, where it was put, and it stays there as the menu
// closes.
TEST_F(FocusTest, AReportComesInFrontWithoutTakingTheKeyboard)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "the offscreen platform activates every window it shows: this is a test "
                        "for a window manager (WindowManager.windows)";
    }
    Window1 &w = startUp();
    for (int row = 0; row < 4; ++row) {
        addRow({QStringLiteral("Live"), QStringLiteral("Live Event Timed"), QStringLiteral("10")});
    }
    workInMainWindow(w);
    w.CSchedList->setFocus();
    w.CSchedList->setListIndex(0);
    for (int report = 0; report < 3; ++report) {
        SCOPED_TRACE(report);
        QMenu *file = w.menuBar()->actions().constFirst()->menu();
        if (report == 1) {
            // File open as the report comes, closed after it.
            QTest::mouseClick(w.menuBar(),
                              Qt::LeftButton,
                              {},
                              w.menuBar()->actionGeometry(file->menuAction()).center());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
        }
        Globals::get().dodiserror(QStringLiteral("Error: Output skipped 1 frame at 10:00:00 to "
                                                 "keep time"));
        diserror_win *display = shownWindow<diserror_win>();
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(display));
        if (report == 1) {
            QTest::keyClick(file, Qt::Key_Escape);
            QTest::keyClick(w.menuBar(), Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([file] { return !file->isVisible(); }));
        }
        if (report == 0) {
            ASSERT_TRUE(waitUntilPlaced(display));
            ASSERT_TRUE(moveAsTheOperator(display, w.frameGeometry().center()));
        }
        // The window manager has its time to hand the focus on; it must not.
        QTest::qWait(300);
        EXPECT_EQ(QApplication::activeWindow(), &w);
        EXPECT_EQ(keyboard(), w.CSchedList);
        QTest::keyClick(keyboard(), Qt::Key_Down);
        EXPECT_EQ(w.CSchedList->ListIndex(), report + 1) << "the key moved the grid's selection";
        const QPoint centre = display->geometry().center();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::topLevelAt(centre) == display; }))
            << "in front of the main window";
        // The operator clicks in the main window: the window manager raises it over the display.
        ASSERT_TRUE(clickAsTheOperator(&w));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::topLevelAt(centre) == &w; }));
    }
}
} // namespace
