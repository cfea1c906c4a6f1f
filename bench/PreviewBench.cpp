// The previews' benchmark: the CPU a second of preview costs (picture for the editor's movie
// control and sound at a level), and resident memory while one preview is pointed at clip after
// clip, as an operator goes down the clip browser's list.
#include "bench/ProcessUsage.h"
#include "platform/ManualClock.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/PreviewPlayer.h"
#include "tests/media/FramePattern.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kClips = 20;
constexpr int kClipFrames = 50;

// Pattern clips with a tone, made once.
struct Clips
{
    Clips()
    {
        for (int c = 0; c < kClips; ++c) {
            const QString path = dir.filePath(QStringLiteral("clip%1.dv").arg(c));
            if (!FramePattern::writeClipWithTone(path, c + 1, kClipFrames, true)) {
                qFatal("cannot write the pattern clips");
            }
            movies.push_back(Movie::open(path));
        }
    }

    QTemporaryDir dir;
    std::vector<std::shared_ptr<Movie>> movies;
};

Clips &clips()
{
    static Clips made;
    return made;
}

// A preview playing on a manual clock, the decoder keeping up frame by frame: what a second of it
// costs the whole process (the decoder's thread included).
void BM_PreviewSecondCpu(benchmark::State &state)
{
    ManualClock clock;
    Clock::setCurrent(&clock);
    {
        MoviePlayer display;
        display.resize(327, 261); // the item editor's preview
        PreviewPlayer preview;
        preview.setDisplay(&display);
        preview.setVolume(300);
        double cpu = 0;
        int seconds = 0;
        for (auto _ : state) {
            preview.setMovie(clips().movies[size_t(seconds % kClips)]);
            preview.settle();
            const double before = ProcessUsage::cpuSeconds();
            preview.Play();
            for (int frame = 0; frame < 25; ++frame) {
                clock.advance(40);
                preview.settle();
            }
            cpu += ProcessUsage::cpuSeconds() - before;
            ++seconds;
            preview.Stop();
        }
        state.counters["cpu_ms_per_second_of_preview"] = 1000 * cpu / seconds;
        state.counters["frames_skipped"] = double(preview.framesSkipped());
    }
    Clock::setCurrent(nullptr);
}

// One preview pointed at n clips in turn, each shown and played for five frames; resident memory
// at the end, and the decoders still alive.
void BM_PreviewClipAfterClipMemory(benchmark::State &state)
{
    ManualClock clock;
    Clock::setCurrent(&clock);
    {
        MoviePlayer display;
        display.resize(180, 144); // the clip browser's preview
        PreviewPlayer preview;
        preview.setDisplay(&display);
        clips();
        for (auto _ : state) {
            const double before = ProcessUsage::residentMegabytes();
            for (int n = 0; n < state.range(0); ++n) {
                preview.setMovie(clips().movies[size_t(n % kClips)]);
                preview.Play();
                for (int frame = 0; frame < 5; ++frame) {
                    clock.advance(40);
                    preview.settle();
                }
            }
            state.counters["rss_mb_before"] = before;
            state.counters["rss_mb_after"] = ProcessUsage::residentMegabytes();
            state.counters["decoders_alive"] = PreviewPlayer::liveDecoders();
        }
        preview.setMovie(nullptr);
    }
    Clock::setCurrent(nullptr);
}

BENCHMARK(BM_PreviewSecondCpu)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewClipAfterClipMemory)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TAVRODV_PREVIEW_AUDIO", "none");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
