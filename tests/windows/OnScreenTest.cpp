#include "sync/autowin.h"
#include "tests/support/WindowWait.h"
#include "tests/windows/StationFixture.h"

#include <QScreen>

namespace {
// Windows the program places itself open whole on the screen, title bar included, so the operator
// can reach and move them.
class OnScreenTest : public StationFixture
{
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
    EXPECT_EQ(panel->frameGeometry().top(), w.frameGeometry().top())
        << "level with the main window";
    // The main window is wider than some screens: its title bar at least is on the screen.
    EXPECT_TRUE(screen.contains(w.frameGeometry().topLeft()));
    if (screen.width() >= w.frameGeometry().width() + 10 + panel->frameGeometry().width()) {
        EXPECT_GE(panel->frameGeometry().left(), w.frameGeometry().right()) << "beside it";
    }
}
} // namespace
