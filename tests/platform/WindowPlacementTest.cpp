#include "platform/WindowPlacement.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/WindowWait.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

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

// A window that opens beside the windows in use (the error display) stands whole in the area, and
// clear of them, as near the first (the main window) as there is room; with no room clear of them
// it stands clear of the controls kept clear in them (the transport, the list and its buttons, the
// clocks), covering as little of the windows as it can; with no room clear of those either, it
// covers as little of those controls as it can.
TEST(WindowPlacementTest, AFrameIsPlacedClearOfTheWindowsInUseAndTheirControls)
{
    const QSize display(436, 340);

    struct Case
    {
        const char *name;
        QRect area;
        QList<QRect> busy;
        QList<QRect> keep;
        std::optional<QPoint> placed; // none: no place clear of the controls, whole in the area
        bool clear = true;            // of the windows in use
        qint64 hidden = 0;            // square pixels of the controls covered
    };

    // A main window 752 x 603 at left, top on a desk, its controls kept clear, and the browser
    // left of it, its list and insert buttons kept clear.
    const auto desk = [](int left, int top, int browserWidth) {
        return std::pair(
            QList<QRect>{{left, top, 752, 603}, {left - browserWidth, top + 20, browserWidth, 553}},
            QList<QRect>{{left + 12, top + 340, 351, 60},                  // transport
                         {left + 383, top + 357, 356, 36},                 // list buttons
                         {left, top + 412, 752, 167},                      // list
                         {left + 383, top + 52, 340, 101},                 // meter, clocks
                         {left + 508, top + 253, 165, 97},                 // list's clocks
                         {left - browserWidth + 9, top + 291, 246, 272}}); // browser
    };
    const auto [small, smallControls] = desk(264, 98, 264);
    const auto [large, largeControls] = desk(424, 198, 424);
    const Case cases[] = {
        {"no window", {0, 28, 1280, 996}, {}, {}, QPoint(0, 28)},
        {"below the main window, the browser at its right",
         {0, 0, 1920, 1080},
         {{0, 0, 952, 725}, {952, 20, 238, 675}},
         {},
         QPoint(0, 725)},
        {"on a 1000 pixel screen, below the main window",
         {0, 0, 1280, 1000},
         {{0, 0, 752, 603}, {752, 0, 238, 553}},
         {},
         QPoint(0, 603)},
        {"room only right of the browser, which is right of the main window",
         {0, 0, 1600, 1000},
         {{0, 0, 900, 1000}, {900, 0, 238, 900}},
         {},
         QPoint(1138, 0)},
        {"no room: a tall main window with the browser at its left",
         {0, 0, 1280, 1000},
         {{264, 75, 752, 925}, {26, 95, 238, 875}},
         {},
         std::nullopt,
         false},
        {"1280 x 800: over the browser's top and the main window's picture",
         {0, 0, 1280, 800},
         small,
         smallControls,
         QPoint(0, 0),
         false},
        {"1600 x 1000: over the main window's right edge, above its list",
         {0, 0, 1600, 1000},
         large,
         largeControls,
         QPoint(1164, 0),
         false},
        {"no room clear of the controls: over the least of them",
         {0, 0, 1000, 600},
         {{0, 0, 1000, 600}},
         {{0, 0, 500, 600}, {500, 0, 500, 400}},
         std::nullopt,
         false,
         436 * 140},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = placeInSight(display, {c.keep}, c.busy, c.area);
        EXPECT_EQ(placed.size(), display);
        EXPECT_TRUE(c.area.contains(placed));
        if (c.placed) {
            EXPECT_EQ(placed.topLeft(), *c.placed);
        }
        qint64 hidden = 0;
        for (const QRect &control : c.keep) {
            const QRect covered = placed.intersected(control);
            hidden += qint64(covered.width()) * covered.height();
        }
        EXPECT_EQ(hidden, c.hidden);
        for (const QRect &frame : c.busy) {
            EXPECT_TRUE(!c.clear || !placed.intersects(frame));
        }
    }
}

// A window opened over the windows in use (Item Settings over the main window) leaves what the
// operator must see in sight: it covers the least of the first rank of keep (the transport, the
// clocks), however much of the next it covers; then the least of the next rank; then of the
// windows in use; then it stands as near the first of them as it can.
TEST(WindowPlacementTest, AFrameIsPlacedWhereItLeavesTheMostNeededInSight)
{
    struct Case
    {
        const char *name;
        QSize size;
        QList<QList<QRect>> keep;
        QList<QRect> busy;
        QRect area;
        QPoint placed;
    };

    const Case cases[] = {
        {"beside the window in use, where there is room",
         {50, 50},
         {{{10, 60, 80, 30}}},
         {{0, 0, 100, 100}},
         {0, 0, 200, 100},
         {100, 0}},
        {"none of the first rank, though more of the second",
         {60, 100},
         {{{0, 0, 10, 100}}, {{50, 0, 50, 100}}},
         {},
         {0, 0, 100, 100},
         {10, 0}},
        {"the least of the windows in use",
         {100, 100},
         {},
         {{0, 0, 100, 100}, {150, 0, 50, 50}},
         {0, 0, 200, 100},
         {100, 0}},
        {"as near the first window in use as there is room",
         {50, 50},
         {},
         {{100, 0, 50, 100}},
         {0, 0, 300, 100},
         {50, 0}},
        {"fewer of a rank's places, though more of their area",
         {30, 50},
         {{{0, 0, 2, 50}, {4, 0, 2, 50}, {8, 0, 2, 50}, {20, 0, 80, 50}}},
         {},
         {0, 0, 100, 50},
         {10, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = placeInSight(c.size, c.keep, c.busy, c.area);
        EXPECT_EQ(placed.size(), c.size);
        EXPECT_EQ(placed.topLeft(), c.placed);
    }
}

// A window that belongs with another (the automation panel with the main window, its owner) covers
// no window of the program where the screen has room: beside the owner, right first, where there
// is room as the owner stands, else elsewhere clear of every window, else beside it with the owner
// (and the windows standing beside it) moved as little as brings them whole onto the screen,
// over no other window; in the column beside the owner, above or below a window standing there.
// Only with no room anywhere does it cover a window: another window rather than the owner's
// places to see, the owner's frame rather than another's places to see.
TEST(WindowPlacementTest, AWindowStandsBesideItsOwnerClearOfEveryWindowWhereThereIsRoom)
{
    const DeskWindow owner{{50, 0, 100, 50}, {{{50, 0, 100, 20}}}}; // its menus to see

    struct Case
    {
        const char *name;
        QSize size;
        QList<DeskWindow> others;
        QRect area;
        std::optional<Beside> placed; // none: the owner stays, the frame over no window
    };

    const Case cases[] = {
        {"beside, where there is room",
         {50, 50},
         {},
         {0, 0, 300, 100},
         Beside{owner.frame, {160, 0, 50, 50}, {}, {}}},
        {"on the left, where it fits there as the owner stands",
         {40, 50},
         {},
         {0, 0, 190, 100},
         Beside{owner.frame, {0, 0, 40, 50}, {}, {}}},
        {"clear of the owner where it stands, rather than beside it with the owner moved",
         {50, 50},
         {},
         {0, 0, 200, 100},
         std::nullopt},
        {"both moved left as far as side by side needs, where nowhere else has room",
         {55, 50},
         {},
         {0, 0, 200, 50},
         Beside{{35, 0, 100, 50}, {145, 0, 55, 50}, {-15, 0}, {}}},
        {"the window standing beside the owner moved with it",
         {62, 50},
         {{{15, 0, 25, 50}, {}}},
         {0, 0, 210, 50},
         Beside{{38, 0, 100, 50}, {148, 0, 62, 50}, {-12, 0}, {0}}},
        {"in the column beside the owner, below the window standing there",
         {50, 40},
         {{{160, 0, 50, 30}, {}}},
         {0, 0, 260, 80},
         Beside{owner.frame, {160, 40, 50, 40}, {}, {0}}},
        {"over another window rather than over the owner's menus, where no place is clear",
         {50, 50},
         {{{0, 0, 45, 50}, {}}},
         {0, 0, 150, 50},
         Beside{owner.frame, {0, 0, 50, 50}, {}, {0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Beside placed = placeBeside(c.size, 10, Side::Right, owner, c.others, c.area);
        EXPECT_EQ(placed.window.size(), c.size);
        EXPECT_TRUE(c.area.contains(placed.window));
        if (c.placed) {
            EXPECT_EQ(placed.owner, c.placed->owner);
            EXPECT_EQ(placed.window, c.placed->window);
            EXPECT_EQ(placed.moved, c.placed->moved);
            EXPECT_EQ(placed.carried, c.placed->carried);
            continue;
        }
        EXPECT_EQ(placed.owner, owner.frame);
        EXPECT_FALSE(placed.window.intersects(owner.frame));
        for (const DeskWindow &other : c.others) {
            EXPECT_FALSE(placed.window.intersects(other.frame));
        }
    }

    // A window that opens by itself (a report) moves its owner not at all: it covers the owner's
    // frame, clear of its menus, where side by side needs a move.
    const Beside stays =
        placeBeside({55, 50}, 10, Side::Right, owner, {}, {0, 0, 200, 80}, Owner::Stays);
    EXPECT_EQ(stays.owner, owner.frame);
    EXPECT_TRUE(stays.moved.isNull());
    EXPECT_FALSE(stays.window.intersects(owner.keep[0][0]));

    // Over the owner's frame, clear of its menus, rather than over another window's places to see.
    const DeskWindow watched{{0, 0, 45, 50}, {{{0, 0, 45, 50}}}};
    const Beside placed = placeBeside({50, 30}, 10, Side::Right, owner, {watched}, {0, 0, 150, 50});
    EXPECT_FALSE(placed.window.intersects(watched.frame));
    EXPECT_FALSE(placed.window.intersects(owner.keep[0][0]));
    EXPECT_EQ(placed.owner, owner.frame);
}

// A window placed before it is shown opens with its frame, title bar included, where it was put:
// a window manager keeps the place rather than choosing one by its own rule. It makes no difference
// whether the window was made before (a transient window or a message box makes it). One put off
// the screen and kept on it opens whole at the screen's corner.
TEST(WindowPlacementTest, AWindowPlacedBeforeItIsShownOpensWithItsFrameThere)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint inside = area.topLeft() + QPoint(60, 40);

    struct Case
    {
        const char *name;
        std::function<void(QWidget &)> before;
        QPoint asked;
        std::function<void(QWidget &, QPoint)> place;
        QPoint expected;
    };

    const auto nothing = [](QWidget &) {};
    const auto made = [](QWidget &window) { window.winId(); };
    const auto placeAt = [](QWidget &window, QPoint corner) { placeFrameAt(&window, corner); };
    const auto keptOnScreen = [](QWidget &window, QPoint corner) {
        placeFrameAt(&window, corner);
        keepOnScreen(&window);
    };
    const auto movedAndKeptOnScreen = [](QWidget &window, QPoint corner) {
        window.move(corner);
        keepOnScreen(&window);
    };
    const Case cases[] = {
        {"never made", nothing, inside, placeAt, inside},
        {"moved, then kept on screen", nothing, inside, movedAndKeptOnScreen, inside},
        {"moved off the screen, then kept on it",
         nothing,
         area.topLeft() - QPoint(50, 70),
         movedAndKeptOnScreen,
         area.topLeft()},
        {"made already", made, inside, placeAt, inside},
        {"off the screen", nothing, area.topLeft() - QPoint(50, 70), keptOnScreen, area.topLeft()},
        {"off the screen, made already",
         made,
         area.topLeft() - QPoint(50, 70),
         keptOnScreen,
         area.topLeft()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(300, 200);
        c.before(window);
        c.place(window, c.asked);
        window.show();
        ASSERT_TRUE(waitUntilPlaced(&window));
        EXPECT_EQ(window.frameGeometry().topLeft(), c.expected);
    }
}

// A window placed from a frame guessed before the window manager framed it stands wholly on the
// screen once framed, though its true frame is larger than the guess: a window the operator can
// resize, guessed framed as a window of fixed size shown before it (a window manager may draw
// that one's bottom edge thinner than the grip the other gets), its frame put against the
// screen's bottom right corner by the guess. Placed before it is shown, and shown but not framed
// yet, then kept on the screen.
TEST(WindowPlacementTest, AWindowPlacedOnAGuessedFrameStandsOnTheScreenOnceFramed)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget fixedSize;
    fixedSize.setFixedSize(200, 100);
    placeFrameAt(&fixedSize, area.topLeft());
    fixedSize.show();
    ASSERT_TRUE(waitUntilPlaced(&fixedSize));

    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown, not framed yet" : "not shown");
        QWidget window;
        window.setMinimumSize(100, 100);
        window.resize(300, 200);
        if (shown) {
            window.show();
        }
        const QMargins guess = frameMargins(&window);
        const QSize guessed = window.size().grownBy(guess);
        const QPoint corner =
            area.bottomRight() + QPoint(1, 1) - QPoint(guessed.width(), guessed.height());
        if (shown) {
            window.move(corner + QPoint(guess.left(), guess.top()));
            keepOnScreen(&window);
        } else {
            placeFrameAt(&window, corner);
            window.show();
        }
        ASSERT_TRUE(waitUntilPlaced(&window));
        EXPECT_TRUE(area.contains(window.frameGeometry()))
            << testing::PrintToString(window.frameGeometry()) << " on "
            << testing::PrintToString(area) << ", its frame guessed "
            << testing::PrintToString(guess) << ", framed "
            << testing::PrintToString(window.windowHandle()->frameMargins());
    }
}
} // namespace
