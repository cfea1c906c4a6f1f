/*
 * Starts the program for window tests and judges where its windows land. startUp writes a
 * preferences file that points both roots at the test's clips folder, then start builds the App,
 * opens it and the main window, advances the fixture's clock past the splash and settles. TearDown
 * settles, runs the base teardown, destroys the App and settles again. For geometry, touchedBy
 * counts how much of each rank of rectangles a frame touches, leavesInSight compares that with the
 * best place on the area, and standsClear tries its placement rules in order before falling back
 * to leavesInSight. topLevels supplies the windows that shownWindow and framesBut look through.
 */
#include "tests/windows/StationFixture.h"

#include "console/Colorbar.h"
#include "core/Menubar2.h"
#include "editor/EdIOWin.h"
#include "info/MovieStatsWin.h"
#include "library/clipselect.h"
#include "platform/Controls.h"
#include "platform/WindowPlacement.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "sync/autowin.h"
#include "tests/core/PrefsFile.h"
#include "tests/support/WindowWait.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <optional>
#include <utility>

namespace {
// The splash stands 121 ticks: 2016.7 ms on the clock.
constexpr qint64 kSplashMs = 2017;

// How many of each of ranks place touches.
QList<int> touched(const QRect &place, const QList<QList<QRect>> &ranks)
{
    // touchedBy gives two entries per rank, a count and then an area, so taking every even entry
    // keeps only the counts: {t0, a0, t1, a1} becomes {t0, t1}.
    const QList<qint64> both = touchedBy(place, ranks);
    QList<int> counts;
    for (qsizetype i = 0; i < both.size(); i += 2) {
        counts << int(both[i]);
    }
    return counts;
}

// The least that a frame of size standing wholly on area touches of ranks, the first rank first:
// the places tried are 4 pixels apart.
QList<int> leastTouched(const QList<QList<QRect>> &ranks, QSize size, const QRect &area)
{
    QList<int> least;
    // The bounds keep each tried frame wholly inside area. When size is larger than area, no place
    // is tried and least stays empty.
    for (int y = area.top(); y + size.height() - 1 <= area.bottom(); y += 4) {
        for (int x = area.left(); x + size.width() - 1 <= area.right(); x += 4) {
            const QList<int> counts = touched(QRect(QPoint(x, y), size), ranks);
            // QList compares lexicographically, so a place that touches fewer items of an earlier
            // rank always wins: {0, 3, 1, 0} is less than {1, 0, 0, 0}.
            if (least.isEmpty() || counts < least) {
                least = counts;
            }
        }
    }
    return least;
}
} // namespace

void StationFixture::TearDown()
{
    // Settling before the base teardown lets deferred deletions and queued calls run while the App
    // still exists; the second settle runs whatever destroying the App posted.
    settle();
    TavroTest::TearDown();
    m_app.reset();
    settle();
}

QString StationFixture::clipRoot() const
{
    return home() + QStringLiteral("/clips");
}

Window1 &StationFixture::startUp(const QStringList &more, const QString &standard)
{
    QDir().mkpath(clipRoot());
    // The list alternates keys and values, and more is appended after the defaults. Output Format
    // is built from the standard, giving "Apple Firewire PAL" for PAL.
    writePrefsFile(QStringList{QStringLiteral("Clip Base Path"),
                               clipRoot(),
                               QStringLiteral("Schedule Base Path"),
                               clipRoot(),
                               QStringLiteral("Clip Video Standard"),
                               standard,
                               QStringLiteral("Output Device"),
                               QStringLiteral("Firewire"),
                               QStringLiteral("Output Format"),
                               QStringLiteral("Apple Firewire ") + standard,
                               QStringLiteral("Relay IP"),
                               QStringLiteral("127.0.0.1")}
                   + more);
    return start();
}

Window1 &StationFixture::start()
{
    m_app = std::make_unique<App>();
    m_app->Event_Open();
    Window1 &w = Window1::get();
    w.Event_Open();
    // Moving the fixture's clock past the splash's time lets start-up go on without a real wait;
    // settle then runs what that triggered.
    clock.advance(kSplashMs);
    settle();
    return w;
}

QList<QWidget *> StationFixture::startTheDesk(bool automation)
{
    Window1 &w = startUp({QStringLiteral("Automation On"),
                          automation ? QStringLiteral("true") : QStringLiteral("false")});
    EXPECT_TRUE(waitUntilPlaced(&w));
    // The height is set to 700 and the width kept. Placement is awaited again because resizing can
    // move the frame.
    EXPECT_TRUE(resizeAndWait(&w, QSize(w.width(), 700)));
    EXPECT_TRUE(waitUntilPlaced(&w));
    // The list's + button opens the clip browser, which inUse then reaches through
    // clipselect::get().
    QTest::mouseClick(w.cschedadd, Qt::LeftButton);
    QList<QWidget *> inUse = {&w, &clipselect::get()};
    if (automation) {
        inUse << shownWindow<autowin>();
    }
    // shownWindow returns nullptr when the automation panel was not shown, and this check reports
    // that case.
    EXPECT_FALSE(inUse.contains(nullptr));
    EXPECT_TRUE(waitUntilPlaced(inUse));
    return inUse;
}

void StationFixture::settle()
{
    // Objects scheduled with deleteLater are removed explicitly, because processEvents alone does
    // not deliver DeferredDelete events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

std::string StationFixture::describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

QList<Control> StationFixture::buttonsOf(const Window1 &w)
{
    // The order matters: leavesInSight treats the first six entries (PLAY to STOP) as the
    // transport and the rest as the list's buttons.
    return {{"PLAY", w.PLay_bt},
            {"CUE", w.Jpause_bt},
            {"JUMP", w.Jump_bt},
            {"PAUSE", w.PAUSE_BT},
            {"PAUSE@END", w.Pauseend_bt},
            {"STOP", w.STOP_BT},
            {"Load Schedule", w.OpenSched_bt},
            {"+", w.cschedadd},
            {"-", w.cscheddelete},
            {"up", w.cSchedUp},
            {"down", w.cSchedDwn},
            {"item settings", w.cschededitio},
            {"Reload", w.BevelButton1}};
}

QWidget *StationFixture::openItemSettings(Window1 &w)
{
    // Row 0 is selected next, and it is the added Live row only when the list was empty.
    addRow({QStringLiteral("Live"), QStringLiteral("Live Event Timed"), QStringLiteral("10")});
    w.CSchedList->setListIndex(0);
    QTest::mouseClick(w.cschededitio, Qt::LeftButton);
    return shownWindow<EdIOWin>();
}

QWidget *StationFixture::openMovieStats(Window1 &)
{
    Menubar2::get().choose(QStringLiteral("ShowMovieStats"));
    return shownWindow<MovieStatsWin>();
}

QList<const QWidget *> StationFixture::clocksOf(const Window1 &w)
{
    return {w.current_lbl,
            w.dtime_lbl,
            w.ctime_lbl,
            w.mtime_lbl,
            w.playprogress,
            w.TotalSchedTime,
            w.backtime_lbl,
            w.Showends_lbl};
}

void StationFixture::press(QWidget *window, int key)
{
    window->activateWindow();
    // A window with no focus widget receives the key itself.
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key(key));
    settle();
}

void StationFixture::addRow(const QStringList &cells)
{
    CustomCellListbox &grid = *Window1::get().CSchedList;
    // The count before AddRow is the index of the new row.
    const int row = grid.ListCount();
    grid.AddRow();
    for (int c = 0; c < cells.size(); ++c) {
        // Cells are written from column 1 on; column 0 is left as AddRow made it.
        grid.setCell(row, c + 1, cells[c]);
    }
    // Each row gets an id made from its index, so the third row is "I2".
    grid.setCell(row, PlaylistColumn::ItemId, QStringLiteral("I%1").arg(row));
    grid.setCell(row, PlaylistColumn::AutoString, QString(38, QLatin1Char('0')));
}

// Each place that overlaps the frame adds 1 to the count and the area of the overlap to the area.
// For a frame at 0,0 10x10 and a rank of 5,5 10x10 and 20,20 5x5, the rank gives touched 1 and
// area 25; a place that does not overlap adds an empty rectangle of area 0.
QList<qint64> touchedBy(const QRect &frame, const QList<QList<QRect>> &ranks)
{
    QList<qint64> counts;
    for (const QList<QRect> &rank : ranks) {
        qint64 touched = 0;
        qint64 area = 0;
        for (const QRect &place : rank) {
            const QRect covered = place.intersected(frame);
            touched += covered.isEmpty() ? 0 : 1;
            area += qint64(covered.width()) * covered.height();
        }
        counts << touched << area;
    }
    return counts;
}

bool StationFixture::roomClearOf(const QList<QRect> &rects, QSize size, const QRect &area)
{
    // The search stops at the first clear place, scanning row by row in 4-pixel steps. With no
    // rects, any place that fits gives true.
    for (int y = area.top(); y + size.height() - 1 <= area.bottom(); y += 4) {
        for (int x = area.left(); x + size.width() - 1 <= area.right(); x += 4) {
            const QRect place(QPoint(x, y), size);
            if (std::none_of(rects.begin(), rects.end(), [&place](const QRect &rect) {
                    return rect.intersects(place);
                })) {
                return true;
            }
        }
    }
    return false;
}

testing::AssertionResult
StationFixture::leavesInSight(const QRect &frame, const Window1 &w, const QRect &area)
{
    const QList<Control> buttons = buttonsOf(w);
    const QList<const QWidget *> clocks = clocksOf(w);
    const auto onDesktop = [](const QWidget *control) {
        return QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
    };
    // The ranks are, in order: 0 the transport, 1 the clocks, 2 the menu bar and 3 the list's
    // buttons. Their order decides which losses count most.
    QList<QList<QRect>> ranks(4);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        ranks[i < 6 ? 0 : 3] << onDesktop(buttons[i].second);
    }
    for (const QWidget *clock : clocks) {
        ranks[1] << onDesktop(clock);
    }
    ranks[2] << onDesktop(w.menuBar());
    const QList<int> covered = touched(frame, ranks);
    const QList<int> least = leastTouched(ranks, frame.size(), area);
    // The check passes when the frame is lexicographically no worse than the best place tried on
    // area.
    if (covered <= least) {
        return testing::AssertionSuccess();
    }
    const auto counts = [](const QList<int> &c) {
        return QStringLiteral(
                   "%1 of the transport, %2 clocks, %3 menu bar, %4 of the list's buttons")
            .arg(c[0])
            .arg(c[1])
            .arg(c[2])
            .arg(c[3])
            .toStdString();
    };
    return testing::AssertionFailure()
           << "over " << counts(covered) << " at " << text(frame) << " on " << text(area)
           << "; the least is " << counts(least);
}

StationFixture::Desk StationFixture::deskBut(const Window1 &w, const QWidget *window)
{
    // Both the main window and window are left out of others; the main window's frame is kept
    // apart in main.
    return {w.frameGeometry(), framesBut({&w, window})};
}

namespace {
// Whether the main window's frame and the others' fit on area with gap pixels between them, the
// main window between two columns of the others, the windows of a column one above the other.
bool fitInColumns(QSize main, const QList<QSize> &others, int gap, const QRect &area)
{
    // Each bit of left puts one of the others in the left or right column, so all 2^n splits are
    // tried. Heights start at -gap so that n stacked windows add n-1 gaps: 200 and 250 high with a
    // gap of 10 give 460.
    for (int left = 0; left < (1 << others.size()); ++left) {
        int widths[2] = {0, 0};
        int heights[2] = {-gap, -gap};
        for (qsizetype i = 0; i < others.size(); ++i) {
            const int side = (left >> i) & 1;
            widths[side] = std::max(widths[side], others[i].width());
            heights[side] += others[i].height() + gap;
        }
        int width = main.width();
        bool tall = main.height() > area.height();
        for (int side = 0; side < 2; ++side) {
            // An empty column has width 0 and adds neither width nor a gap beside the main window.
            width += widths[side] > 0 ? widths[side] + gap : 0;
            tall = tall || heights[side] > area.height();
        }
        if (!tall && width <= area.width()) {
            return true;
        }
    }
    return false;
}
} // namespace

testing::AssertionResult StationFixture::standsClear(const QRect &frame,
                                                     const Window1 &w,
                                                     const Desk &before,
                                                     std::pair<int, int> gap,
                                                     bool rightFirst,
                                                     bool mainMoves,
                                                     const QRect &area)
{
    // Passing nullptr keeps the new window in others; the loop below drops it by matching its
    // frame exactly.
    const Desk now = deskBut(w, nullptr);
    QList<QRect> windowsNow = {now.main};
    for (const QRect &other : now.others) {
        if (other != frame) {
            windowsNow << other;
        }
    }
    QList<QRect> windowsBefore = before.others;
    windowsBefore << before.main;
    const auto over = [](const QRect &place, const QList<QRect> &windows) {
        return std::any_of(windows.begin(), windows.end(), [&place](const QRect &window) {
            return window.intersects(place);
        });
    };
    // Any earlier frame missing from the current ones counts as a move, as does any change to the
    // main window's frame.
    const bool moved =
        now.main != before.main
        || std::any_of(before.others.begin(), before.others.end(), [&now](const QRect &other) {
               return !now.others.contains(other);
           });
    const std::string where = " (at " + text(frame) + ", the main window at " + text(now.main)
                              + " from " + text(before.main) + ", on " + text(area) + ")";
    if (!area.contains(frame)) {
        return testing::AssertionFailure() << "not whole on the screen" << where;
    }
    if (moved && !mainMoves) {
        return testing::AssertionFailure() << "the main window moved" << where;
    }
    // The preferred side is tried first, and the first side whose place is on area and clear of
    // the earlier windows decides the result. With the main window's right edge at 999 and a first
    // gap of 8, the right-hand place starts at 1008.
    for (const bool right : {rightFirst, !rightFirst}) {
        const QRect beside(QPoint(right ? before.main.right() + 1 + gap.first
                                        : before.main.left() - gap.first - frame.width(),
                                  before.main.top()),
                           frame.size());
        if (area.contains(beside) && !over(beside, windowsBefore)) {
            const int apart = right ? frame.left() - before.main.right() - 1
                                    : before.main.left() - frame.right() - 1;
            if (frame.top() != beside.top() || apart < gap.first || apart > gap.second || moved) {
                return testing::AssertionFailure()
                       << "not beside the main window at " << text(beside) << ", where there is "
                       << "room" << where;
            }
            return testing::AssertionSuccess();
        }
    }
    // Reached only when neither side had room. If some place was clear, the frame must avoid every
    // current window and nothing may have moved.
    if (roomClearOf(windowsBefore, frame.size(), area)) {
        if (moved || over(frame, windowsNow)) {
            return testing::AssertionFailure()
                   << (moved ? "the main window moved" : "over a window")
                   << ", where there is room clear of every window" << where;
        }
        return testing::AssertionSuccess();
    }
    // The new window's size comes first, followed by the earlier windows. The larger gap is used,
    // so a layout that fits with the widest allowed spacing is required.
    QList<QSize> sizes = {frame.size()};
    for (const QRect &other : before.others) {
        sizes << other.size();
    }
    if (mainMoves && fitInColumns(before.main.size(), sizes, gap.second, area)) {
        // Every pair of current frames, the new one included, must not overlap, and each must lie
        // wholly on area.
        QList<QRect> all = windowsNow;
        all << frame;
        for (qsizetype i = 0; i < all.size(); ++i) {
            for (qsizetype j = i + 1; j < all.size(); ++j) {
                if (all[i].intersects(all[j])) {
                    return testing::AssertionFailure()
                           << text(all[i]) << " over " << text(all[j])
                           << ", where the windows fit side by side" << where;
                }
            }
            if (!area.contains(all[i])) {
                return testing::AssertionFailure()
                       << text(all[i]) << " not whole on the screen" << where;
            }
        }
        return testing::AssertionSuccess();
    }
    // When nothing fits, the result is only how little of the main window's controls the frame
    // hides.
    return leavesInSight(frame, w, area);
}

QList<QRect> StationFixture::framesBut(const QList<const QWidget *> &but)
{
    QList<QRect> frames;
    for (const QWidget *window : topLevels()) {
        const Qt::WindowType type = window->windowType();
        // Popups and tooltips are skipped, so open menus and hints do not count as windows on the
        // desk.
        if (window->isVisible() && !but.contains(window) && type != Qt::Popup
            && type != Qt::ToolTip) {
            frames << window->frameGeometry();
        }
    }
    return frames;
}

std::string StationFixture::text(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

QList<QWidget *> StationFixture::topLevels()
{
    // topLevelWidgets includes hidden windows; shownWindow and framesBut filter by visibility.
    return QApplication::topLevelWidgets();
}
