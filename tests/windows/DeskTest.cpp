#include "console/CGridSort.h"
#include "console/ColorBT.h"
#include "console/Colorbar.h"
#include "console/audiometer.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "info/diserror_win.h"
#include "library/clipselect.h"
#include "platform/WindowPlacement.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "settings/prefs_win.h"
#include "sync/autowin.h"
#include "tests/media/DvFixture.h"
#include "tests/support/CutNames.h"
#include "tests/support/OperatorMove.h"
#include "tests/support/WindowStacking.h"
#include "tests/support/WindowWait.h"
#include "tests/windows/StationFixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace {
// The operator's desk on the screens stations have (the suite runs these on screens of 1280 x 800
// and 1600 x 1000 under a window manager): the main window where the window manager opened it,
// the clip browser beside it, and the error display as reports come in.
class DeskTest : public StationFixture
{
protected:
    // Opens the clip browser with the main window's add button, both windows placed.
    clipselect *openBrowser(Window1 &w)
    {
        if (!waitUntilPlaced(&w)) {
            return nullptr;
        }
        QTest::mouseClick(w.cschedadd, Qt::LeftButton);
        if (!clipselect::exists() || !clipselect::get().isVisible()) {
            return nullptr;
        }
        return waitUntilPlaced(&clipselect::get()) ? &clipselect::get() : nullptr;
    }

    // What an operator loses when a window covers part of another, in ranks (below).
    static QList<QList<QRect>> controlsToSee(const Window1 &w, const QWidget *but);

    // A report of a clip that cannot be read: the Error Display shown with it and placed, or
    // nullptr.
    diserror_win *report()
    {
        Globals::get().dodiserror(QStringLiteral("Error: LoadFile ") + clipRoot()
                                  + QStringLiteral("/Commercials/spot-17.dv"));
        diserror_win *display = shownWindow<diserror_win>();
        return display && waitUntilPlaced(display) ? display : nullptr;
    }
};

QRect onDesktop(const QWidget *control)
{
    return QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
}

// What the operator reads: the playlist's columns and the clocks of the item and of the list.
QList<Control> readoutsOf(const Window1 &w)
{
    return {{"the playlist", w.CSchedList},
            {"the item on air", w.current_lbl},
            {"the count-down clock", w.dtime_lbl},
            {"the count-up clock", w.ctime_lbl},
            {"the item's duration", w.mtime_lbl},
            {"the progress", w.playprogress},
            {"the meter", w.audiometerdis},
            {"Show TRT", w.TotalSchedTime},
            {"Countdown", w.backtime_lbl},
            {"Show Ends", w.Showends_lbl}};
}

// Whether other could be the name behind a shown text: it reads as the text with each ellipsis
// standing for one character or more.
bool couldBe(const QString &shown, const QString &other)
{
    QStringList pieces = shown.split(QStringLiteral("\u2026"));
    for (QString &piece : pieces) {
        piece = QRegularExpression::escape(piece);
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(pieces.join(".+")))
        .match(other)
        .hasMatch();
}

// Whether shown holds each of words whole: no letter or digit next to it.
bool showsWhole(const QString &shown, const QStringList &words)
{
    return std::all_of(words.begin(), words.end(), [&shown](const QString &word) {
        return QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}])%1(?![\\p{L}\\p{N}])")
                                      .arg(QRegularExpression::escape(word)))
            .match(shown)
            .hasMatch();
    });
}

// Five promos of an NTSC station, alike but for a word in their middles and one near their ends:
// in the browser beside the main window, however narrow the screen leaves it, each shows the
// words that tell it from the others, whole, and no shown name could be another. The browser
// takes the room beside the main window, on the side that has more. A double click on the row
// that shows a promo's words inserts that promo.
TEST_F(DeskTest, AlikeNamesLookDifferentInTheBrowser)
{
    const struct
    {
        QString name;
        QStringList words; // that tell it from the others
    } promos[] = {
        {"NTSC Promo Autumn Evening News Part 1.dv", {"Autumn", "1"}},
        {"NTSC Promo Autumn Evening News Part 2.dv", {"Autumn", "2"}},
        {"NTSC Promo Summer Evening News Part 1.dv", {"Summer", "1"}},
        {"NTSC Promo Summer Evening News Part 2.dv", {"Summer", "2"}},
        {"NTSC Promo Autumn Evening News Part 1 Extended Cut.dv", {"Cut"}},
    };

    const QString folder = clipRoot() + QStringLiteral("/Promos");
    QDir().mkpath(folder);
    const QString clip = DvFixture::make(home(), QStringLiteral("promo.dv"), false, 10);
    ASSERT_FALSE(clip.isEmpty());
    for (const auto &promo : promos) {
        ASSERT_TRUE(QFile::copy(clip, folder + "/" + promo.name));
    }
    Window1 &w = startUp({}, QStringLiteral("NTSC"));
    clipselect *browser = openBrowser(w);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->sourcefolderpop->currentText(), "Promos");

    const QRect frame = browser->frameGeometry();
    const QRect main = w.frameGeometry();
    const QRect screen = browser->screen()->availableGeometry();
    SCOPED_TRACE("browser " + text(frame) + ", main window " + text(main) + ", screen "
                 + text(screen));
    EXPECT_TRUE(screen.contains(frame));
    // A screen with room for the browser beside the main window (a station's; not the offscreen
    // platform's 800 pixels): it stands there, as wide as its names need or the room allows.
    const int borders = frame.width() - browser->width();
    const int room = std::max(main.left() - screen.left(), screen.right() - main.right());
    if (room >= browser->minimumWidth() + borders) {
        EXPECT_FALSE(frame.intersects(main)) << "beside the main window";
        for (const auto &[what, button] : buttonsOf(w)) {
            EXPECT_FALSE(frame.intersects(onDesktop(button))) << "over " << what;
        }
    }

    CGridSort &list = *browser->filelist;
    const int cell =
        list.columnWidth(0)
        - 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    const QFontMetricsF metrics(list.font());
    QStringList names;
    QStringList shown;
    for (int row = 1; row <= list.Rows(); ++row) {
        names << list.CellText(1, row);
        shown << browser->shownName(row);
    }
    if (room >= browser->minimumWidth() + borders && shown != names) {
        EXPECT_GE(frame.width(), std::min(room, browser->maximumWidth() + borders))
            << "names cut in a browser narrower than the room beside the main window";
    }
    for (const auto &promo : promos) {
        SCOPED_TRACE(promo.name.toStdString());
        const int row = int(names.indexOf(promo.name));
        ASSERT_GE(row, 0);
        const QString &text = shown[row];
        EXPECT_TRUE(showsWhole(text, promo.words)) << text.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(text), cell) << text.toStdString() << " cut again";
        for (const QString &other : names) {
            EXPECT_TRUE(other == promo.name || !couldBe(text, other))
                << text.toStdString() << " could be " << other.toStdString();
        }
    }

    // The operator goes by what the rows show: a double click on the one that shows a promo's
    // words inserts that promo.
    for (const auto &promo : promos) {
        SCOPED_TRACE(promo.name.toStdString());
        const auto showing = std::find_if(shown.begin(), shown.end(), [&](const QString &text) {
            return showsWhole(text, promo.words)
                   && (promo.words.contains("Cut") || !text.contains("Cut"));
        });
        ASSERT_NE(showing, shown.end());
        const int row = int(showing - shown.begin());
        const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
        settle();
        const CustomCellListbox &playlist = *w.CSchedList;
        ASSERT_GT(playlist.ListCount(), 0);
        EXPECT_EQ(playlist.Cell(playlist.ListIndex(), PlaylistColumn::Name), promo.name);
    }
}

// Six promos of a station alike but for a word in their middles and their numbers, in the browser
// beside the main window, however narrow the screen leaves it: each shows whole words and
// numbers of its name, never pieces of them.
TEST_F(DeskTest, AlikeNamesShowWholeWordsInTheBrowser)
{
    const QStringList promos = {"Station Promo Autumn Evening News 1.dv",
                                "Station Promo Autumn Evening News 2.dv",
                                "Station Promo Autumn Morning News 1.dv",
                                "Station Promo Summer Evening News 1.dv",
                                "Station Promo Summer Evening News 2.dv",
                                "Station Promo Winter Evening News 1.dv"};
    const QString folder = clipRoot() + QStringLiteral("/Promos");
    QDir().mkpath(folder);
    const QString clip = DvFixture::make(home(), QStringLiteral("promo.dv"), false, 10);
    ASSERT_FALSE(clip.isEmpty());
    for (const QString &promo : promos) {
        ASSERT_TRUE(QFile::copy(clip, folder + "/" + promo));
    }
    Window1 &w = startUp({}, QStringLiteral("NTSC"));
    clipselect *browser = openBrowser(w);
    ASSERT_NE(browser, nullptr);
    for (int row = 1; row <= browser->filelist->Rows(); ++row) {
        const QString name = browser->filelist->CellText(1, row);
        const QString shown = browser->shownName(row);
        SCOPED_TRACE(name.toStdString() + " shows as " + shown.toStdString());
        EXPECT_TRUE(piecesWhole(shown, name)) << "a piece of a word";
    }
}

// A report comes in while the operator works in the main window and the clip browser: the error
// display opens covering none of the transport, the menus, the list's buttons, the columns and
// clocks the operator reads, nor the browser's list and insert buttons, where the screen has room
// for that; where it has not, none of the transport, then as few of the clocks, the menus and the
// list's buttons as the screen allows. The operator moves it; the reports after that bring it in
// front where the operator put it, without the keyboard; closed, it opens there again with the next
// report.
TEST_F(DeskTest, TheErrorDisplayKeepsClearOfTheControlsAndWhereTheOperatorPutsIt)
{
    Window1 &w = startUp();
    clipselect *browser = openBrowser(w);
    ASSERT_NE(browser, nullptr);
    diserror_win *display = report();
    ASSERT_NE(display, nullptr);

    const QRect frame = display->frameGeometry();
    const QRect screen = display->screen()->availableGeometry();
    SCOPED_TRACE("error display " + text(frame) + ", main window " + text(w.frameGeometry())
                 + ", browser " + text(browser->frameGeometry()) + ", screen " + text(screen));
    EXPECT_TRUE(screen.contains(frame));
    QList<Control> controls = buttonsOf(w) + readoutsOf(w);
    controls << Control{"the menus", w.menuBar()} << Control{"the clip list", browser->filelist}
             << Control{"< Insert", browser->BevelButton1}
             << Control{"< Insert at End", browser->BevelButton3};
    QList<QRect> places;
    for (const auto &[what, control] : std::as_const(controls)) {
        places << onDesktop(control);
    }
    if (roomClearOf(places, frame.size(), screen)) {
        for (const auto &[what, control] : std::as_const(controls)) {
            EXPECT_FALSE(frame.intersects(onDesktop(control)))
                << "over " << what << " at " << text(onDesktop(control));
        }
    }
    // A click meant for "File" does not land on a report: the menus stay in reach, after the
    // transport and the clocks, before the list's buttons.
    EXPECT_TRUE(leavesInSight(frame, w, screen));

    // The operator moves it to the other corner of the screen and goes on in the playlist, the
    // keys back from the browser (Escape).
    const QPoint corner = frame.left() - screen.left() > screen.right() - frame.right()
                              ? screen.topLeft()
                              : QPoint(screen.right() + 1 - frame.width(), screen.top());
    const QPoint moved = corner + QPoint(0, screen.height() - frame.height());
    ASSERT_TRUE(moveAsTheOperator(display, moved))
        << "to " << moved.x() << "," << moved.y() << ": at " << text(display->frameGeometry());
    QTest::keyClick(browser->filelist, Qt::Key_Escape);
    QTest::mouseClick(w.CSchedList->viewport(), Qt::LeftButton);
    const bool focus = QGuiApplication::platformName() == QLatin1String("xcb");
    if (focus) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(report(), display);
        EXPECT_EQ(display->frameGeometry().topLeft(), moved);
        if (focus) {
            EXPECT_EQ(QApplication::activeWindow(), &w) << "the keyboard stays in the main window";
        }
    }

    display->close();
    settle();
    display = report();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->frameGeometry().topLeft(), moved) << "opens where the operator put the last";
    EXPECT_EQ(display->ListBox1->topLevelItemCount(), 1);
}

// The automation panel, however it opens (Automation › Show Automation Window, start-up with
// automation on, automation turned on in Preferences): where it fits beside the main window on the
// screen, the two stand side by side, 10 pixels apart, the main window not moved where the panel
// fits beside it as it stands, else moved as little as that needs, over no other window. The
// program's other windows (the clip browser, the Error Display) are no reason to cover the main
// window's controls: the panel stands over one of them where only so the two stand side by side.
// Only where they do not fit does the panel go over the main window, and then over none of the
// transport, as few of the clocks as the screen allows, then as few of the list's buttons. It
// stands in front of the main window, also once the operator is back in the main window.
TEST_F(DeskTest, TheAutomationPanelStandsBesideTheMainWindowOrSparesTheTransport)
{
    enum class Opens { FromTheMenu, FromPreferences, AtStartUp };

    struct Case
    {
        const char *name;
        // Brings the desk up to where the operator opens the panel; false when it did not come.
        std::function<bool(Window1 &)> before;
        Opens opens = Opens::FromTheMenu;
    };

    const auto screenOf = [](const Window1 &w) { return w.screen()->availableGeometry(); };
    const auto asStartedUp = [](Window1 &) { return true; };
    const auto reported = [this](Window1 &) { return report() != nullptr; };
    const Case cases[] = {
        {"the main window where start-up puts it", asStartedUp},
        {"the main window moved to the right edge of the screen",
         [screenOf](Window1 &w) {
             const QRect screen = screenOf(w);
             const QRect frame = w.frameGeometry();
             return moveAsTheOperator(
                 &w,
                 QPoint(screen.right() + 1 - frame.width(), screen.bottom() + 1 - frame.height()));
         }},
        {"the main window moved to the left edge of the screen",
         [screenOf](Window1 &w) {
             return moveAsTheOperator(&w, QPoint(screenOf(w).left(), w.frameGeometry().top()));
         }},
        {"the main window widened",
         [](Window1 &w) {
             return resizeAndWait(&w, QSize(1100, w.height())) && waitUntilPlaced(&w);
         }},
        {"the main window beside the browser",
         [this](Window1 &w) { return openBrowser(w) != nullptr; }},
        {"the Error Display up", reported},
        {"start-up with automation on", asStartedUp, Opens::AtStartUp},
        {"automation turned on in Preferences", asStartedUp, Opens::FromPreferences},
        {"automation turned on in Preferences, the Error Display up",
         reported,
         Opens::FromPreferences},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window1 &w = c.opens == Opens::AtStartUp
                         ? startUp({QStringLiteral("Automation On"), QStringLiteral("true")})
                         : startUp();
        autowin *panel = shownWindow<autowin>();
        Desk before;
        if (c.opens == Opens::AtStartUp) {
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(waitUntilPlaced({&w, panel}));
            before = deskBut(w, panel);
        } else {
            ASSERT_EQ(panel, nullptr);
            ASSERT_TRUE(waitUntilPlaced(&w));
            ASSERT_TRUE(c.before(w));
            before = deskBut(w, nullptr);
            if (c.opens == Opens::FromTheMenu) {
                Menubar2::get().choose(QStringLiteral("ShowAutoWin"));
            } else {
                // On ticked on the Automation page, then OK.
                Menubar2::get().choose(QStringLiteral("MenuPrefs"));
                prefs_win *prefs = shownWindow<prefs_win>();
                ASSERT_NE(prefs, nullptr);
                prefs->TabPanel1->setCurrentIndex(4);
                QTest::mouseClick(prefs->autooncheck,
                                  Qt::LeftButton,
                                  {},
                                  QPoint(8, prefs->autooncheck->height() / 2)); // its box
                ASSERT_TRUE(prefs->autooncheck->isChecked());
                QTest::mouseClick(prefs->PushButton1, Qt::LeftButton);
                settle();
            }
            panel = shownWindow<autowin>();
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(waitUntilPlaced({&w, panel}));
        }
        // In front of the main window, in the window manager's stacking (where it stands over
        // the main window, its event clock and buttons are in sight), and kept there when the
        // operator goes back to the main window.
        EXPECT_TRUE(waitUntilStackedAbove(panel, &w)) << "the panel behind the main window";
        ASSERT_TRUE(clickAsTheOperator(&w));
        EXPECT_TRUE(waitUntilStackedAbove(panel, &w))
            << "the panel behind the main window once the operator is back in it";
        const QRect frame = panel->frameGeometry();
        const QRect screen = screenOf(w);
        EXPECT_TRUE(screen.contains(frame)) << text(frame) << " on " << text(screen);
        // At start-up the main window's frame is guessed before it is shown: the gap may be as
        // much wider as the guess's borders are.
        EXPECT_TRUE(standsClear(frame,
                                w,
                                before,
                                {kGapBeside, kGapBeside + (c.opens == Opens::AtStartUp ? 8 : 0)},
                                true,
                                true,
                                screen));

        // Asked for again, it comes in front where it is: neither moves.
        const QRect main = w.frameGeometry();
        Menubar2::get().choose(QStringLiteral("ShowAutoWin"));
        ASSERT_EQ(shownWindow<autowin>(), panel);
        ASSERT_TRUE(waitUntilPlaced({&w, panel}));
        EXPECT_EQ(panel->frameGeometry(), frame);
        EXPECT_EQ(w.frameGeometry(), main);
        TearDown();
        SetUp();
    }
}

// The clip browser ("+"), Item Settings (its button, on a row, stopped) and Movie Stats (the
// menu), opened with the main window where start-up puts it, the Error Display up or not: each
// stands beside the main window where the two fit side by side on the screen, as the automation
// panel does (the browser frame to frame, the others 10 pixels apart), the main window moved as
// little as that needs; only where they do not fit does it go over the main window, sparing the
// transport, then the clocks.
TEST_F(DeskTest, TheWindowsOpenedFromTheMainWindowStandBesideIt)
{
    struct Case
    {
        const char *window;
        int gap;
        std::function<QWidget *(Window1 &)> open;
    };

    const Case cases[] = {
        {"the clip browser",
         0,
         [](Window1 &w) {
             QTest::mouseClick(w.cschedadd, Qt::LeftButton);
             return clipselect::exists() && clipselect::get().isVisible() ? &clipselect::get()
                                                                          : nullptr;
         }},
        {"Item Settings", kGapBeside, &openItemSettings},
        {"Movie Stats", kGapBeside, &openMovieStats},
    };
    // A promo whose name the browser widens for, as far as the screen leaves beside the main
    // window.
    const QString folder = clipRoot() + QStringLiteral("/Promos");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_FALSE(
        DvFixture::make(folder,
                        QStringLiteral("Station Promo Autumn Evening News Weekend Extended Cut.dv"),
                        false,
                        10)
            .isEmpty());
    for (const bool reported : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.window) + (reported ? ", the Error Display up" : ""));
            Window1 &w = startUp();
            ASSERT_TRUE(waitUntilPlaced(&w));
            if (reported) {
                ASSERT_NE(report(), nullptr);
            }
            const Desk before = deskBut(w, nullptr);
            QWidget *window = c.open(w);
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(waitUntilPlaced({&w, window}));
            const QRect frame = window->frameGeometry();
            const QRect screen = w.screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(frame)) << text(frame) << " on " << text(screen);
            EXPECT_TRUE(standsClear(frame, w, before, {c.gap, c.gap}, c.gap > 0, true, screen));
            TearDown();
            SetUp();
        }
    }
}

// What an operator loses when a window of the program covers part of another, the most needed
// first: of the main window, the transport, the clocks, the menus, the list's buttons; then the
// newest reports (the heading and the first few reports at the top of the
// Error Display's list, 100 pixels) and the automation
// panel's event clock; the panel's buttons; the lists: the main window's list and meter, the clip
// browser's list and buttons, and the panel's list of events. Each rank holds the places as they
// stand now, but those of window but.
QList<QList<QRect>> DeskTest::controlsToSee(const Window1 &w, const QWidget *but)
{
    QList<QList<QRect>> ranks(7);
    const auto add = [&ranks](int rank, std::initializer_list<const QWidget *> controls) {
        for (const QWidget *control : controls) {
            ranks[rank] << onDesktop(control);
        }
    };
    add(0, {w.PLay_bt, w.Jpause_bt, w.Jump_bt, w.PAUSE_BT, w.Pauseend_bt, w.STOP_BT});
    for (const QWidget *clock : clocksOf(w)) {
        ranks[1] << onDesktop(clock);
    }
    add(2, {w.menuBar()});
    add(3,
        {w.OpenSched_bt,
         w.cschedadd,
         w.cscheddelete,
         w.cSchedUp,
         w.cSchedDwn,
         w.cschededitio,
         w.BevelButton1});
    add(6, {w.CSchedList, w.audiometerdis, w.curschedule_lbl});
    if (diserror_win::exists() && diserror_win::get().isVisible() && &diserror_win::get() != but) {
        const QRect list = onDesktop(diserror_win::get().ListBox1);
        ranks[4] << QRect(list.topLeft(), QSize(list.width(), std::min(list.height(), 100)));
    }
    if (autowin *panel = autowin::opened(); panel && panel->isVisible() && panel != but) {
        add(4, {panel->nexttimedis, panel->nexteventdis});
        add(5, {panel->AutoOnOff, panel->DskOnOff, panel->LogoOnOff});
        for (const auto *group : {&panel->Switch_bt, &panel->Preview_bt}) {
            for (const QWidget *button : *group) {
                ranks[5] << onDesktop(button);
            }
        }
        for (const auto *group : {&panel->Logobox, &panel->GPIBox}) {
            for (const QWidget *box : *group) {
                ranks[5] << onDesktop(box);
            }
        }
        add(6, {panel->eventlist});
    }
    if (clipselect::exists() && clipselect::get().isVisible() && &clipselect::get() != but) {
        const clipselect &browser = clipselect::get();
        add(6,
            {browser.filelist,
             browser.BevelButton1,
             browser.BevelButton3,
             browser.PushButton1,
             browser.PushButton2,
             browser.InsertLive_BT,
             browser.InsertLiveEnd_BT});
    }
    return ranks;
}

// The program's windows opened in turn, on the screens stations have: the Error Display (a
// report), the automation panel (the menu, or start-up), the clip browser ("+"), Item Settings
// (its button) and Movie Stats (the menu). Each stands clear of every window of the program where
// the screen has room for it and them, the main window (with the windows beside it) moved as
// little as that needs, but not by a report: at 1600 x 1000 the panel and the Error Display stand
// one above the other beside the main window, and the browser, the main window and Item Settings
// side by side. Where the screen has no room, a window covers as few as it can of the main
// window's transport, clocks, menus and list buttons, rank by rank, then of the newest reports and
// the panel's event clock, of the panel's buttons, then of the lists. A report after them brings
// the Error Display in front where it stands.
TEST_F(DeskTest, TheProgramsWindowsStandClearOfEachOtherWhereTheScreenHasRoom)
{
    enum class Opening { Report, Panel, Browser, ItemSettings, MovieStats };

    struct Step
    {
        Opening opens;
        std::function<QWidget *(Window1 &)> open;
        std::pair<int, int> gap;
        bool rightFirst;
    };

    const auto step = [this](Opening opens) -> Step {
        switch (opens) {
        case Opening::Report:
            return {opens, [this](Window1 &) { return report(); }, {10, 10}, true};
        case Opening::Panel:
            return {opens,
                    [](Window1 &) -> QWidget * {
                        Menubar2::get().choose(QStringLiteral("ShowAutoWin"));
                        return shownWindow<autowin>();
                    },
                    {10, 10},
                    true};
        case Opening::Browser:
            return {opens,
                    [](Window1 &w) -> QWidget * {
                        QTest::mouseClick(w.cschedadd, Qt::LeftButton);
                        return clipselect::exists() && clipselect::get().isVisible()
                                   ? &clipselect::get()
                                   : nullptr;
                    },
                    {0, 0},
                    false};
        case Opening::ItemSettings:
            return {opens, &openItemSettings, {10, 10}, true};
        case Opening::MovieStats:
            return {opens, &openMovieStats, {10, 10}, true};
        }
        return {};
    };

    const struct
    {
        const char *name;
        QList<Opening> order;
        bool automation = false; // on at start-up: the panel opens with the main window
    } orders[] = {
        {"the Error Display, the panel, the browser, Item Settings",
         {Opening::Report, Opening::Panel, Opening::Browser, Opening::ItemSettings}},
        {"the browser, Item Settings, the Error Display",
         {Opening::Browser, Opening::ItemSettings, Opening::Report}},
        {"the panel, the Error Display, Movie Stats",
         {Opening::Panel, Opening::Report, Opening::MovieStats}},
        {"automation on at start-up, the Error Display, the browser",
         {Opening::Report, Opening::Browser},
         true},
    };

    for (const auto &order : orders) {
        SCOPED_TRACE(order.name);
        Window1 &w = order.automation
                         ? startUp({QStringLiteral("Automation On"), QStringLiteral("true")})
                         : startUp();
        QList<QWidget *> shown = {&w};
        if (order.automation) {
            shown << shownWindow<autowin>();
            ASSERT_NE(shown.last(), nullptr);
        }
        ASSERT_TRUE(waitUntilPlaced(shown));
        for (const Opening opening : order.order) {
            const Step s = step(opening);
            const Desk before = deskBut(w, nullptr);
            QWidget *window = s.open(w);
            ASSERT_NE(window, nullptr);
            shown << window;
            ASSERT_TRUE(waitUntilPlaced(shown));
            const QRect frame = window->frameGeometry();
            const QRect screen = w.screen()->availableGeometry();
            SCOPED_TRACE(window->windowTitle().toStdString() + " at " + text(frame));
            // A report moves no window from under the operator's pointer.
            EXPECT_TRUE(standsClear(
                frame, w, before, s.gap, s.rightFirst, opening != Opening::Report, screen));
            EXPECT_TRUE(waitUntilStackedAbove(window, &w)) << "behind the main window";
            // Where it covers part of another window, no place on the screen covers less that
            // matters (the places of the others as they stand now).
            const QList<QList<QRect>> ofOthers = controlsToSee(w, window);
            const QList<qint64> covered = touchedBy(frame, ofOthers);
            QList<qint64> least = covered;
            for (int y = screen.top(); y + frame.height() - 1 <= screen.bottom(); y += 4) {
                for (int x = screen.left(); x + frame.width() - 1 <= screen.right(); x += 4) {
                    least = std::min(least, touchedBy(QRect(QPoint(x, y), frame.size()), ofOthers));
                }
            }
            EXPECT_LE(covered, least) << "controls covered, rank by rank, where fewer could be";
        }
        // A report after them all: the Error Display comes in front where it stands.
        if (diserror_win *display = shownWindow<diserror_win>()) {
            const QRect where = display->frameGeometry();
            ASSERT_EQ(report(), display);
            EXPECT_EQ(display->frameGeometry(), where);
            for (const QWidget *other : std::as_const(shown)) {
                if (other != display) {
                    EXPECT_TRUE(waitUntilStackedAbove(display, other))
                        << other->windowTitle().toStdString();
                }
            }
        }
        TearDown();
        SetUp();
    }
}
} // namespace
