// Sound as a listener hears it, from a sound server of the benchmark's own whose null sink is
// recorded:
// - the screen output's sound against its pictures over a long run, as a viewer sees and hears
//   it: the X screen is grabbed from another process while the sink is recorded (see
//   tests/media/ScreenSoundCheck.h). It needs an X screen: run it through
//   scripts/with-window-manager.sh, with TAVRODV_SCREEN=1600x1000 for a 16:10 one. Minutes from
//   TAVRODV_BENCH_MINUTES (10 by default);
// - previews on a busy machine: thirty plays of a preview (Stop and Play, jumps, other clips
//   between; tests/media/PreviewPlays.h) beside stress-ng keeping twice as many processors busy
//   as the machine has (TAVRODV_BENCH_STRESS=0 runs them without), counting the plays that broke
//   up and the silence inside plays.
#include "tests/media/PreviewPlays.h"
#include "tests/media/ScreenSoundCheck.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
        state.counters["worst_heard_minus_due_ms"] = r.worstHeardMinusDueMs;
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
        QProcess stressor;
        if (stressed) {
            // Bounded by its own time-out, should the benchmark be stopped.
            const int seconds = plays * (PreviewPlays::kPlayMs + 250) / 1000 + 30;
            if (!PreviewPlays::startStressor(stressor, seconds)) {
                state.SkipWithError(
                    "stress-ng did not start (scripts/install-deps.sh installs it)");
                return;
            }
        }
        QTemporaryDir folder;
        const PreviewPlays::Report r = PreviewPlays::run(server, folder.path(), plays);
        state.counters["load_average"] = loadAverage();
        if (stressed) {
            stressor.terminate();
            stressor.waitForFinished(5000);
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // on the X screen of DISPLAY
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
