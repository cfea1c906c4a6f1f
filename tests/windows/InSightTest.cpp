#include "core/Menubar2.h"
#include "info/SplashWin.h"
#include "schedule/CustomCellListbox.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WindowWait.h"
#include "tests/windows/StationFixture.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <functional>

namespace {
// Windows the operator opens from the main window, on whatever screen the station has (the suite
// runs these on screens of 1920 x 1080, 1600 x 1000 and 1280 x 800 under openbox): they leave the
// transport in sight, and the clocks, the menus and the list's buttons as far as the screen allows,
// and About stays in sight over the main window until it is closed.
class InSightTest : public StationFixture
{
protected:
    static bool underAWindowManager()
    {
        return QGuiApplication::platformName() == QLatin1String("xcb");
    }
};

struct Case
{
    const char *window;
    std::function<QWidget *(Window1 &)> open;
};

// Item Settings and Movie Stats open over none of the transport, and over as few of the clocks,
// then of the menus (a click meant for "File" does not land in them), then of the list's buttons,
// as the screen allows; whole on the screen, with the automation panel or without. Movie Stats
// closes on Escape.
TEST_F(InSightTest, ItemSettingsAndMovieStatsLeaveTheTransportAndTheClocksInSight)
{
    const Case cases[] = {
        {"Item Settings", &openItemSettings},
        {"Movie Stats", &openMovieStats},
    };
    for (const bool automation : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.window) + (automation ? ", automation on" : ""));
            ASSERT_NO_FATAL_FAILURE(startTheDesk(automation));
            Window1 &w = Window1::get();
            QWidget *window = c.open(w);
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(waitUntilPlaced(window));
            const QRect screen = window->screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(window->frameGeometry()))
                << describe(window->frameGeometry()) << " on " << describe(screen);
            // A screen smaller than a station's (the offscreen platform's 800 x 800) has no room.
            if (screen.width() >= 1280 && screen.height() >= 800) {
                EXPECT_TRUE(leavesInSight(window->frameGeometry(), w, screen));
            }
            if (c.window == std::string("Movie Stats")) {
                const QPointer<QWidget> open = window;
                press(window, Qt::Key_Escape);
                EXPECT_TRUE(!open || !open->isVisible()) << "Escape closes it";
            }
            TearDown();
            SetUp();
        }
    }
}

// About, chosen from the menu, stays over the main window when the operator clicks there (the
// window manager raises the main window at the click), until a click on About or Escape closes it.
TEST_F(InSightTest, AboutStaysInFrontOfTheMainWindowWhenTheOperatorClicksThere)
{
    if (!underAWindowManager()) {
        GTEST_SKIP() << "the stacking of windows is the window manager's";
    }
    Window1 &w = startUp();
    ASSERT_TRUE(waitUntilPlaced(&w));
    Menubar2::get().choose(QStringLiteral("menuabout"));
    SplashWin *about = shownWindow<SplashWin>();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(waitUntilPlaced(about));
    const QPoint centre = about->geometry().center();

    QTest::mouseClick(w.CSchedList->viewport(), Qt::LeftButton);
    w.raise();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The window manager restacks in its own time: what stands in front is looked at a while.
    EXPECT_FALSE(QTest::qWaitFor([&] { return QApplication::topLevelAt(centre) != about; }, 500));
    EXPECT_EQ(QApplication::topLevelAt(centre), about) << "About went behind the main window";
    EXPECT_TRUE(about->isVisible());

    const QPointer<QWidget> open = about;
    QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(200, 100));
    settle();
    EXPECT_TRUE(!open || !open->isVisible());
}
} // namespace
