// The media layer's benchmark: frame-exact DV output, real-time pacing, the cost of a minute of
// program against melt's, and memory through 1,000 played segments.
#include "bench/ProcessUsage.h"
#include "platform/ManualClock.h"
#include "platform/media/ClipReader.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/Movie.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "tests/media/FramePattern.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <sys/resource.h>

namespace {

constexpr int kClips = 30;
constexpr int kClipFrames = 60;

struct Segment
{
    int clip;
    int in;     // frames
    int frames; // frames
};

// The pattern clips of one standard, made once.
struct Clips
{
    explicit Clips(bool pal)
        : pal(pal)
    {
        for (int c = 0; c < kClips; ++c) {
            const QString path = dir.filePath(QStringLiteral("clip%1.mov").arg(c));
            if (!FramePattern::writeClip(path, c + 1, kClipFrames, pal)) {
                qFatal("cannot write the pattern clips");
            }
            paths.push_back(path);
            movies.push_back(Movie::open(path));
        }
    }

    // The same clips as raw DV files, made on first use.
    const std::vector<QString> &rawPaths()
    {
        for (size_t c = raw.size(); c < paths.size(); ++c) {
            raw.push_back(dir.filePath(QStringLiteral("clip%1.dv").arg(c)));
            if (!FramePattern::writeClipThrough(
                    raw.back(), int(c) + 1, kClipFrames, pal, {"-c:v", "copy", "-f", "dv"})) {
                qFatal("cannot write the raw DV clips");
            }
        }
        return raw;
    }

    bool pal;
    QTemporaryDir dir;
    std::vector<QString> paths;
    std::vector<std::shared_ptr<Movie>> movies;
    std::vector<QString> raw;
};

Clips &clips(bool pal)
{
    static Clips palClips(true);
    static Clips ntscClips(false);
    return pal ? palClips : ntscClips;
}

FrameRate rateOf(bool pal)
{
    return pal ? FrameRate::pal() : FrameRate::ntsc();
}

// count segments of random clips and in points, minFrames to maxFrames long.
std::vector<Segment> segments(int count, int minFrames, int maxFrames, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<Segment> list;
    for (int i = 0; i < count; ++i) {
        const int frames = std::uniform_int_distribution<int>(minFrames, maxFrames)(random);
        const int in = std::uniform_int_distribution<int>(0, kClipFrames - frames)(random);
        list.push_back({int(random() % kClips), in, frames});
    }
    return list;
}

std::vector<int> expectedCodes(const std::vector<Segment> &list)
{
    std::vector<int> codes;
    for (const Segment &s : list) {
        for (int f = s.in; f < s.in + s.frames; ++f) {
            codes.push_back(FramePattern::code(s.clip + 1, f));
        }
    }
    return codes;
}

void append(EditableMovie &movie, const Segment &s, bool pal)
{
    const FrameRate rate = rateOf(pal);
    if (!movie.AppendMovieSegment(*clips(pal).movies[size_t(s.clip)],
                                  rate.secondsFromFrames(s.in),
                                  rate.secondsFromFrames(s.frames))) {
        qFatal("append failed");
    }
}

// A program movie of the first count segments of list.
std::shared_ptr<EditableMovie>
program(const std::vector<Segment> &list, bool pal, const QString &dir, size_t count)
{
    auto movie = EditableMovie::create(dir + QStringLiteral("/program.mov"), rateOf(pal));
    for (size_t i = 0; i < std::min(count, list.size()); ++i) {
        append(*movie, list[i], pal);
    }
    return movie;
}

// The DV stream output to sink, sending movie.
std::unique_ptr<VideoOut>
output(bool pal, const QString &sink, bool realTime, const std::shared_ptr<EditableMovie> &movie)
{
    VideoOutComponent component;
    component.UseDefault(0, pal ? 1 : 0);
    auto out = std::make_unique<VideoOut>(component, QStringLiteral("TAVRO DV VideoOut"));
    out->setSinkPath(sink);
    out->setRealTime(realTime);
    out->setMovie(movie);
    if (!out->Open() || !out->Commence()) {
        qFatal("cannot start the output");
    }
    return out;
}

// How many frames of expected the decoded stream holds exactly, in order, with nothing between
// them, once a hold of the first frame is trimmed.
qint64 matchedFrames(const std::vector<int> &decoded, const std::vector<int> &expected)
{
    size_t start = 0;
    while (start + 1 < decoded.size() && decoded[start + 1] == decoded[start] && !expected.empty()
           && decoded[start] == expected.front()) {
        ++start;
    }
    qint64 matched = 0;
    for (size_t i = 0; i < expected.size() && start + i < decoded.size(); ++i) {
        if (decoded[start + i] != expected[i]) {
            break;
        }
        ++matched;
    }
    return matched;
}

// How many frames of expected do not appear, in order, in the decoded stream (the length of
// expected less the longest common subsequence of the two).
qint64 missingFrames(const std::vector<int> &decoded, const std::vector<int> &expected)
{
    std::vector<int> previous(expected.size() + 1, 0);
    std::vector<int> current(expected.size() + 1, 0);
    for (int code : decoded) {
        for (size_t j = 1; j <= expected.size(); ++j) {
            current[j] = code == expected[j - 1] ? previous[j - 1] + 1
                                                 : std::max(previous[j], current[j - 1]);
        }
        std::swap(previous, current);
    }
    return qint64(expected.size()) - previous[expected.size()];
}

// Runs the event loop until done() or timeoutMs.
template <typename Done> void waitFor(Done done, qint64 timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

// Waits while the output holds the first frame and opens the clips about to play, as on air,
// where the bars clip goes out while the first items are prepared.
void letTheOutputPrepare()
{
    waitFor([] { return false; }, 2000);
}

// A program of segments going out to a DV stream file in a folder of its own.
struct Playout
{
    Playout(const std::vector<Segment> &list, bool pal, bool realTime, size_t count = SIZE_MAX)
        : movie(program(list, pal, dir.path(), count))
        , sink(dir.filePath(QStringLiteral("out.dv")))
        , out(output(pal, sink, realTime, movie))
    {}

    QTemporaryDir dir;
    std::shared_ptr<EditableMovie> movie;
    QString sink;
    std::unique_ptr<VideoOut> out;
};

// Lets the last frame go out, stops the output and checks the stream it wrote against expected.
void finishAndCheck(benchmark::State &state,
                    VideoOut &out,
                    const QString &sink,
                    bool pal,
                    const std::vector<int> &expected)
{
    waitFor([] { return false; }, 200);
    out.Cease();
    const auto decoded = FramePattern::read(sink, pal ? 576 : 480);
    state.counters["frames_expected"] = double(expected.size());
    state.counters["frames_matched"] = double(matchedFrames(decoded, expected));
    state.counters["frames_missing"] = double(missingFrames(decoded, expected));
    state.counters["frames_late"] = double(out.framesLate());
}

// 30 segments, some of 1 to 3 frames, played in real time to the DV stream output; the stream is
// decoded and every frame checked against the clip and frame it must show.
void BM_FrameExactDvOutput(benchmark::State &state)
{
    const bool pal = state.range(0) == 1;
    std::vector<Segment> list = segments(20, 1, 3, 7);
    const auto longer = segments(10, 10, 40, 11);
    list.insert(list.begin() + 10, longer.begin(), longer.end());
    const std::vector<int> expected = expectedCodes(list);
    for (auto _ : state) {
        Playout run(list, pal, true);
        letTheOutputPrepare();
        run.movie->PlayMBS();
        waitFor([&] { return run.movie->TimeValue() >= run.movie->TimeDuration(); }, 60000);
        finishAndCheck(state, *run.out, run.sink, pal, expected);
    }
}

// 60 s of real-time playout of 1,000 segments of 1 or 2 frames, appended 2 s ahead of the play
// position as the engine appends: frames sent against the wall clock's count, resident memory
// after 10 and after 1,000 played segments, and whether every frame went out right.
void BM_RealTimeAndMemory(benchmark::State &state)
{
    const bool pal = true;
    const std::vector<Segment> list = segments(1000, 1, 2, 3);
    const std::vector<int> expected = expectedCodes(list);
    const qint64 lead = 2 * 25;
    for (auto _ : state) {
        size_t appended = 0;
        qint64 frames = 0;
        while (appended < list.size() && frames < lead) {
            frames += list[appended++].frames;
        }
        Playout run(list, pal, true, appended);
        const auto &movie = run.movie;
        const auto &out = run.out;
        const auto appendAhead = [&] {
            movie->MoviePollMBS();
            while (appended < list.size() && movie->TimeDuration() - movie->TimeValue() < lead) {
                append(*movie, list[appended++], pal);
            }
        };
        letTheOutputPrepare();
        QElapsedTimer wall;
        wall.start();
        const qint64 sentAtStart = out->framesSent();
        movie->PlayMBS();
        qint64 tenSegments = 0;
        for (int i = 0; i < 10; ++i) {
            tenSegments += list[size_t(i)].frames;
        }
        waitFor(
            [&] {
                appendAhead();
                return movie->TimeValue() >= tenSegments;
            },
            10000);
        const double rss10 = ProcessUsage::residentMegabytes();
        const double heap10 = ProcessUsage::heapMegabytes();
        waitFor(
            [&] {
                appendAhead();
                return appended >= 100 && movie->TimeValue() >= movie->TimeDuration() - lead;
            },
            30000);
        const double rss100 = ProcessUsage::residentMegabytes();
        const double heap100 = ProcessUsage::heapMegabytes();
        double worstDrift = 0;
        waitFor(
            [&] {
                appendAhead();
                // Frames whose deadline has passed since play began (the first goes out at once).
                const double wallFrames = double(wall.elapsed() * 25 / 1000 + 1);
                const double sent = double(out->framesSent() - sentAtStart);
                if (wall.elapsed() > 1000) {
                    worstDrift = std::max(worstDrift, std::abs(sent - wallFrames));
                }
                return appended == list.size() && movie->TimeValue() >= movie->TimeDuration();
            },
            120000);
        const double rss1000 = ProcessUsage::residentMegabytes();
        const double heap1000 = ProcessUsage::heapMegabytes();
        const double seconds = double(wall.elapsed()) / 1000.0;
        const double sent = double(out->framesSent() - sentAtStart);
        finishAndCheck(state, *out, run.sink, pal, expected);
        state.counters["seconds"] = seconds;
        state.counters["frames_sent"] = sent;
        state.counters["frames_by_wall_clock"] = seconds * 25.0;
        state.counters["worst_drift_frames"] = worstDrift;
        state.counters["rss_mb_after_10"] = rss10;
        state.counters["heap_mb_after_10"] = heap10;
        state.counters["rss_mb_after_100"] = rss100;
        state.counters["heap_mb_after_100"] = heap100;
        state.counters["rss_mb_after_1000"] = rss1000;
        state.counters["heap_mb_after_1000"] = heap1000;
        state.counters["segments_held_at_end"] = movie->heldSegmentCount();
    }
}

// The CPU one minute of program costs (DV in, DV out, no mirror), rendered as fast as it goes,
// beside melt rendering the same playlist to a DV file with no frame dropped.
void BM_MinuteOfProgramCpu(benchmark::State &state)
{
    const bool pal = true;
    const std::vector<Segment> list = segments(60, 25, 25, 5); // 60 one-second segments
    for (auto _ : state) {
        QTemporaryDir dir;
        auto movie = program(list, pal, dir.path(), list.size());
        const double before = ProcessUsage::cpuSeconds(RUSAGE_SELF);
        QElapsedTimer wall;
        wall.start();
        auto out = output(pal, dir.filePath(QStringLiteral("out.dv")), false, movie);
        movie->PlayMBS();
        waitFor([&] { return out->framesSent() >= 1500; }, 120000);
        out->Cease();
        const double ours = ProcessUsage::cpuSeconds(RUSAGE_SELF) - before;
        const double oursWall = double(wall.elapsed()) / 1000.0;

        QStringList args;
        for (const Segment &s : list) {
            args << clips(pal).paths[size_t(s.clip)] << QStringLiteral("in=%1").arg(s.in)
                 << QStringLiteral("out=%1").arg(s.in + s.frames - 1);
        }
        args << QStringLiteral("-profile") << QStringLiteral("dv_pal")
             << QStringLiteral("-consumer")
             << QStringLiteral("avformat:") + dir.filePath(QStringLiteral("melt.dv"))
             << QStringLiteral("f=dv") << QStringLiteral("vcodec=dvvideo")
             << QStringLiteral("acodec=pcm_s16le") << QStringLiteral("ar=48000")
             << QStringLiteral("ac=2") << QStringLiteral("pix_fmt=yuv420p")
             << QStringLiteral("real_time=-1") << QStringLiteral("-silent");
        const double meltBefore = ProcessUsage::cpuSeconds(RUSAGE_CHILDREN);
        QProcess melt;
        melt.start(QStringLiteral("melt"), args);
        melt.waitForFinished(300000);
        const double meltCpu = ProcessUsage::cpuSeconds(RUSAGE_CHILDREN) - meltBefore;
        const auto meltFrames = FramePattern::read(dir.filePath(QStringLiteral("melt.dv")), 576);
        state.counters["cpu_seconds"] = ours;
        state.counters["wall_seconds"] = oursWall;
        state.counters["melt_cpu_seconds"] = meltCpu;
        state.counters["melt_frames"] = double(meltFrames.size());
        state.counters["frames"] = double(out->framesSent());
    }
}

// An hour of playout on a manual clock, as the engine's tests run it: 1,800 segments of 2 s, the
// clock moved on 20 ms at a time with the position read and the movie polled at each step. No
// output takes frames, so nothing is decoded.
void BM_HourOnManualClock(benchmark::State &state)
{
    const bool pal = true;
    std::vector<Segment> list(1800, Segment{0, 0, 50});
    for (auto _ : state) {
        ManualClock clock;
        Clock::setCurrent(&clock);
        {
            QTemporaryDir dir;
            auto movie = program(list, pal, dir.path(), list.size());
            movie->PlayMBS();
            qint64 position = 0;
            QElapsedTimer loop;
            loop.start();
            const double cpuBefore = ProcessUsage::cpuSeconds(RUSAGE_SELF);
            for (int step = 0; step < 3600 * 50; ++step) {
                clock.advance(20);
                movie->MoviePollMBS();
                position = movie->TimeValue();
            }
            state.counters["loop_cpu_seconds"] = ProcessUsage::cpuSeconds(RUSAGE_SELF) - cpuBefore;
            state.counters["loop_wall_ms"] = double(loop.elapsed());
            state.counters["position"] = double(position);
            state.counters["length"] = double(movie->TimeDuration());
        }
        Clock::setCurrent(nullptr);
    }
}

// The render thread's part of a clip change: the next clip opened and its first frame and first
// frame of sound read, as DV of the program's standard goes out (its own frames). QuickTime (raw
// 0) or raw DV (raw 1). CPU time.
void BM_ClipChange(benchmark::State &state)
{
    const std::vector<QString> &paths = state.range(0) ? clips(true).rawPaths() : clips(true).paths;
    media::OutputFormat format;
    format.rate = FrameRate::pal();
    std::vector<qint16> sound(1920 * 2);
    size_t c = 0;
    for (auto _ : state) {
        QString error;
        auto reader = media::ClipReader::open(paths[c++ % paths.size()], format, &error);
        if (!reader || !reader->dvFrame(0)) {
            state.SkipWithError("a clip did not open");
            return;
        }
        reader->sound(0, 1920, sound.data());
        benchmark::DoNotOptimize(sound.data());
    }
}

// The main thread's part of a clip change: the next clip described as the append opens it, none of
// them among the clips described last (the 30 clips are opened in turn). QuickTime (raw 0) or raw
// DV (raw 1). CPU time.
void BM_ClipProbe(benchmark::State &state)
{
    const std::vector<QString> &paths = state.range(0) ? clips(true).rawPaths() : clips(true).paths;
    size_t c = 0;
    for (auto _ : state) {
        QString error;
        if (!Movie::open(paths[c++ % paths.size()], &error)) {
            state.SkipWithError("a clip did not open");
            return;
        }
    }
}

BENCHMARK(BM_HourOnManualClock)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipProbe)->Arg(0)->Arg(1)->ArgName("raw")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipChange)->Arg(0)->Arg(1)->ArgName("raw")->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FrameExactDvOutput)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("pal")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_RealTimeAndMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MinuteOfProgramCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
