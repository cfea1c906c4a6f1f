#include "tests/support/Witness.h"

#include "platform/media/OutputPriority.h"
#include "platform/media/ProgramTimeline.h"

#include <QFile>
#include <QTime>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kPeriodNs = 2000000;
constexpr qint64 kStallNs = 10000000; // a wake later than this: the machine held the witness
constexpr size_t kMostStalls = 4096;  // a stall every 2 ms for 8 s: beyond any machine's

struct Span
{
    qint64 fromNs = 0;
    qint64 toNs = 0;

    qint64 lengthNs() const { return toNs - fromNs; }

    bool overlaps(const Span &other) const { return fromNs <= other.toNs && toNs >= other.fromNs; }
};

// The witness thread and the stalls it saw: it sleeps to each deadline on the steady clock, the
// way the output's clock thread waits, and allocates, locks and writes nothing while it runs. The
// stalls are published through count (written once each, then counted), so any thread reads them.
class Sleeper
{
public:
    ~Sleeper()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    void start()
    {
        if (!m_thread.joinable()) {
            m_lastWakeNs = media::steadyNowNs();
            m_thread = std::thread([this] { run(); });
        }
    }

    bool running() const { return m_thread.joinable(); }

    // Why the witness has no real-time priority (an errno), or 0.
    int refused() const { return m_refused; }

    // When the witness last woke: it has seen every stall that ended before.
    qint64 lastWakeNs() const { return m_lastWakeNs; }

    std::vector<Span> stalls() const
    {
        const size_t count = m_count.load(std::memory_order_acquire);
        return std::vector<Span>(m_stalls.begin(), m_stalls.begin() + long(count));
    }

private:
    void run()
    {
        m_refused = media::useOutputPriority("tavrodv witness", media::OutputRank::Deadline);
        qint64 deadline = media::steadyNowNs() + kPeriodNs;
        while (!m_stop) {
            const timespec at{time_t(deadline / 1000000000), long(deadline % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
            const qint64 woke = media::steadyNowNs();
            m_lastWakeNs = woke;
            const size_t count = m_count.load(std::memory_order_relaxed);
            if (woke - deadline > kStallNs && count < kMostStalls) {
                // Held from before the deadline: since the wake before it, at the earliest.
                m_stalls[count] = Span{deadline - kPeriodNs, woke};
                m_count.store(count + 1, std::memory_order_release);
            }
            deadline += kPeriodNs * (1 + std::max<qint64>(0, woke - deadline) / kPeriodNs);
        }
    }

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_refused{0};
    std::atomic<qint64> m_lastWakeNs{0};
    std::array<Span, kMostStalls> m_stalls{};
    std::atomic<size_t> m_count{0};
};

Sleeper &sleeper()
{
    static Sleeper s;
    return s;
}

struct Miss
{
    QString what;
    Span span;
};

// The test under way: its misses, the stalls it caused and whether it failed on anything else.
struct TestUnderWay
{
    QString name;
    qint64 startNs = 0;
    std::vector<Miss> misses;
    std::vector<Span> caused;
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

QString describe(const Span &stall)
{
    return QStringLiteral("a stall of %1 ms at %2")
        .arg(double(stall.lengthNs()) / 1e6, 0, 'f', 1)
        .arg(secondsAndClock(stall.fromNs));
}

// The stalls seen within span, less the spans the test caused: what is left of each, where
// longer than a stall.
std::vector<Span> machineStalls(const Span &span)
{
    std::vector<Span> found;
    for (const Span &stall : sleeper().stalls()) {
        if (!stall.overlaps(span)) {
            continue;
        }
        std::vector<Span> left{stall};
        for (const Span &made : g_test.caused) {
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
        for (const Span &piece : left) {
            if (piece.lengthNs() > kStallNs) {
                found.push_back(piece);
            }
        }
    }
    return found;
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
            sleeper().start();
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

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        const qint64 endNs = media::steadyNowNs();
        if (sleeper().running()) {
            // Until the witness has woken past the test's end: a stall under way then is seen.
            for (int i = 0; i < 500 && sleeper().lastWakeNs() <= endNs; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        const std::vector<Span> stalls = machineStalls(Span{g_test.startNs, endNs});
        for (const Span &stall : stalls) {
            append({QStringLiteral("stall"),
                    g_test.name,
                    QString::number(double(stall.lengthNs()) / 1e6, 'f', 1),
                    secondsAndClock(stall.fromNs)});
        }
        if (g_test.misses.empty()) {
            if (g_test.otherFailures > 0) {
                append({QStringLiteral("failed"), g_test.name, QStringLiteral("not on timing")});
            }
            return;
        }
        const QString how = !sleeper().running()
                                ? QStringLiteral(": no witness watched")
                                : (sleeper().refused() != 0
                                       ? QStringLiteral(" (the witness had no real-time priority)")
                                       : QString());
        int excused = 0;
        for (const Miss &m : g_test.misses) {
            const QString miss = QStringLiteral("%1 (%2 to %3)")
                                     .arg(m.what, seconds(m.span.fromNs), seconds(m.span.toNs));
            const std::vector<Span> covering = machineStalls(m.span);
            if (covering.empty() || !sleeper().running()) {
                say(QStringLiteral("%1: not excused, the witness saw no stall then%2")
                        .arg(miss, how));
                append(
                    {QStringLiteral("failed"), g_test.name, miss + QStringLiteral(": no stall")});
                continue;
            }
            ++excused;
            say(QStringLiteral("%1: excused by %2%3").arg(miss, describe(covering.front()), how));
            append(
                {QStringLiteral("excused"), g_test.name, miss, describe(covering.front()) + how});
        }
        if (g_test.otherFailures > 0) {
            say(QStringLiteral("%1 failures not on timing: the test fails whatever the machine did")
                    .arg(g_test.otherFailures));
            append({QStringLiteral("failed"), g_test.name, QStringLiteral("not on timing")});
        } else if (excused == int(g_test.misses.size())) {
            say(QStringLiteral("%1 failed only on misses a stall of the machine explains")
                    .arg(g_test.name));
        }
    }

    void OnTestProgramEnd(const ::testing::UnitTest &) override { append({QStringLiteral("end")}); }
};

} // namespace

void Witness::watch()
{
    sleeper().start();
}

void Witness::miss(const QString &what, qint64 fromNs, qint64 toNs, std::source_location where)
{
    g_test.misses.push_back(Miss{what, Span{std::min(fromNs, toNs), std::max(fromNs, toNs)}});
    g_test.reportingMiss = true;
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "real-time miss: " << qPrintable(what);
    g_test.reportingMiss = false;
}

void Witness::caused(qint64 fromNs, qint64 toNs)
{
    g_test.caused.push_back(Span{std::min(fromNs, toNs), std::max(fromNs, toNs)});
}

::testing::TestEventListener *Witness::listener()
{
    return new Judge;
}
