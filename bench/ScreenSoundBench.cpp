// The screen output's sound against its pictures over a long run: a sound server of the
// benchmark's own plays into a null sink that is recorded while each picture the output window
// shows is read back (see tests/media/ScreenSoundCheck.h). Minutes from TAVRODV_BENCH_MINUTES
// (10 by default).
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
    }
}

BENCHMARK(BM_ScreenSoundWithPictures)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
