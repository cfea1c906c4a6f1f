// The machine's own lateness, under the output's threads: sleepers at the clock thread's real-time
// priority that do nothing but sleep to a deadline every period (steady clock, absolute, the way
// the clock thread waits) and note how late they wake. They take no lock, allocate nothing and do
// no I/O while they run, so what holds them up is the machine (a core that did not run, a timer
// that fired late), not the program. Prints, for each sleeper and in all, the wakes later than 5,
// 20 and 40 ms and the worst, then each stall of more than 20 ms with the other sleepers held at
// the same time (two or more held at once: the whole machine stopped, not one busy core), and the
// machine's load and steal time through the run.
//
//   tavrodv_bench_wakes [--seconds 60] [--sleepers 2] [--period-us 40000]
//                       [--stress CPUS (stress-ng --cpu CPUS beside it)]
#include "platform/media/OutputPriority.h"
#include "platform/media/ProgramTimeline.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <time.h>
#include <vector>

namespace {

constexpr qint64 kNoteNs = 2000000; // wakes later than this are kept
constexpr qint64 kStallNs = 20000000;
constexpr size_t kMostNoted = 100000;

struct Options
{
    int seconds = 60;
    int sleepers = 2;
    qint64 periodNs = 40000000;
    int stressCpus = 0;
};

// A wake later than kNoteNs: the deadline and when the sleeper ran (steady ns).
struct LateWake
{
    qint64 deadlineNs = 0;
    qint64 wokeNs = 0;

    qint64 lateNs() const { return wokeNs - deadlineNs; }
};

struct Sleeper
{
    std::vector<LateWake> late; // reserved before the run: nothing is allocated while it sleeps
    qint64 wakes = 0;
    qint64 worstNs = 0;
    int refused = 0;
};

// One sleeper's run: deadlines every period from firstNs until endNs. A deadline already passed
// when it goes to sleep is skipped (counted in the late wake that passed it), as the output does.
void sleep(Sleeper &s, qint64 firstNs, qint64 periodNs, qint64 endNs)
{
    s.refused = media::useOutputPriority("tavrodv wakes", media::OutputRank::Deadline);
    for (qint64 deadline = firstNs; deadline < endNs; deadline += periodNs) {
        const timespec at{time_t(deadline / 1000000000), long(deadline % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        const qint64 woke = media::steadyNowNs();
        ++s.wakes;
        s.worstNs = std::max(s.worstNs, woke - deadline);
        if (woke - deadline > kNoteNs && s.late.size() < kMostNoted) {
            s.late.push_back(LateWake{deadline, woke});
        }
        while (deadline + periodNs < woke) {
            deadline += periodNs;
        }
    }
}

// The machine's load over the last minute.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

// Steal time of all cores (time the machine's host ran something else), in ticks of 1/100 s.
qint64 stealTicks()
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = file.readLine().simplified().split(' ');
    return fields.value(8).toLongLong();
}

void printCounts(const char *who, const std::vector<LateWake> &late, qint64 wakes, qint64 worstNs)
{
    const auto over = [&](qint64 ns) {
        return std::count_if(
            late.begin(), late.end(), [ns](const LateWake &w) { return w.lateNs() > ns; });
    };
    std::printf(
        "%-10s wakes %8lld   later than 5 ms %5lld, 20 ms %4lld, 40 ms %4lld   worst %6.1f ms\n",
        who,
        static_cast<long long>(wakes),
        static_cast<long long>(over(5000000)),
        static_cast<long long>(over(20000000)),
        static_cast<long long>(over(40000000)),
        double(worstNs) / 1e6);
}

bool parse(const QStringList &args, Options &o)
{
    for (int i = 1; i + 1 < args.size(); i += 2) {
        bool ok = false;
        const qint64 value = args[i + 1].toLongLong(&ok);
        if (!ok || value <= 0) {
            return false;
        }
        if (args[i] == QLatin1String("--seconds")) {
            o.seconds = int(value);
        } else if (args[i] == QLatin1String("--sleepers")) {
            o.sleepers = int(std::min<qint64>(value, 64));
        } else if (args[i] == QLatin1String("--period-us")) {
            o.periodNs = value * 1000;
        } else if (args[i] == QLatin1String("--stress")) {
            o.stressCpus = int(value);
        } else {
            return false;
        }
    }
    return args.size() % 2 == 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), o)) {
        std::fprintf(stderr,
                     "usage: tavrodv_bench_wakes [--seconds N] [--sleepers N] [--period-us N] "
                     "[--stress CPUS]\n");
        return 2;
    }
    QProcess stress;
    if (o.stressCpus > 0) {
        stress.start(QStringLiteral("stress-ng"),
                     {QStringLiteral("--cpu"),
                      QString::number(o.stressCpus),
                      QStringLiteral("--timeout"),
                      QStringLiteral("%1s").arg(o.seconds + 10)});
        if (!stress.waitForStarted()) {
            std::fprintf(
                stderr, "stress-ng cannot be started: %s\n", qPrintable(stress.errorString()));
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }

    std::vector<Sleeper> sleepers(size_t(o.sleepers));
    for (Sleeper &s : sleepers) {
        s.late.reserve(kMostNoted);
    }
    const double loadBefore = loadAverage();
    const qint64 stealBefore = stealTicks();
    const qint64 startNs = media::steadyNowNs() + 100000000;
    const qint64 endNs = startNs + qint64(o.seconds) * 1000000000;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < sleepers.size(); ++i) {
        // Spread over the period, as the clock and render threads wake at different moments.
        const qint64 first = startNs + o.periodNs * qint64(i) / qint64(sleepers.size());
        threads.emplace_back([&, i, first] { sleep(sleepers[i], first, o.periodNs, endNs); });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    const double loadAfter = loadAverage();
    const qint64 stealAfter = stealTicks();
    if (stress.state() != QProcess::NotRunning) {
        stress.terminate();
        stress.waitForFinished(5000);
    }

    std::printf("%d sleepers at the clock thread's priority%s, a wake every %.1f ms each, %d s%s\n",
                o.sleepers,
                sleepers.front().refused == 0 ? "" : " (refused: without real-time priority)",
                double(o.periodNs) / 1e6,
                o.seconds,
                o.stressCpus > 0 ? qPrintable(
                    QStringLiteral(", stress-ng --cpu %1 beside them").arg(o.stressCpus))
                                 : "");
    std::vector<LateWake> all;
    qint64 wakes = 0;
    qint64 worst = 0;
    for (size_t i = 0; i < sleepers.size(); ++i) {
        const Sleeper &s = sleepers[i];
        const std::string name = "sleeper " + std::to_string(i + 1);
        printCounts(name.c_str(), s.late, s.wakes, s.worstNs);
        all.insert(all.end(), s.late.begin(), s.late.end());
        wakes += s.wakes;
        worst = std::max(worst, s.worstNs);
    }
    printCounts("all", all, wakes, worst);

    // Each stall, with how many sleepers were held over it: a sleeper is held at a moment when it
    // was due and had not yet run.
    int sharedStalls = 0;
    int stalls = 0;
    for (size_t i = 0; i < sleepers.size(); ++i) {
        for (const LateWake &w : sleepers[i].late) {
            if (w.lateNs() <= kStallNs) {
                continue;
            }
            ++stalls;
            int held = 1;
            for (size_t j = 0; j < sleepers.size(); ++j) {
                const auto overlaps = [&](const LateWake &v) {
                    return v.deadlineNs < w.wokeNs && v.wokeNs > w.deadlineNs;
                };
                if (j != i
                    && std::any_of(sleepers[j].late.begin(), sleepers[j].late.end(), overlaps)) {
                    ++held;
                }
            }
            sharedStalls += held > 1 ? 1 : 0;
            std::printf("  stall: sleeper %zu woke %.1f ms late, %.3f s into the run, %d of %d "
                        "sleepers held\n",
                        i + 1,
                        double(w.lateNs()) / 1e6,
                        double(w.deadlineNs - startNs) / 1e9,
                        held,
                        o.sleepers);
        }
    }
    std::printf("stalls of more than 20 ms: %d, of them with two or more sleepers held: %d\n",
                stalls,
                sharedStalls);
    std::printf("load %.2f before, %.2f after; steal time %.2f s of all cores\n",
                loadBefore,
                loadAfter,
                double(stealAfter - stealBefore) / 100.0);
    return 0;
}
