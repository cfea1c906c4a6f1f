// How long the main thread takes to place a window on a crowded desk (placeBeside): the main
// window with its 25 controls to keep in sight, the automation panel with 48, the clip browser
// with 7 and the Error Display, on a screen of 1280 x 800 (no room: every place is weighed) and of
// 1600 x 1000. Run by scripts/bench.sh.
#include "platform/WindowPlacement.h"

#include <benchmark/benchmark.h>

namespace {
// count places of size in a grid from corner, columns across.
QList<QRect> grid(QPoint corner, QSize size, int count, int columns)
{
    QList<QRect> places;
    for (int i = 0; i < count; ++i) {
        places << QRect(
            corner + QPoint(i % columns * (size.width() + 2), i / columns * (size.height() + 2)),
            size);
    }
    return places;
}

// The main window's frame at corner and its controls by rank, as the console lays them out.
DeskWindow mainWindow(QPoint corner)
{
    const QPoint c = corner + QPoint(1, 20);
    return {QRect(corner, QSize(752, 603)),
            {grid(c + QPoint(12, 340), {60, 60}, 6, 3),
             grid(c + QPoint(383, 52), {170, 30}, 8, 2),
             {QRect(c, QSize(750, 19))},
             grid(c + QPoint(383, 357), {48, 36}, 7, 7),
             {QRect(c + QPoint(0, 412), QSize(750, 167)),
              QRect(c + QPoint(380, 60), QSize(20, 90)),
              QRect(c + QPoint(0, 580), QSize(750, 15))}}};
}

DeskWindow panel(QPoint corner)
{
    const QPoint c = corner + QPoint(1, 20);
    QList<QRect> buttons = grid(c + QPoint(2, 311), {125, 50}, 24, 4);
    buttons << grid(c + QPoint(350, 30), {75, 20}, 18, 2)
            << grid(c + QPoint(10, 180), {100, 61}, 3, 3);
    return {QRect(corner, QSize(514, 585)),
            {{},
             grid(c + QPoint(10, 10), {150, 20}, 2, 2),
             {},
             buttons,
             {QRect(c + QPoint(10, 42), QSize(327, 126))}}};
}

DeskWindow browser(QPoint corner)
{
    const QPoint c = corner + QPoint(1, 20);
    return {QRect(corner, QSize(240, 553)),
            {{}, {}, {}, {}, grid(c + QPoint(9, 291), {110, 20}, 7, 2)}};
}

DeskWindow errorDisplay(QPoint corner)
{
    return {QRect(corner, QSize(436, 340)), {{}, {QRect(corner + QPoint(1, 20), QSize(434, 100))}}};
}

void BM_PlaceAWindowOnTheDesk(benchmark::State &state)
{
    const bool small = state.range(0) == 0;
    const QRect area = small ? QRect(0, 0, 1280, 800) : QRect(0, 0, 1600, 1000);
    const DeskWindow main = mainWindow(small ? QPoint(250, 98) : QPoint(330, 100));
    const QList<DeskWindow> others = {
        errorDisplay(main.frame.topRight() + QPoint(11, 0)),
        panel(small ? QPoint(766, 215) : QPoint(main.frame.right() + 11, 400)),
        browser(main.frame.topLeft() - QPoint(240, -20)),
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            placeBeside(QSize(436, 451), kGapBeside, Side::Right, main, others, area));
    }
    state.SetLabel(small ? "1280 x 800, no room" : "1600 x 1000");
}

BENCHMARK(BM_PlaceAWindowOnTheDesk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
