#include "platform/WindowPlacement.h"

#include <QRect>
#include <gtest/gtest.h>

namespace {
// A frame is moved, never resized, to lie in the area; one larger than the area keeps its top left
// corner (its title bar) in the area.
TEST(WindowPlacementTest, AFrameIsMovedWholeIntoTheArea)
{
    const QRect area(0, 28, 1280, 996); // under a desktop bar 28 pixels high

    struct Case
    {
        const char *name;
        QRect frame;
        QPoint placed;
    };

    const Case cases[] = {
        {"inside", {100, 100, 516, 592}, {100, 100}},
        {"past the right edge", {1200, 100, 516, 592}, {764, 100}},
        {"title bar under the desktop bar", {100, 0, 516, 592}, {100, 28}},
        {"title bar above the screen", {100, -40, 516, 592}, {100, 28}},
        {"past the bottom right corner", {1000, 900, 516, 592}, {764, 432}},
        {"left of the screen", {-300, 100, 516, 592}, {0, 100}},
        {"wider than the area", {300, 100, 1500, 592}, {0, 100}},
        {"taller than the area", {100, 500, 516, 1200}, {100, 28}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = fitInto(c.frame, area);
        EXPECT_EQ(placed.topLeft(), c.placed);
        EXPECT_EQ(placed.size(), c.frame.size());
    }
}
} // namespace
