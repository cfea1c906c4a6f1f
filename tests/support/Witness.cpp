#include "tests/support/Witness.h"

#include "platform/media/ProgramTimeline.h"

#include <QFile>
#include <QTime>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kPeriodNs = 2000000;
constexpr qint64 kStallNs = 20000000; // a wake later than this: the machine held the core
constexpr size_t kMostStalls = 4096;  // a stall every 2 ms for 8 s: beyond any machine's
// The witness's real-time priority (FIFO, above the lowest): above every thread of the program
// (the output's, 1 and 2 above the lowest), of the tests (the recorder, the screen grab, the helper
// that thaws a frozen group: up to 3) and of the test's sound server (its threads at 5), so that no
// thread of theirs, however busy, keeps it from waking and makes a stall that would excuse the
// program. Only the machine holds it, and CoreHold, which stands for the machine, above it.
constexpr int kRankAboveLowest = 8;
// How long the witnesses may take to start, each to its first wake.
constexpr int kMostStartMs = 2000;

struct Span
{
    qint64 fromNs = 0;
    qint64 toNs = 0;

    qint64 lengthNs() const { return toNs - fromNs; }

    bool overlaps(const Span &other) const { return fromNs <= other.toNs && toNs >= other.fromNs; }
};

// One core's witness: a thread held to the core that sleeps to each deadline on the steady clock,
// the way the output's clock thread waits, and allocates, locks and writes nothing while it runs.
// It watches from its first wake on, at its own priority.
// The stalls are published through a count (each written once, then counted), so any thread reads
// them.
class CoreSleeper
{
public:
    explicit CoreSleeper(int cpu)
        : m_cpu(cpu)
    {
        m_lastWakeNs = media::steadyNowNs();
        m_thread = std::thread([this] { run(); });
    }

    ~CoreSleeper()
    {
        m_stop = true;
        m_thread.join();
    }

    CoreSleeper(const CoreSleeper &) = delete;
    CoreSleeper &operator=(const CoreSleeper &) = delete;

    // Why it has no real-time priority (an errno), or 0.
    int refused() const { return m_refused; }

    int cpu() const { return m_cpu; }

    // When it last woke: it has seen every stall of its core that ended before.
    qint64 lastWakeNs() const { return m_lastWakeNs; }

    // Whether it has woken once at its priority: it watches its core from then on.
    bool watching() const { return m_watching; }

    std::vector<Span> stalls() const
    {
        const size_t count = m_count.load(std::memory_order_acquire);
        return std::vector<Span>(m_stalls.begin(), m_stalls.begin() + long(count));
    }

private:
    void run()
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(m_cpu, &one);
        (void)pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        pthread_setname_np(pthread_self(), "tavrodv witness");
        sched_param rank{};
        rank.sched_priority = sched_get_priority_min(SCHED_FIFO) + kRankAboveLowest;
        m_refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &rank);
        qint64 deadline = media::steadyNowNs() + kPeriodNs;
        while (!m_stop) {
            const timespec at{time_t(deadline / 1000000000), long(deadline % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
            const qint64 woke = media::steadyNowNs();
            m_lastWakeNs = woke;
            m_watching = true;
            const size_t count = m_count.load(std::memory_order_relaxed);
            if (woke - deadline > kStallNs && count < kMostStalls) {
                // Held from before the deadline: since the wake before it, at the earliest.
                m_stalls[count] = Span{deadline - kPeriodNs, woke};
                m_count.store(count + 1, std::memory_order_release);
            }
            deadline += kPeriodNs * (1 + std::max<qint64>(0, woke - deadline) / kPeriodNs);
        }
    }

    const int m_cpu;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_refused{0};
    std::atomic<qint64> m_lastWakeNs{0};
    std::atomic<bool> m_watching{false};
    std::array<Span, kMostStalls> m_stalls{};
    std::atomic<size_t> m_count{0};
    std::thread m_thread; // last: it starts once the rest is made
};

// A stall as the witnesses saw it: the span any of them was held, on how many cores, and the
// longest one core was held (of every core: the span all were held at once, and its length).
struct Stall
{
    Span span;
    int cores = 0;
    qint64 longestNs = 0;
    std::vector<int> cpus = {}; // which, where not every core: what a miss elsewhere sat beside
};

// A witness on each core the process may run on. Which core a thread that missed ran on is not
// known unless it says (it may move): only a stall of every core at once surely held it.
class Witnesses
{
public:
    // Returns once every witness watches its core: a stall from then on is seen on every core.
    void start()
    {
        if (!m_sleepers.empty()) {
            return;
        }
        cpu_set_t cores;
        CPU_ZERO(&cores);
        if (sched_getaffinity(0, sizeof cores, &cores) != 0) {
            CPU_SET(sched_getcpu(), &cores);
        }
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &cores)) {
                m_sleepers.push_back(std::make_unique<CoreSleeper>(cpu));
            }
        }
        const auto watching = [this] {
            return std::all_of(
                m_sleepers.begin(), m_sleepers.end(), [](const auto &s) { return s->watching(); });
        };
        for (int i = 0; i < kMostStartMs && !watching(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a poll step
        }
    }

    bool running() const { return !m_sleepers.empty(); }

    int cores() const { return int(m_sleepers.size()); }

    int refused() const
    {
        int refused = 0;
        for (const auto &s : m_sleepers) {
            refused = refused != 0 ? refused : s->refused();
        }
        return refused;
    }

    // When the witness that woke least recently last woke.
    qint64 lastWakeNs() const
    {
        qint64 last = std::numeric_limits<qint64>::max();
        for (const auto &s : m_sleepers) {
            last = std::min(last, s->lastWakeNs());
        }
        return last;
    }

    // Each core's stalls within span, less the spans caused, where longer than a stall; those
    // that overlap, on any cores, joined into one. What the run's account lists.
    std::vector<Stall> stalls(const Span &span, const std::vector<Span> &caused) const
    {
        std::vector<Stall> joined;
        for (const auto &[piece, core] : piecesWithin(span, caused)) {
            if (joined.empty() || !joined.back().span.overlaps(piece)) {
                joined.push_back(Stall{piece, 0, 0});
            }
            Stall &stall = joined.back();
            stall.span.toNs = std::max(stall.span.toNs, piece.toNs);
            stall.longestNs = std::max(stall.longestNs, piece.lengthNs());
            const int cpu = m_sleepers[size_t(core)]->cpu();
            if (std::find(stall.cpus.begin(), stall.cpus.end(), cpu) == stall.cpus.end()) {
                ++stall.cores;
                stall.cpus.push_back(cpu);
            }
        }
        return joined;
    }

    // The stalls of the core cpu alone, overlapping span and less the spans caused.
    std::vector<Stall>
    stallsOfCore(int cpu, const Span &span, const std::vector<Span> &caused) const
    {
        std::vector<Stall> held;
        for (const auto &[piece, core] : piecesWithin(span, caused)) {
            if (m_sleepers[size_t(core)]->cpu() == cpu) {
                held.push_back(Stall{piece, 1, piece.lengthNs()});
            }
        }
        return held;
    }

    // The spans, overlapping span and less the spans caused, in which every core was held at
    // once: a thread that missed then was held wherever it ran. A stall of other cores excuses
    // nothing: the thread that missed could have run, and a thread at the output's priority
    // moves to a core that is free.
    std::vector<Stall> stallsOfEveryCore(const Span &span, const std::vector<Span> &caused) const
    {
        // One core's stalls never overlap one another: count the cores held at each edge.
        std::vector<std::pair<qint64, int>> edges;
        for (const auto &[piece, core] : piecesWithin(span, caused)) {
            edges.emplace_back(piece.fromNs, 1);
            edges.emplace_back(piece.toNs, -1);
        }
        std::sort(edges.begin(), edges.end()); // at the same time, an end before a start
        std::vector<Stall> common;
        int held = 0;
        qint64 sinceNs = 0;
        for (const auto &[atNs, change] : edges) {
            const int before = held;
            held += change;
            if (held == cores() && before < held) {
                sinceNs = atNs;
            } else if (before == cores() && held < before) {
                const Span all{sinceNs, atNs};
                if (all.overlaps(span) && all.lengthNs() > 0) {
                    common.push_back(Stall{all, cores(), all.lengthNs()});
                }
            }
        }
        return common;
    }

private:
    // Each core's stalls that overlap span, less the spans caused, in pieces longer than a stall,
    // with the core's index, in order of their start.
    std::vector<std::pair<Span, int>> piecesWithin(const Span &span,
                                                   const std::vector<Span> &caused) const
    {
        std::vector<std::pair<Span, int>> pieces;
        for (size_t core = 0; core < m_sleepers.size(); ++core) {
            for (const Span &stall : m_sleepers[core]->stalls()) {
                if (stall.overlaps(span)) {
                    for (const Span &piece : without(stall, caused)) {
                        pieces.emplace_back(piece, int(core));
                    }
                }
            }
        }
        std::sort(pieces.begin(), pieces.end(), [](const auto &a, const auto &b) {
            return a.first.fromNs < b.first.fromNs;
        });
        return pieces;
    }

    // What is left of stall outside the spans caused, in pieces longer than a stall.
    static std::vector<Span> without(const Span &stall, const std::vector<Span> &caused)
    {
        std::vector<Span> left{stall};
        for (const Span &made : caused) {
            std::vector<Span> next;
            for (const Span &piece : left) {
                if (!piece.overlaps(made)) {
                    next.push_back(piece);
                    continue;
                }
                if (piece.fromNs < made.fromNs) {
                    next.push_back(Span{piece.fromNs, made.fromNs});
                }
                if (piece.toNs > made.toNs) {
                    next.push_back(Span{made.toNs, piece.toNs});
                }
            }
            left.swap(next);
        }
        std::erase_if(left, [](const Span &piece) { return piece.lengthNs() <= kStallNs; });
        return left;
    }

    std::vector<std::unique_ptr<CoreSleeper>> m_sleepers;
};

Witnesses &witnesses()
{
    static Witnesses w;
    return w;
}

struct Miss
{
    QString what;
    Span span;
    bool ofTheWatch = false; // excused by a stall of any core
    int core = -1;           // excused by a stall of this core (-1: of every core)
    int sleptOn = -1;        // or of this one, where the thread slept before it woke late
};

// The test under way: its misses, the stalls it caused and whether it failed on anything else.
struct TestUnderWay
{
    QString name;
    qint64 startNs = 0;
    std::vector<Miss> misses;
    std::vector<Span> caused;
    std::vector<Span> watchHeld;
    int otherFailures = 0;
    bool reportingMiss = false; // the failure being added is a miss
};

TestUnderWay g_test;

// A time of the test, from its start, and by the clock on the wall (to line stalls up across
// tests).
QString seconds(qint64 ns)
{
    return QStringLiteral("%1 s").arg(double(ns - g_test.startNs) / 1e9, 0, 'f', 2);
}

QString secondsAndClock(qint64 ns)
{
    const QTime clock = QTime::currentTime().addMSecs(-(media::steadyNowNs() - ns) / 1000000);
    return QStringLiteral("%1 (%2)").arg(seconds(ns),
                                         clock.toString(QStringLiteral("HH:mm:ss.zzz")));
}

QString describe(const Stall &stall)
{
    QStringList cpus;
    if (stall.cores < witnesses().cores()) {
        for (const int cpu : stall.cpus) {
            cpus << QString::number(cpu);
        }
    }
    return QStringLiteral("a stall of %1 ms on %2 of %3 cores at %4%5")
        .arg(double(stall.longestNs) / 1e6, 0, 'f', 1)
        .arg(stall.cores)
        .arg(witnesses().cores())
        .arg(secondsAndClock(stall.span.fromNs))
        .arg(cpus.isEmpty() ? QString()
                            : QStringLiteral(" (core%1 %2)")
                                  .arg(cpus.size() > 1 ? QStringLiteral("s") : QString(),
                                       cpus.join(QStringLiteral(", "))));
}

QString describeOnCore(const Stall &stall, int core, bool slept)
{
    return QStringLiteral("a stall of %1 ms of core %2, the one it %3, at %4")
        .arg(double(stall.longestNs) / 1e6, 0, 'f', 1)
        .arg(core)
        .arg(slept ? QStringLiteral("slept on before it woke late") : QStringLiteral("ran on"))
        .arg(secondsAndClock(stall.span.fromNs));
}

void append(QStringList fields)
{
    const QString path = qEnvironmentVariable("TAVRODV_WITNESS_LOG");
    if (path.isEmpty()) {
        return;
    }
    QFile log(path);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        for (QString &field : fields) {
            field.replace(QLatin1Char('\t'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        log.write(fields.join(QLatin1Char('\t')).toUtf8() + '\n');
    }
}

void say(const QString &line)
{
    std::printf("[ WITNESS  ] %s\n", qPrintable(line));
    std::fflush(stdout);
}

class Judge final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestProgramStart(const ::testing::UnitTest &) override
    {
        if (!qEnvironmentVariableIsEmpty("TAVRODV_WITNESS_LOG")) {
            witnesses().start();
        }
    }

    void OnTestStart(const ::testing::TestInfo &info) override
    {
        g_test = TestUnderWay{};
        g_test.name = QStringLiteral("%1.%2").arg(info.test_suite_name(), info.name());
        g_test.startNs = media::steadyNowNs();
    }

    void OnTestPartResult(const ::testing::TestPartResult &result) override
    {
        if (result.failed() && !g_test.reportingMiss) {
            ++g_test.otherFailures;
        }
    }

    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        if (info.result() && info.result()->Skipped()) {
            // Said among the run's last lines: a real-time test left out is no pass.
            const ::testing::TestResult &result = *info.result();
            QString why;
            for (int i = 0; i < result.total_part_count() && why.isEmpty(); ++i) {
                why = QString::fromUtf8(result.GetTestPartResult(i).message()).simplified();
            }
            append({QStringLiteral("skipped"), g_test.name, why});
            return;
        }
        const qint64 endNs = media::steadyNowNs();
        Witnesses &w = witnesses();
        // Until every witness has woken past the test's end: a stall under way then is seen.
        for (int i = 0; w.running() && i < 500 && w.lastWakeNs() <= endNs; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // a poll step
        }
        for (const Stall &stall : w.stalls(Span{g_test.startNs, endNs}, g_test.caused)) {
            append({QStringLiteral("stall"),
                    g_test.name,
                    QString::number(double(stall.longestNs) / 1e6, 'f', 1),
                    secondsAndClock(stall.span.fromNs),
                    QString::number(stall.cores),
                    QString::number(w.cores())});
        }
        if (g_test.misses.empty()) {
            if (g_test.otherFailures > 0) {
                append({QStringLiteral("failed"), g_test.name, QStringLiteral("not on timing")});
            }
            return;
        }
        const QString how = w.refused() != 0
                                ? QStringLiteral(" (the witness had no real-time priority)")
                                : QString();
        int excused = 0;
        for (const Miss &m : g_test.misses) {
            const QString miss = QStringLiteral("%1 (%2 to %3)")
                                     .arg(m.what, seconds(m.span.fromNs), seconds(m.span.toNs));
            std::vector<Stall> covering = m.ofTheWatch ? w.stalls(m.span, g_test.caused)
                                          : m.core >= 0
                                              ? w.stallsOfCore(m.core, m.span, g_test.caused)
                                              : w.stallsOfEveryCore(m.span, g_test.caused);
            // A thread asleep on a core the machine held wakes only once that core runs again:
            // its timer fires there, and a wake from elsewhere puts it back there too.
            const bool bySleep = covering.empty() && m.core >= 0 && m.sleptOn >= 0;
            if (bySleep) {
                covering = w.stallsOfCore(m.sleptOn, m.span, g_test.caused);
            }
            // Woken on another core than it slept on, it was moved as it woke: a thread woken at
            // a real-time priority goes to a core that looks idle when its own is busy (or a
            // higher one wakes there, as the witness does every 2 ms), and a core the machine
            // holds looks idle. It waits there until that core runs again, when the witness's own
            // wake, due all the while, moves it on once more (traced beside a load: 17 of 100,000
            // wakes of the presenting thread waited so 4 to 16 ms). So a stall of any core
            // explains it.
            const bool byMove = covering.empty() && bySleep;
            if (byMove) {
                covering = w.stalls(m.span, g_test.caused);
            }
            const auto held =
                std::find_if(g_test.watchHeld.begin(), g_test.watchHeld.end(), [&m](const Span &s) {
                    return m.ofTheWatch && s.fromNs <= m.span.toNs && s.toNs >= m.span.fromNs;
                });
            if (covering.empty() && held != g_test.watchHeld.end()) {
                ++excused;
                const QString hold = QStringLiteral("a hold of the watch of %1 ms at %2")
                                         .arg(double(held->lengthNs()) / 1e6, 0, 'f', 1)
                                         .arg(secondsAndClock(held->fromNs));
                say(QStringLiteral("%1: excused by %2").arg(miss, hold));
                append({QStringLiteral("excused"), g_test.name, miss, hold});
                continue;
            }
            if (covering.empty()) {
                const std::vector<Stall> some = w.stalls(m.span, g_test.caused);
                const QString whose = m.core >= 0 ? QStringLiteral("of core %1").arg(m.core)
                                                  : QStringLiteral("of every core");
                const QString why = !w.running() ? QStringLiteral("no witness watched")
                                    : some.empty()
                                        ? QStringLiteral("the witness saw no stall then")
                                        : QStringLiteral("the witness saw only %1, not %2")
                                              .arg(describe(some.front()), whose);
                say(QStringLiteral("%1: not excused, %2").arg(miss, why));
                append({QStringLiteral("failed"), g_test.name, miss + QStringLiteral(": ") + why});
                continue;
            }
            const Stall &longest = *std::max_element(
                covering.begin(), covering.end(), [](const Stall &a, const Stall &b) {
                    return a.longestNs < b.longestNs;
                });
            ++excused;
            const QString stall =
                byMove ? describe(longest)
                             + QStringLiteral(", where it may have waited as it moved from core %1 "
                                              "to core %2")
                                   .arg(m.sleptOn)
                                   .arg(m.core)
                : bySleep     ? describeOnCore(longest, m.sleptOn, true)
                : m.core >= 0 ? describeOnCore(longest, m.core, false)
                              : describe(longest);
            say(QStringLiteral("%1: excused by %2%3").arg(miss, stall, how));
            append({QStringLiteral("excused"), g_test.name, miss, stall + how});
        }
        if (g_test.otherFailures > 0) {
            say(QStringLiteral("%1 failures not on timing: the test fails whatever the machine did")
                    .arg(g_test.otherFailures));
            append({QStringLiteral("failed"), g_test.name, QStringLiteral("not on timing")});
        } else if (excused == int(g_test.misses.size())) {
            say(QStringLiteral("%1 failed only on misses that stalls of the machine explain")
                    .arg(g_test.name));
        }
    }

    void OnTestProgramEnd(const ::testing::UnitTest &) override { append({QStringLiteral("end")}); }
};

} // namespace

void Witness::watch()
{
    witnesses().start();
}

namespace {
void addMiss(const QString &what,
             qint64 fromNs,
             qint64 toNs,
             bool ofTheWatch,
             int core,
             int sleptOn,
             const std::source_location &where)
{
    g_test.misses.push_back(Miss{
        what, Span{std::min(fromNs, toNs), std::max(fromNs, toNs)}, ofTheWatch, core, sleptOn});
    g_test.reportingMiss = true;
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "real-time miss: " << qPrintable(what);
    g_test.reportingMiss = false;
}
} // namespace

void Witness::miss(const QString &what, qint64 fromNs, qint64 toNs, std::source_location where)
{
    addMiss(what, fromNs, toNs, false, -1, -1, where);
}

void Witness::missOfTheWatch(const QString &what,
                             qint64 fromNs,
                             qint64 toNs,
                             std::source_location where)
{
    addMiss(what, fromNs, toNs, true, -1, -1, where);
}

void Witness::missOnCore(const QString &what,
                         qint64 fromNs,
                         qint64 toNs,
                         int core,
                         int sleptOn,
                         std::source_location where)
{
    addMiss(what, fromNs, toNs, false, core, sleptOn == core ? -1 : sleptOn, where);
}

void Witness::watchHeld(qint64 fromNs, qint64 toNs)
{
    g_test.watchHeld.push_back(Span{std::min(fromNs, toNs), std::max(fromNs, toNs)});
}

void Witness::caused(qint64 fromNs, qint64 toNs)
{
    g_test.caused.push_back(Span{std::min(fromNs, toNs), std::max(fromNs, toNs)});
}

::testing::TestEventListener *Witness::listener()
{
    return new Judge;
}
