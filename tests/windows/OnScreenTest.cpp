#include "core/Globals.h"
#include "info/diserror_win.h"
#include "sync/autowin.h"
#include "tests/support/WindowWait.h"
#include "tests/windows/StationFixture.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

namespace {
// Windows the program places itself open whole on the screen, title bar included, so the operator
// can reach and move them.
class OnScreenTest : public StationFixture
{
protected:
    // Opens the clip browser beside the main window, then a report comes in: the error display
    // opens whole on the screen, and clear of the windows in use where the screen has room for it.
    void reportBesideTheWindowsInUse(bool automation);
};

TEST_F(OnScreenTest, TheAutomationPanelOpensWholeOnTheScreenBesideTheMainWindow)
{
    Window1 &w = startUp({QStringLiteral("Automation On"), QStringLiteral("true")});
    autowin *panel = shownWindow<autowin>();
    ASSERT_NE(panel, nullptr);
    // Under a window manager both are framed and placed after they are shown.
    ASSERT_TRUE(waitUntilPlaced(panel));
    ASSERT_TRUE(waitUntilPlaced(&w));
    const QRect screen = panel->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(panel->frameGeometry()))
        << "panel " << panel->frameGeometry().x() << "," << panel->frameGeometry().y() << " on a "
        << screen.width() << " x " << screen.height() << " screen";
    // The main window is wider than some screens: its title bar at least is on the screen.
    EXPECT_TRUE(screen.contains(w.frameGeometry().topLeft()));
    if (screen.width() >= w.frameGeometry().width() + 10 + panel->frameGeometry().width()) {
        EXPECT_EQ(panel->frameGeometry().top(), w.frameGeometry().top())
            << "level with the main window";
        EXPECT_GE(panel->frameGeometry().left(), w.frameGeometry().right()) << "beside it";
    } else {
        EXPECT_TRUE(leavesInSight(panel->frameGeometry(), w, screen));
    }
}

// A report comes in while the operator works in the main window and the clip browser (and the
// automation panel): the error display opens whole on the screen, and clear of those windows where
// the screen has room for it beside them.
TEST_F(OnScreenTest, TheErrorDisplayOpensWholeOnTheScreenClearOfTheWindowsInUse)
{
    ASSERT_NO_FATAL_FAILURE(reportBesideTheWindowsInUse(false));
}

TEST_F(OnScreenTest, TheErrorDisplayOpensClearOfTheWindowsInUseWithAutomation)
{
    ASSERT_NO_FATAL_FAILURE(reportBesideTheWindowsInUse(true));
}

void OnScreenTest::reportBesideTheWindowsInUse(bool automation)
{
    // The operator has made the main window taller, to see more of the playlist.
    QList<QWidget *> inUse;
    ASSERT_NO_FATAL_FAILURE(inUse = startTheDesk(automation));
    ASSERT_FALSE(inUse.contains(nullptr));
    Globals::get().dodiserror(QStringLiteral("Error: LoadFile ") + clipRoot()
                              + QStringLiteral("/Commercials/spot-17.dv"));
    diserror_win *display = shownWindow<diserror_win>();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(waitUntilPlaced(display));

    const QRect frame = display->frameGeometry();
    const QRect screen = display->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(frame)) << text(frame) << " on the screen " << text(screen);
    QList<QRect> frames;
    for (const QWidget *window : inUse) {
        frames << window->frameGeometry();
    }
    if (roomClearOf(frames, frame.size(), screen)) {
        for (const QWidget *window : inUse) {
            EXPECT_FALSE(frame.intersects(window->frameGeometry()))
                << text(frame) << " over " << window->windowTitle().toStdString() << " at "
                << text(window->frameGeometry());
        }
    }
}
} // namespace
