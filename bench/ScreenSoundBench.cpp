// The screen output's sound against its pictures over a long run, as a viewer sees and hears it: a
// sound server of the benchmark's own plays into a null sink that is recorded while the X screen
// is grabbed from another process (see tests/media/ScreenSoundCheck.h). It needs an X screen: run
// it through scripts/with-window-manager.sh, with TAVRODV_SCREEN_SIZE=1600x1000 for a 16:10 one.
// Minutes from TAVRODV_BENCH_MINUTES (10 by default).
#include "tests/media/ScreenSoundCheck.h"

#include <QApplication>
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
        state.counters["bars_lit"] = double(r.barsLit);
        state.counters["load_at_end"] = ScreenSoundCheck::loadAverage();
    }
}

BENCHMARK(BM_ScreenSoundWithPictures)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // on the X screen of DISPLAY
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
