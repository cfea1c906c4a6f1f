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
    QList<int> counts;
    for (const QList<QRect> &rank : ranks) {
        counts << int(std::count_if(rank.begin(), rank.end(), [&place](const QRect &control) {
            return control.intersects(place);
        }));
    }
    return counts;
}

// The least that a frame of size standing wholly on area touches of ranks, the first rank first:
// the places tried are 4 pixels apart.
QList<int> leastTouched(const QList<QList<QRect>> &ranks, QSize size, const QRect &area)
{
    QList<int> least;
    for (int y = area.top(); y + size.height() - 1 <= area.bottom(); y += 4) {
        for (int x = area.left(); x + size.width() - 1 <= area.right(); x += 4) {
            const QList<int> counts = touched(QRect(QPoint(x, y), size), ranks);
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
    clock.advance(kSplashMs);
    settle();
    return w;
}

QList<QWidget *> StationFixture::startTheDesk(bool automation)
{
    Window1 &w = startUp({QStringLiteral("Automation On"),
                          automation ? QStringLiteral("true") : QStringLiteral("false")});
    EXPECT_TRUE(waitUntilPlaced(&w));
    EXPECT_TRUE(resizeAndWait(&w, QSize(w.width(), 700)));
    EXPECT_TRUE(waitUntilPlaced(&w));
    QTest::mouseClick(w.cschedadd, Qt::LeftButton);
    QList<QWidget *> inUse = {&w, &clipselect::get()};
    if (automation) {
        inUse << shownWindow<autowin>();
    }
    EXPECT_FALSE(inUse.contains(nullptr));
    EXPECT_TRUE(waitUntilPlaced(inUse));
    return inUse;
}

void StationFixture::settle()
{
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

void StationFixture::press(QWidget *window, int key)
{
    window->activateWindow();
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key(key));
    settle();
}

void StationFixture::addRow(const QStringList &cells)
{
    CustomCellListbox &grid = *Window1::get().CSchedList;
    const int row = grid.ListCount();
    grid.AddRow();
    for (int c = 0; c < cells.size(); ++c) {
        grid.setCell(row, c + 1, cells[c]);
    }
    grid.setCell(row, PlaylistColumn::ItemId, QStringLiteral("I%1").arg(row));
    grid.setCell(row, PlaylistColumn::AutoString, QString(38, QLatin1Char('0')));
}

bool StationFixture::roomClearOf(const QList<QRect> &rects, QSize size, const QRect &area)
{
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
    const QList<const QWidget *> clocks = {w.current_lbl,
                                           w.dtime_lbl,
                                           w.ctime_lbl,
                                           w.mtime_lbl,
                                           w.playprogress,
                                           w.TotalSchedTime,
                                           w.backtime_lbl,
                                           w.Showends_lbl};
    const auto onDesktop = [](const QWidget *control) {
        return QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
    };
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

testing::AssertionResult StationFixture::standsBeside(const QRect &frame,
                                                      const Window1 &w,
                                                      const QRect &before,
                                                      std::pair<int, int> gap,
                                                      const QList<QRect> &others,
                                                      const QRect &area)
{
    const auto over = [&others](const QRect &place) {
        return std::any_of(others.begin(), others.end(), [&place](const QRect &other) {
            return other.intersects(place);
        });
    };
    const auto besideOf = [&frame, gap](const QRect &main, bool right) {
        return QRect(
            QPoint(right ? main.right() + 1 + gap.first : main.left() - gap.first - frame.width(),
                   main.top()),
            frame.size());
    };
    // The least the main window moves to stand beside the window, first where the window is
    // over none of the others: a pair is moved whole onto area, the main window over no other.
    std::optional<std::pair<bool, int>> least;
    for (const bool right : {true, false}) {
        const QRect beside = besideOf(before, right);
        const QRect both = before.united(beside);
        const QRect fitted = fitInto(both, area);
        const QPoint by = fitted.topLeft() - both.topLeft();
        if (!area.contains(fitted) || (!by.isNull() && over(before.translated(by)))) {
            continue;
        }
        const std::pair<bool, int> cost{over(beside.translated(by)), by.manhattanLength()};
        least = least ? std::min(*least, cost) : cost;
    }
    const QRect main = w.frameGeometry();
    const std::string where = " (at " + text(frame) + ", the main window at " + text(main)
                              + " from " + text(before) + ", on " + text(area) + ")";
    if (!least) {
        if (main != before) {
            return testing::AssertionFailure()
                   << "the main window moved, where the two do not fit side by side" << where;
        }
        return leavesInSight(frame, w, area);
    }
    const bool beside = frame.top() == main.top()
                        && ((frame.left() >= main.right() + 1 + gap.first
                             && frame.left() <= main.right() + 1 + gap.second)
                            || (main.left() >= frame.right() + 1 + gap.first
                                && main.left() <= frame.right() + 1 + gap.second));
    if (!beside) {
        return testing::AssertionFailure() << "not beside the main window" << where;
    }
    if (const int moved = (main.topLeft() - before.topLeft()).manhattanLength();
        moved != least->second) {
        return testing::AssertionFailure()
               << "the main window moved by " << moved << ", where " << least->second
               << " brings the two side by side" << where;
    }
    if (over(frame) && !least->first) {
        return testing::AssertionFailure()
               << "over another window, where the two stand side by side clear of them" << where;
    }
    return testing::AssertionSuccess();
}

QList<QRect> StationFixture::framesBut(const QList<const QWidget *> &but)
{
    QList<QRect> frames;
    for (const QWidget *window : topLevels()) {
        const Qt::WindowType type = window->windowType();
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
    return QApplication::topLevelWidgets();
}
