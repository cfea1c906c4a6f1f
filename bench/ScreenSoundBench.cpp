// Sound as a listener hears it, from a sound server of the benchmark's own whose null sink is
// recorded:
// - the screen output's sound against its pictures over a long run, as a viewer sees and hears
//   it: the X screen is grabbed from another process while the sink is recorded (see
//   tests/media/ScreenSoundCheck.h). It needs an X screen: run it through
//   scripts/with-window-manager.sh, with TAVRODV_SCREEN=1600x1000 for a 16:10 one. Minutes from
//   TAVRODV_BENCH_MINUTES (10 by default);
// - the screen output's starts as a station makes them: the output holding its frame in silence,
//   then plays from the first frame after stops, each beginning at another point of the held
//   frames' beat (tests/media/ScreenStarts.h); counts the samples dropped or repeated and the time
//   from Play to sound of each start. Starts from TAVRODV_BENCH_STARTS (20 by default), NTSC with
//   TAVRODV_BENCH_NTSC=1, beside stress-ng with TAVRODV_BENCH_STRESS=1; no X screen needed;
// - previews on a busy machine: thirty plays of a preview (Stop and Play, jumps, other clips
//   between; tests/media/PreviewPlays.h) beside stress-ng keeping twice as many processors busy
//   as the machine has (TAVRODV_BENCH_STRESS=0 runs them without), counting the plays that broke
//   up and the silence inside plays;
// - a picture put onto an X window, through shared memory and through the socket, at the Screen
//   output's priority and a picture a frame, quiet and beside stress-ng keeping twice as many
//   processors busy as the machine has: how long each put takes until the server has drawn it.
//   Needs an X screen, as the first. Puts from TAVRODV_BENCH_PUTS (750 by default).
#include "platform/media/OutputPriority.h"
#include "platform/media/WindowPresenter.h"
#include "tests/media/PreviewPlays.h"
#include "tests/media/ScreenSoundCheck.h"
#include "tests/media/ScreenStarts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

namespace {

void BM_ScreenSoundWithPictures(benchmark::State &state)
{
    const int minutes = qEnvironmentVariableIntValue("TAVRODV_BENCH_MINUTES") > 0
                            ? qEnvironmentVariableIntValue("TAVRODV_BENCH_MINUTES")
                            : 10;
    SoundServer server;
    QString why;
    if (!server.start(&why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        QTemporaryDir folder;
        const ScreenSoundCheck::Report r =
            ScreenSoundCheck::run(server, folder.path(), minutes * 60);
        if (!r.failure.isEmpty()) {
            state.SkipWithError(r.failure.toUtf8().constData());
            return;
        }
        state.counters["minutes"] = minutes;
        state.counters["pictures_shown"] = double(r.picturesShown);
        state.counters["pictures_matched"] = double(r.picturesMatched);
        state.counters["beyond_a_frame"] = double(r.beyondAFrame);
        state.counters["worst_offset_ms"] = r.worstOffsetMs;
        state.counters["mean_offset_ms"] = r.meanOffsetMs;
        state.counters["samples_heard"] = double(r.samplesHeard);
        state.counters["samples_corrected"] = double(r.corrections);
        state.counters["breaks"] = double(r.breaks);
        state.counters["frames_skipped"] = double(r.framesLate);
        state.counters["bars_lit"] = double(r.barsLit);
        state.counters["load_at_end"] = ScreenSoundCheck::loadAverage();
        state.counters["load_lowest"] = r.lowestLoad;
        state.counters["load_highest"] = r.highestLoad;
        state.counters["drawn"] = double(r.picturesDrawn);
        state.counters["drawn_beyond_a_frame"] = double(r.drawnBeyondAFrame);
        double worstHeardMinusDueMs = 0;
        for (const auto &[dueNs, ms] : r.heardMinusDueMs) {
            worstHeardMinusDueMs =
                std::abs(ms) > std::abs(worstHeardMinusDueMs) ? ms : worstHeardMinusDueMs;
        }
        state.counters["worst_heard_minus_due_ms"] = worstHeardMinusDueMs;
        state.counters["worst_drawn_minus_due_ms"] = r.worstDrawnMinusDueMs;
        state.counters["longest_grab_gap_ms"] = r.longestGrabGapMs;
        for (const QString &line : r.beyond) {
            fprintf(stderr, "beyond a frame: %s\n", qPrintable(line));
        }
    }
}

BENCHMARK(BM_ScreenSoundWithPictures)->Iterations(1)->Unit(benchmark::kSecond);

// The machine's load average over the last minute.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').value(0).toDouble() : -1;
}

// Runs run() beside stress-ng when stressed (ended by its own time-out after seconds, should the
// benchmark be stopped), and notes the load average as loadCounter after it; false, the benchmark
// skipped, when stress-ng does not start.
template <typename Run>
bool besideStressor(
    benchmark::State &state, bool stressed, int seconds, const char *loadCounter, Run run)
{
    QProcess stressor;
    if (stressed && !PreviewPlays::startStressor(stressor, seconds)) {
        state.SkipWithError("stress-ng did not start (scripts/install-deps.sh installs it)");
        return false;
    }
    run();
    state.counters[loadCounter] = loadAverage();
    if (stressed) {
        stressor.terminate();
        stressor.waitForFinished(5000);
    }
    return true;
}

void BM_ScreenSoundStarts(benchmark::State &state)
{
    const int starts = qEnvironmentVariableIntValue("TAVRODV_BENCH_STARTS") > 0
                           ? qEnvironmentVariableIntValue("TAVRODV_BENCH_STARTS")
                           : 20;
    const bool pal = qEnvironmentVariable("TAVRODV_BENCH_NTSC") != QStringLiteral("1");
    const bool stressed = qEnvironmentVariable("TAVRODV_BENCH_STRESS") == QStringLiteral("1");
    SoundServer server;
    QString why;
    if (!server.start(&why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        QTemporaryDir folder;
        ScreenStarts::Report r;
        if (!besideStressor(state, stressed, starts * 5 + 30, "load_at_end", [&] {
                // Each play begins at another point of the beat before, 1 to 37 ms into it.
                r = ScreenStarts::run(
                    server, folder.path(), pal, starts, {3, 30, 12, 21, 1, 37, 8, 25});
            })) {
            return;
        }
        if (!r.failure.isEmpty()) {
            state.SkipWithError(r.failure.toUtf8().constData());
            return;
        }
        state.counters["starts"] = r.starts;
        state.counters["runs_of_sound"] = r.runs;
        state.counters["runs_cut"] = r.runsCut;
        state.counters["samples_heard"] = double(r.samplesHeard);
        state.counters["samples_corrected"] = double(r.corrections);
        state.counters["breaks"] = double(r.breaks);
        state.counters["frames_skipped"] = double(r.framesLate);
        if (!r.playToSoundMs.empty()) {
            const auto [fastest, slowest] =
                std::minmax_element(r.playToSoundMs.begin(), r.playToSoundMs.end());
            state.counters["play_to_sound_min_ms"] = *fastest;
            state.counters["play_to_sound_max_ms"] = *slowest;
            state.counters["play_to_sound_last_ms"] = r.playToSoundMs.back();
        }
        for (const QString &line : r.notes) {
            fprintf(stderr, "%s\n", qPrintable(line));
        }
    }
}

BENCHMARK(BM_ScreenSoundStarts)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PreviewPlaysBesideAStressor(benchmark::State &state)
{
    const bool stressed = qEnvironmentVariable("TAVRODV_BENCH_STRESS") != QStringLiteral("0");
    const int plays = 30;
    SoundServer server;
    QString why;
    if (!server.startForPreviews(&why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        QTemporaryDir folder;
        PreviewPlays::Report r;
        const int seconds = plays * (PreviewPlays::kPlayMs + 250) / 1000 + 30;
        if (!besideStressor(state, stressed, seconds, "load_average", [&] {
                r = PreviewPlays::run(server, folder.path(), plays);
            })) {
            return;
        }
        if (!r.failure.isEmpty()) {
            state.SkipWithError(r.failure.toUtf8().constData());
            return;
        }
        state.counters["plays"] = r.plays;
        state.counters["plays_broken"] = std::max(0, r.runs - r.plays);
        state.counters["silent_ms_inside_plays"] = double(r.gapMs);
        state.counters["plays_cut_short"] = r.cutShort;
        state.counters["shortest_play_ms"] = double(r.shortestMs);
    }
}

BENCHMARK(BM_PreviewPlaysBesideAStressor)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PutAPicture(benchmark::State &state)
{
    const auto way = state.range(0) == 0 ? media::WindowPresenter::Way::SharedMemory
                                         : media::WindowPresenter::Way::Socket;
    const bool stressed = state.range(1) != 0;
    const int puts = qEnvironmentVariableIntValue("TAVRODV_BENCH_PUTS") > 0
                         ? qEnvironmentVariableIntValue("TAVRODV_BENCH_PUTS")
                         : 750;
    QWidget window;
    window.setWindowTitle(QStringLiteral("TAVRO DV Output"));
    window.showFullScreen();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("no X screen (run it through scripts/with-window-manager.sh)");
        return;
    }
    // Full screen once the window manager has made it so: the picture is sized from it.
    if (!QTest::qWaitFor([&] { return window.size() == window.screen()->size(); })) {
        state.SkipWithError("the window manager did not make the window full screen");
        return;
    }
    std::unique_ptr<media::WindowPresenter> presenter = media::WindowPresenter::open(&window, way);
    if (!presenter || presenter->way() != way) {
        state.SkipWithError("the X server does not take pictures that way");
        return;
    }
    // A 4:3 picture the height of the window, as the Screen output puts one.
    const QSize size(window.height() * 4 / 3, window.height());
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    for (auto _ : state) {
        std::vector<double> ms;
        ms.reserve(size_t(puts));
        if (!besideStressor(state, stressed, puts / 25 + 30, "load_at_end", [&] {
                std::thread putter([&] {
                    (void)media::useOutputPriority("tavrodv present", media::OutputRank::Deadline);
                    QElapsedTimer pace;
                    pace.start();
                    for (int i = 0; i < puts; ++i) {
                        std::this_thread::sleep_until(
                            std::chrono::steady_clock::now()
                            + std::chrono::nanoseconds(qint64(i) * 40'000'000
                                                       - pace.nsecsElapsed()));
                        QElapsedTimer took;
                        took.start();
                        presenter->present(picture, QPoint((window.width() - size.width()) / 2, 0));
                        ms.push_back(double(took.nsecsElapsed()) / 1e6);
                    }
                });
                putter.join();
            })) {
            return;
        }
        std::sort(ms.begin(), ms.end());
        state.counters["puts"] = double(ms.size());
        state.counters["mean_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
        state.counters["worst_ms"] = ms.back();
        state.counters["over_10ms"] =
            double(ms.end() - std::upper_bound(ms.begin(), ms.end(), 10.0));
    }
}

// Shared memory and the socket, each quiet and then beside the stressor.
BENCHMARK(BM_PutAPicture)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"socket", "stressed"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // on the X screen of DISPLAY
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
