#include "core/Globals.h"
#include "core/Menubar2.h"
#include "info/MovieStatsWin.h"
#include "info/SplashWin.h"
#include "settings/EasySetupWin.h"
#include "sync/autowin.h"
#include "tests/windows/StationFixture.h"

#include <QApplication>
#include <QTest>

#include <functional>

namespace {
// A window that is asked for again while the main window is in front comes in front of it with the
// keyboard: the menu item of an information window. Where the platform stacks windows for real
// (X11 under a window manager), it is also the top window at its own centre. (The error display
// comes in front without the keyboard: see FocusTest.)
class StackingTest : public StationFixture
{
};

struct Case
{
    const char *window;
    std::function<void()> ask;
    std::function<QWidget *()> find;
};

TEST_F(StackingTest, AWindowAskedForComesInFrontOfTheMainWindow)
{
    const Case cases[] = {
        {"Movie Stats",
         [] { Menubar2::get().choose(QStringLiteral("ShowMovieStats")); },
         [] { return shownWindow<MovieStatsWin>(); }},
        {"About",
         [] { Menubar2::get().choose(QStringLiteral("menuabout")); },
         [] { return shownWindow<SplashWin>(); }},
        {"Automation",
         [] { Menubar2::get().choose(QStringLiteral("ShowAutoWin")); },
         [] { return shownWindow<autowin>(); }},
    };
    Window1 &w = startUp();
    const bool stacked = QGuiApplication::platformName() == QLatin1String("xcb");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        c.ask();
        QWidget *window = c.find();
        ASSERT_NE(window, nullptr);
        // Its own activation, asked for as it maps, has come before the main window's below.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));

        w.raise();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        c.ask();
        EXPECT_EQ(c.find(), window) << "one window, shown again";
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        if (stacked) {
            // The window manager places and restacks in its own time: the centre is taken anew.
            auto centre = [window] { return window->geometry().center(); };
            const bool inFront =
                QTest::qWaitFor([&] { return QApplication::topLevelAt(centre()) == window; });
            QWidget *top = QApplication::topLevelAt(centre());
            EXPECT_TRUE(inFront);
            EXPECT_EQ(top, window) << "in front at " << centre().x() << "," << centre().y() << ": "
                                   << (top ? top->windowTitle().toStdString() : "no window");
        }
    }
}

// A first start: the first-run setup opens once the splash has stood its time, and waits for the
// operator. The splash is not left behind it (nor over it); the operator's OK goes on with the
// start-up, which leaves no splash.
TEST_F(StackingTest, TheSplashIsNotLeftBehindTheFirstRunSetup)
{
    bool splashShown = true;
    QString title;
    dialogs.modals.push_back([&](QDialog &setup) {
        setup.open(); // as exec() shows it, without its loop
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&setup));
        title = setup.windowTitle();
        splashShown = SplashWin::exists() && SplashWin::get().isVisible();
        QTest::mouseClick(static_cast<EasySetupWin &>(setup).PushButton1, Qt::LeftButton);
        return setup.result();
    });
    Window1 &w = start();
    EXPECT_EQ(title, "Easy Setup");
    EXPECT_FALSE(splashShown) << "the splash stood behind the first-run setup";
    EXPECT_FALSE(SplashWin::exists() && SplashWin::get().isVisible());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Globals::get().videostandard, "PAL"); // the setup's first choice, taken by its OK
    EasySetupWin::destroy();
}
} // namespace
