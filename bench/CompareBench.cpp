// What playing one list out as a DV stream costs, side by side, in real time: this program (the
// real tavrodv, started by a relay LOAD and PLAYFROMSTART) with its monitor hidden ("Mirror Video"
// off) and shown, melt to a DV stream, an ffmpeg concat pipeline that decodes and encodes to DV,
// ffmpeg decoding alone, and ffmpeg copying the clips' DV frames into the stream (the floor of
// passthrough: a DV list for a DV output needs nothing decoded). The short list (the default) is 48
// generated raw PAL DV clips of 1.5 to 3.9 s; the long list (--list long) 8 QuickTime movies of PAL
// DV ("dvcp") of 10 to 30 s, as a station keeps its programmes: each a moving picture whose frames
// name themselves, and a tone. Each
// writer's stream goes to a named pipe drained at exactly one frame a frame period, as a device
// takes it; each contender runs for the same time, the rounds interleaved. Prints each one's CPU
// (per cent of one core) per round and the median, the ratios with the machine's load, this
// program's resident memory and threads (per cent of a core each, per round and the median), and
// the check of this program's stream: every frame of every clip, in order, across every boundary.
// With --memory-minutes N, this program then plays for N minutes with its monitor shown and its
// resident memory is printed each minute.
//
//   tavrodv_bench_compare [--seconds 120] [--rounds 3] [--memory-minutes 0] [--ours-only]
//                         [--list short|long]
//                         [--only NAME,NAME (contenders whose names hold one of these)]
//                         [--keep FOLDER (this program's streams kept there)]
//                         [--clips FOLDER (the clips made there once, and used from there)]
#include "bench/DvListStation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace DvListStation;

constexpr int kWarmUpSeconds = 5;

struct Options
{
    int seconds = 120;
    int rounds = 3;
    int memoryMinutes = 0;
    bool oursOnly = false; // this program alone, without the others
    QStringList only;      // contenders whose names hold one of these; empty: all
    QString keep;          // a folder to keep this program's streams in
    QString clips;         // a folder the clips are kept in from one run to the next
    ClipList list = kShortList;
};

Options options(const QStringList &arguments)
{
    Options o;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &name = arguments[i];
        const QString value = arguments.value(i + 1);
        if (name == QLatin1String("--ours-only")) {
            o.oursOnly = true;
            continue;
        }
        ++i;
        if (name == QLatin1String("--seconds")) {
            o.seconds = value.toInt();
        } else if (name == QLatin1String("--rounds")) {
            o.rounds = value.toInt();
        } else if (name == QLatin1String("--memory-minutes")) {
            o.memoryMinutes = value.toInt();
        } else if (name == QLatin1String("--keep")) {
            o.keep = value;
        } else if (name == QLatin1String("--clips")) {
            o.clips = value;
        } else if (name == QLatin1String("--list")) {
            o.list = value == QLatin1String("long") ? kLongList : kShortList;
        } else if (name == QLatin1String("--only")) {
            o.only = value.split(u',', Qt::SkipEmptyParts);
        }
    }
    return o;
}

// Takes a DV stream from a named pipe at one frame a frame period, as a device takes it, and keeps
// it in a file when asked. Runs on a thread of its own from start() to stop().
class PacedDrain
{
public:
    PacedDrain(QString pipe, QString keep)
        : m_pipe(std::move(pipe))
        , m_keep(std::move(keep))
    {}

    ~PacedDrain() { stop(); }

    void start()
    {
        m_stop = false;
        m_thread = std::thread([this] { run(); });
    }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    qint64 frames() const { return m_frames; }

private:
    void run()
    {
        // Opened for reading first, without waiting: a writer that finds no reader waits for one.
        const int fd = ::open(QFile::encodeName(m_pipe).constData(), O_RDONLY | O_NONBLOCK);
        FILE *keep = m_keep.isEmpty() ? nullptr : std::fopen(QFile::encodeName(m_keep), "wb");
        std::vector<char> frame(kFrameBytes);
        qint64 firstNs = 0;
        while (!m_stop && fd >= 0) {
            int got = 0;
            while (got < kFrameBytes && !m_stop) {
                const ssize_t n = ::read(fd, frame.data() + got, size_t(kFrameBytes - got));
                if (n > 0) {
                    got += int(n);
                } else {
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(2)); // empty, or no writer
                }
            }
            if (got < kFrameBytes) {
                break;
            }
            const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
            firstNs = m_frames == 0 ? now : firstNs;
            if (keep) {
                std::fwrite(frame.data(), 1, frame.size(), keep);
            }
            ++m_frames;
            const qint64 next = firstNs + m_frames * kFrameNs;
            if (next > now) {
                std::this_thread::sleep_for(std::chrono::nanoseconds(next - now));
            }
        }
        if (keep) {
            std::fclose(keep);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }

    QString m_pipe;
    QString m_keep;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_frames{0};
};

struct Contender
{
    const char *name;
    bool ours;
    bool monitorShown;
};

struct Run
{
    double cpuPercent = 0;
    double residentMb = 0;
    qint64 framesDrained = 0;
    bool failed = false;               // the contender ended before its time was up
    std::map<QString, double> threads; // this program's threads: per cent of a core each
    std::optional<StreamCheck> check;  // this program's stream
};

class Bench
{
public:
    explicit Bench(Options options)
        : m_options(options)
        , m_setup(options.list, options.clips)
        , m_tavrodv(QCoreApplication::applicationDirPath() + QStringLiteral("/../tavrodv"))
    {}

    Run run(const Contender &who, int round)
    {
        const QString keep = who.ours ? m_setup.dir.filePath(QStringLiteral("ours.dv")) : QString();
        PacedDrain drain(m_setup.pipe, keep);
        drain.start();
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        std::unique_ptr<StartingRelay> relay;
        if (who.ours) {
            relay = std::make_unique<StartingRelay>();
            process.setProcessEnvironment(m_setup.station(
                QStringLiteral("station-%1-%2").arg(who.name).arg(round), who.monitorShown));
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(m_tavrodv, {});
        } else {
            start(process, who.name);
        }
        if (!process.waitForStarted(10000)) {
            qFatal("%s did not start", who.name);
        }
        if (relay) {
            QElapsedTimer waited;
            waited.start();
            while (!relay->started() && waited.elapsed() < 30000) {
                pump(20);
            }
            if (!relay->started()) {
                qFatal("the program did not join the relay");
            }
        }
        std::fprintf(
            stderr, "%s: process %lld\n", who.name, static_cast<long long>(process.processId()));
        pump(kWarmUpSeconds * 1000);
        const Usage before = usageOf(process.processId());
        const std::map<QString, double> threadsBefore = threadsOf(process.processId());
        QElapsedTimer window;
        window.start();
        pump(m_options.seconds * 1000);
        const Usage after = usageOf(process.processId());
        const double seconds = window.elapsed() / 1000.0;
        Run result;
        if (who.ours) {
            for (const auto &[name, cpu] : threadsOf(process.processId())) {
                const auto was = threadsBefore.find(name);
                const double percent =
                    100.0 * (cpu - (was == threadsBefore.end() ? 0 : was->second)) / seconds;
                if (percent >= 0.005) {
                    result.threads[name] = percent;
                }
            }
        }
        result.failed = process.state() != QProcess::Running;
        finish(process);
        drain.stop();
        result.cpuPercent = 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;
        result.residentMb = after.residentMb;
        result.framesDrained = drain.frames();
        if (who.ours) {
            result.check = checkStream(FramePattern::read(keep, 576), m_setup.list, m_setup.kind);
            if (m_options.keep.isEmpty()
                || !QFile::rename(
                    keep,
                    QDir(m_options.keep)
                        .filePath(QStringLiteral("%1-%2.dv").arg(who.name).arg(round)))) {
                QFile::remove(keep);
            }
        }
        return result;
    }

    // This program with its monitor shown, for minutes: resident memory each minute.
    void memory(int minutes)
    {
        PacedDrain drain(m_setup.pipe, QString());
        drain.start();
        StartingRelay relay;
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setProcessEnvironment(m_setup.station(QStringLiteral("station-memory"), true));
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(m_tavrodv, {});
        process.waitForStarted(10000);
        std::vector<double> rss;
        for (int minute = 1; minute <= minutes; ++minute) {
            pump(60000);
            rss.push_back(usageOf(process.processId()).residentMb);
            std::printf("memory: minute %d, %.1f MB resident (load %.1f)\n",
                        minute,
                        rss.back(),
                        loadAverage());
            std::fflush(stdout);
        }
        finish(process);
        drain.stop();
        if (rss.size() >= 3) {
            std::printf("memory: growth from minute 2 to minute %zu: %+.2f %% (goal: under 2 %%)\n",
                        rss.size(),
                        100.0 * (rss.back() - rss[1]) / rss[1]);
        }
    }

private:
    void start(QProcess &process, const QString &name)
    {
        process.setStandardOutputFile(QProcess::nullDevice());
        const QString list = m_setup.dir.filePath(QStringLiteral("list.txt"));
        const QStringList dv = {QStringLiteral("-c:v"),
                                QStringLiteral("dvvideo"),
                                QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"),
                                QStringLiteral("-c:a"),
                                QStringLiteral("pcm_s16le"),
                                QStringLiteral("-ar"),
                                QStringLiteral("48000"),
                                QStringLiteral("-ac"),
                                QStringLiteral("2"),
                                QStringLiteral("-f"),
                                QStringLiteral("dv"),
                                QStringLiteral("-y"),
                                m_setup.pipe};
        const QStringList concat = {QStringLiteral("-nostdin"),
                                    QStringLiteral("-loglevel"),
                                    QStringLiteral("error"),
                                    QStringLiteral("-stream_loop"),
                                    QStringLiteral("-1"),
                                    QStringLiteral("-f"),
                                    QStringLiteral("concat"),
                                    QStringLiteral("-safe"),
                                    QStringLiteral("0")};
        if (name == QLatin1String("melt")) {
            QStringList args = m_setup.paths + m_setup.paths; // the list twice: longer than a run
            args << QStringLiteral("-profile") << QStringLiteral("dv_pal")
                 << QStringLiteral("-consumer") << QStringLiteral("avformat:") + m_setup.pipe
                 << QStringLiteral("f=dv") << QStringLiteral("vcodec=dvvideo")
                 << QStringLiteral("acodec=pcm_s16le") << QStringLiteral("ar=48000")
                 << QStringLiteral("ac=2") << QStringLiteral("pix_fmt=yuv420p")
                 << QStringLiteral("real_time=-1") << QStringLiteral("-silent");
            process.start(QStringLiteral("melt"), args);
        } else if (name == QLatin1String("ffmpeg pipeline")) {
            process.start(QStringLiteral("ffmpeg"),
                          concat + QStringList{QStringLiteral("-i"), list} + dv);
        } else {
            // Read at the list's own pace: decoded and dropped (the floor of decoding), or the
            // clips' own DV frames and sound copied into the stream (the floor of passthrough).
            const QStringList paced = QStringList{QStringLiteral("-re")} + concat
                                      + QStringList{QStringLiteral("-i"), list};
            const QStringList out = name == QLatin1String("ffmpeg copy")
                                        ? QStringList{QStringLiteral("-map"),
                                                      QStringLiteral("0:v"),
                                                      QStringLiteral("-map"),
                                                      QStringLiteral("0:a"),
                                                      QStringLiteral("-c"),
                                                      QStringLiteral("copy"),
                                                      QStringLiteral("-f"),
                                                      QStringLiteral("dv"),
                                                      QStringLiteral("-y"),
                                                      m_setup.pipe}
                                        : QStringList{QStringLiteral("-f"),
                                                      QStringLiteral("null"),
                                                      QStringLiteral("-")};
            process.start(QStringLiteral("ffmpeg"), paced + out);
        }
    }

    Options m_options;
    Setup m_setup;
    QString m_tavrodv;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Threads by name, per cent of a core each: "tavrodv 0.62 %, render 0.85 %".
QString threadsText(const std::map<QString, double> &threads)
{
    QStringList parts;
    for (const auto &[name, percent] : threads) {
        parts << QStringLiteral("%1 %2 %").arg(name).arg(percent, 0, 'f', 2);
    }
    return parts.join(u", ");
}

bool chosen(const Options &o, const Contender &who)
{
    if (o.oursOnly && !who.ours) {
        return false;
    }
    const QString name = QString::fromLatin1(who.name);
    return o.only.isEmpty() || std::any_of(o.only.begin(), o.only.end(), [&](const QString &part) {
               return name.contains(part, Qt::CaseInsensitive);
           });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options o = options(app.arguments());
    const Contender contenders[] = {{"tavrodv, monitor hidden", true, false},
                                    {"tavrodv, monitor shown", true, true},
                                    {"melt", false, false},
                                    {"ffmpeg pipeline", false, false},
                                    {"ffmpeg decoding alone", false, false},
                                    {"ffmpeg copy", false, false}};
    std::printf("compare: the %s list, %d clips, %d s each, %d rounds interleaved; load %.1f at "
                "the start\n",
                o.list.name,
                o.list.clips,
                o.seconds,
                o.rounds,
                loadAverage());
    std::fflush(stdout);
    Bench bench(o);
    std::map<QString, std::vector<double>> cpu;
    std::map<QString, std::vector<double>> loads; // the load at the end of each run
    // This program's threads, per contender: per cent of a core of each round.
    std::map<QString, std::map<QString, std::vector<double>>> threads;
    StreamCheck ours; // this program's runs added together
    int oursRuns = 0;
    for (int round = 1; round <= o.rounds; ++round) {
        for (const Contender &who : contenders) {
            if (!chosen(o, who)) {
                continue;
            }
            const Run r = bench.run(who, round);
            const QString name = QString::fromLatin1(who.name);
            const double load = loadAverage();
            if (!r.failed) {
                cpu[name].push_back(r.cpuPercent);
                loads[name].push_back(load);
                for (const auto &[thread, percent] : r.threads) {
                    threads[name][thread].push_back(percent);
                }
            }
            if (r.check) {
                ++oursRuns;
                ours.started = true;
                ours.right += r.check->right;
                ours.boundaries += r.check->boundaries;
                ours.skippedAtStart += r.check->skippedAtStart;
                ours.skipped += r.check->skipped;
                ours.repeated += r.check->repeated;
                ours.foreign += r.check->foreign;
                ours.jumps += r.check->jumps;
            }
            std::printf("round %d  %-24s %5.2f %% of a core  %6.1f MB  %lld frames drained  load "
                        "%.1f%s%s\n",
                        round,
                        who.name,
                        r.cpuPercent,
                        r.residentMb,
                        static_cast<long long>(r.framesDrained),
                        load,
                        r.check ? "\n         stream: " : "",
                        r.check ? qPrintable(r.check->text()) : "");
            if (!r.threads.empty()) {
                std::printf("         threads: %s\n", qPrintable(threadsText(r.threads)));
            }
            if (r.failed) {
                std::printf("         %s ended before its time was up: not measured\n", who.name);
            }
            std::fflush(stdout);
        }
    }
    std::printf(
        "median CPU, per cent of a core (load at the end of the runs, lowest to highest):\n");
    for (const Contender &who : contenders) {
        const QString name = QString::fromLatin1(who.name);
        if (cpu[name].empty()) {
            continue;
        }
        const auto [low, high] = std::minmax_element(loads[name].begin(), loads[name].end());
        std::printf(
            "  %-24s %5.2f  (load %.1f to %.1f)\n", who.name, median(cpu[name]), *low, *high);
        if (!threads[name].empty()) {
            std::map<QString, double> medians;
            for (const auto &[thread, percents] : threads[name]) {
                medians[thread] = median(percents);
            }
            std::printf("    threads, median: %s\n", qPrintable(threadsText(medians)));
        }
    }
    // A ratio of a contender not run prints as nothing.
    const auto ratio = [&cpu](const char *a, const char *b) {
        const double over = median(cpu[a]);
        const double under = median(cpu[b]);
        return over > 0 && under > 0 ? QString::number(over / under, 'f', 2) : QStringLiteral("-");
    };
    std::printf("ratios: monitor hidden / ffmpeg copy %s (goal at most 1.2); monitor hidden / "
                "decoding alone %s (goal at most 1); monitor shown / ffmpeg pipeline %s (goal at "
                "most 0.5); monitor hidden / melt %s; monitor shown / melt %s; load %.1f\n",
                qPrintable(ratio("tavrodv, monitor hidden", "ffmpeg copy")),
                qPrintable(ratio("tavrodv, monitor hidden", "ffmpeg decoding alone")),
                qPrintable(ratio("tavrodv, monitor shown", "ffmpeg pipeline")),
                qPrintable(ratio("tavrodv, monitor hidden", "melt")),
                qPrintable(ratio("tavrodv, monitor shown", "melt")),
                loadAverage());
    std::printf("this program's streams, %d runs: %s\n", oursRuns, qPrintable(ours.text()));
    std::printf("load %.1f at the end\n", loadAverage());
    if (o.memoryMinutes > 0) {
        bench.memory(o.memoryMinutes);
    }
    return 0;
}
