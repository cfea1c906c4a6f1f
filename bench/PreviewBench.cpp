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

// A preview on a manual clock showing its picture in a movie control of the given size.
struct Rig
{
    explicit Rig(QSize size)
    {
        Clock::setCurrent(&clock);
        display.resize(size);
        preview.setDisplay(&display);
    }

    ~Rig()
    {
        preview.setMovie(nullptr);
        Clock::setCurrent(nullptr);
    }

    // Plays frames frames, the decoder keeping up frame by frame.
    void play(int frames)
    {
        preview.Play();
        for (int frame = 0; frame < frames; ++frame) {
            clock.advance(40);
            preview.settle();
        }
    }

    ManualClock clock;
    MoviePlayer display;
    PreviewPlayer preview;
};

// What a second of preview costs the whole process (the decoder's thread included).
void BM_PreviewSecondCpu(benchmark::State &state)
{
    Rig rig(QSize(327, 261)); // the item editor's preview
    rig.preview.setVolume(300);
    double cpu = 0;
    int seconds = 0;
    for (auto _ : state) {
        rig.preview.setMovie(clips().movies[size_t(seconds % kClips)]);
        rig.preview.settle();
        const double before = ProcessUsage::cpuSeconds();
        rig.play(25);
        cpu += ProcessUsage::cpuSeconds() - before;
        ++seconds;
        rig.preview.Stop();
    }
    state.counters["cpu_ms_per_second_of_preview"] = 1000 * cpu / seconds;
    state.counters["frames_skipped"] = double(rig.preview.framesSkipped());
}

// One preview pointed at n clips in turn, each shown and played for five frames; resident memory
// at the end, and the decoders still alive.
void BM_PreviewClipAfterClipMemory(benchmark::State &state)
{
    clips();
    Rig rig(QSize(180, 144)); // the clip browser's preview
    for (auto _ : state) {
        const double before = ProcessUsage::residentMegabytes();
        for (int n = 0; n < state.range(0); ++n) {
            rig.preview.setMovie(clips().movies[size_t(n % kClips)]);
            rig.play(5);
        }
        state.counters["rss_mb_before"] = before;
        state.counters["rss_mb_after"] = ProcessUsage::residentMegabytes();
        state.counters["decoders_alive"] = PreviewPlayer::liveDecoders();
    }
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
