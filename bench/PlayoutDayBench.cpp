// A day of playout through the real controller, loader and engine on the manual clock: a generated
// schedule of about 1,500 items (clips of 2 s to 10 min, timed and held live events), loop on.
// Prints the wall time, the engine's CPU time per simulated hour and the resident memory at the
// start and the end.
#include "bench/BenchStation.h"
#include "bench/ProcessUsage.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowTimes.h"
#include "tests/core/PlainClip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <random>
#include <sys/resource.h>

using namespace PlaylistColumn;

namespace {

constexpr int kItems = 1500;
constexpr int kHours = 24;

// A small picture keeps the files light: with no output attached nothing is decoded.
QString makeClip(const QString &dir, const QString &name, const char *colour, int seconds)
{
    // makePlainClip returns an empty path when it fails, and nothing after this can run without
    // the clips, so the benchmark stops here.
    const QString path = makePlainClip(dir, name, QLatin1String(colour), seconds);
    if (path.isEmpty()) {
        qFatal("cannot make the clip %s", qPrintable(name));
    }
    return path;
}

// Fills the playlist, about 23 hours: 93% clips of 2 s to 10 min (short ones most often), 5% timed
// live events of 30 s to 5 min, 2% held live events.
void fillSchedule(CustomCellListbox &grid, const QString &clip)
{
    // The fixed seed makes every run generate the same schedule, so the timings of different runs
    // can be compared.
    std::mt19937 random(20261212);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < kItems; ++i) {
        grid.AddRow();
        // One draw picks each row's kind: under 0.05 is a timed live event (5%), 0.05 to 0.07 is a
        // held one (2%), and the rest are clips (93%).
        const double kind = unit(random);
        grid.setCell(i, ItemId, QStringLiteral("I%1").arg(i, 6, 10, QLatin1Char('0')));
        grid.setCell(i, AutoString, QString(38, QLatin1Char('0')));
        if (kind < 0.05) {
            grid.setCell(i, Location, QStringLiteral("Live"));
            grid.setCell(i, Name, QStringLiteral("Live Event Timed"));
            // The duration is 30 plus up to 270, so it runs from 30 s to just under 300 s.
            grid.setCell(i, Duration, QString::number(30 + int(unit(random) * 270)));
        } else if (kind < 0.07) {
            grid.setCell(i, Location, QStringLiteral("Live"));
            grid.setCell(i, Name, QStringLiteral("Live Event Hold"));
            grid.setCell(i, Duration, QStringLiteral("0"));
        } else {
            // Raising the draw to the power 2.5 pushes u toward 0, so short clips come most often.
            // Then 2 * 300^u runs from 2 s (u = 0) to 600 s (u = 1), rounded to a multiple of 1/25
            // s. For example, u = 0.5 gives 2 * 17.32 = 34.64 s.
            const double u = std::pow(unit(random), 2.5);
            const double seconds = std::round(2.0 * std::pow(300.0, u) * 25) / 25;
            grid.setCell(i, Location, clip);
            grid.setCell(i, Name, QStringLiteral("long.mov"));
            grid.setCell(i, Duration, RowTimes::decimalText(seconds));
            // The in point is 0 and the out point equals the duration, so each row plays its
            // length from the start of the one clip.
            grid.setCell(i, InPoint, QStringLiteral("0"));
            grid.setCell(i, OutPoint, RowTimes::decimalText(seconds));
        }
    }
}

void BM_DayOfPlayout(benchmark::State &state)
{
    for (auto _ : state) {
        BenchStation station;
        Globals &g = Globals::get();
        qint64 changes = 0;
        qint64 passesThroughList = 0;
        // This hook counts each relay line holding CLIPNAME as an item change. A change that lands
        // with the current row at 0 counts as one more pass through the looping list.
        g.relaywatch = [&](const QString &line) {
            if (line.contains(QLatin1String("CLIPNAME"))) {
                ++changes;
                passesThroughList += Window1::get().currow == 0;
            }
        };
        Automation::get().usevidcountdown = true;
        const QString dir = station.dir.path();
        // The clip is 600 s long, the largest duration fillSchedule generates, so every out point
        // falls within it.
        const QString clip = makeClip(dir, QStringLiteral("long.mov"), "navy", 600);
        if (!station.setUp(clip,
                           makeClip(dir, QStringLiteral("black.mov"), "black", 60),
                           makeClip(dir, QStringLiteral("count.mov"), "gray", 10))) {
            state.SkipWithError("the program movie could not be set up");
            return;
        }

        Window1 &w = Window1::get();
        w.Loop_bt->setChecked(true);
        fillSchedule(*w.CSchedList, clip);
        w.additup(0);

        // Resident memory is read before playout starts, to compare with the reading at the end of
        // the day.
        const double rssStart = ProcessUsage::residentMegabytes();
        QElapsedTimer wall;
        wall.start();
        w.dostartplay(false);
        double worstHour = 0;
        double cpuTotal = 0;
        qint64 holds = 0;
        for (int hour = 0; hour < kHours; ++hour) {
            const double cpu0 = ProcessUsage::cpuSeconds();
            // The clock moves in 1000 ms steps, 3600 to a simulated hour. Each step lets a hold be
            // seen and resumed within one simulated second.
            for (int second = 0; second < 3600; ++second) {
                station.clock.advance(1000);
                // The operator goes on after each hold.
                if (g.videostate == QLatin1String("PAUSED")) {
                    ++holds;
                    g.pauseatend = false;
                    w.dopause(false);
                }
            }
            // This is the whole process's CPU time for the hour. The largest hour is kept as the
            // worst and the sum gives the mean.
            const double cpu = ProcessUsage::cpuSeconds() - cpu0;
            worstHour = std::max(worstHour, cpu);
            cpuTotal += cpu;
        }
        const double wallSeconds = wall.elapsed() / 1000.0;
        const double rssEnd = ProcessUsage::residentMegabytes();

        state.counters["wall_seconds"] = wallSeconds;
        state.counters["cpu_s_per_sim_hour_mean"] = cpuTotal / kHours;
        state.counters["cpu_s_per_sim_hour_worst"] = worstHour;
        state.counters["rss_mb_start"] = rssStart;
        state.counters["rss_mb_end"] = rssEnd;
        state.counters["item_changes"] = double(changes);
        state.counters["holds_resumed"] = double(holds);
        state.counters["passes_through_list"] = double(passesThroughList);
        state.counters["segments_held"] = double(g.activemovie->heldSegmentCount());
        std::printf("day of playout: %.1f s wall, %.3f s CPU per simulated hour (worst %.3f), "
                    "RSS %.1f MB at the start, %.1f MB at the end, %lld item changes\n",
                    wallSeconds,
                    cpuTotal / kHours,
                    worstHour,
                    rssStart,
                    rssEnd,
                    static_cast<long long>(changes));
    }
}

} // namespace

// A single iteration is run because one pass is a whole simulated day. UseRealTime reports wall
// time.
BENCHMARK(BM_DayOfPlayout)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv)
{
    // The offscreen platform lets the widgets run without a display. It must be set before
    // QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Google Benchmark parses argc and argv only after QApplication has taken the Qt options it
    // recognises.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
