// Schedule files at the size of a long day: reading 5,000 rows with sub-schedules into the
// playlist, writing them back, and inserting a row with the running times recomputed; the longest
// pass of the event loop while a schedule of 20,000 rows (the most a playlist takes) is read, and
// the memory it leaves once a small schedule has replaced it.
// Goals: 5,000 rows read in 20 ms, written in 100 ms; the insert under 5 ms; no pass over 100 ms;
// the memory back to within 2 MB of where it stood before the long schedule.

#include "bench/ProcessUsage.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "platform/Clock.h"
#include "platform/SystemConsole.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/RowCells.h"
#include "schedule/ScheduleFile.h"
#include "schedule/ScheduleReaderQueue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {
constexpr int kRows = 5000;
constexpr int kSubSchedules = 50;
constexpr int kRowsPerSubSchedule = 10;

QByteArray itemLine(int n)
{
    QStringList f(20);
    f[1] = QStringLiteral("Commercials");
    f[2] = QStringLiteral("spot %1.dv").arg(n);
    f[3] = QStringLiteral("30.03");
    f[5] = QStringLiteral("00:30.0");
    f[7] = QStringLiteral("1");
    f[9] = QStringLiteral("I01052026100000%1").arg(n, 6, 10, QLatin1Char('0'));
    f[10] = QStringLiteral("0");
    f[11] = QStringLiteral("0");
    f[13] = QStringLiteral("00000000030000100000000000001100000000");
    f[14] = QStringLiteral("256");
    return f.join(QLatin1Char('\t')).toUtf8();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// A clip root holding one schedule of kRows rows once its kSubSchedules entries are expanded.
class Station
{
public:
    Station()
    {
        Globals &g = Globals::get();
        g.mybasepath = m_dir.path();
        g.channelid = QStringLiteral("3");
        g.curschedtime = QStringLiteral("1000");
        const QString date = Clock::current().now().date().toString(QStringLiteral("yyyy-MM-dd"));
        QByteArray schedule = "1\tsettings\r";
        int n = 0;
        for (int s = 0; s < kSubSchedules; ++s) {
            QByteArray sub = "sub settings\r";
            for (int r = 0; r < kRowsPerSubSchedule; ++r) {
                sub += itemLine(n++) + '\r';
            }
            writeFile(QStringLiteral("%1/SubSchedules/Block%2/%3.1000.3.Part")
                          .arg(m_dir.path())
                          .arg(s)
                          .arg(date),
                      sub);
        }
        const int plain = (kRows - kSubSchedules * kRowsPerSubSchedule) / kSubSchedules;
        for (int s = 0; s < kSubSchedules; ++s) {
            for (int r = 0; r < plain; ++r) {
                schedule += itemLine(n++) + '\r';
            }
            schedule += QStringLiteral("\tSchedule\tBlock%1 Part").arg(s).toUtf8()
                        + QByteArray(17, '\t') + '\r';
        }
        m_schedule = m_dir.path() + QStringLiteral("/Schedules/Monday/1000");
        writeFile(m_schedule, schedule);

        QByteArray longList = "0\tsettings\r";
        for (int r = 0; r < ScheduleFile::kMaxRows; ++r) {
            longList += itemLine(r) + '\r';
        }
        writeFile(longest(), longList);
        QByteArray half = "0\tsettings\r";
        for (int r = 0; r < 40; ++r) {
            half += itemLine(r) + '\r';
        }
        writeFile(halfHour(), half);
    }

    QString schedule() const { return m_schedule; }

    QString longest() const { return m_dir.path() + QStringLiteral("/Schedules/Monday/1030"); }

    QString halfHour() const { return m_dir.path() + QStringLiteral("/Schedules/Monday/1100"); }

    QString savePath() const { return m_dir.path() + QStringLiteral("/saved"); }

private:
    QTemporaryDir m_dir;
    QString m_schedule;
};

Station &station()
{
    static Station s;
    return s;
}

// CPU time of the calling thread in ms: on a machine shared with other work, wall time would count
// the time other processes had the core.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Opens path and runs the event loop until the playlist holds it and the rows it replaced are
// freed; the longest pass (the opening call counted as one), in ms of CPU.
double openAndWait(Window1 &w, const QString &path)
{
    double start = threadCpuMs();
    w.OpenSched(path, false);
    double longest = threadCpuMs() - start;
    while (w.scheduleReads->isRunning()) {
        start = threadCpuMs();
        QCoreApplication::processEvents();
        longest = std::max(longest, threadCpuMs() - start);
    }
    return longest;
}

// CPU time (of the whole process) and wall time until the playlist holds the 5,000 rows.
void BM_ReadSchedule(benchmark::State &state)
{
    Window1 &w = Window1::get();
    openAndWait(w, station().schedule()); // each read replaces a list of 5,000 rows
    const double cpu0 = ProcessUsage::cpuSeconds();
    for (auto _ : state) {
        openAndWait(w, station().schedule());
    }
    if (w.CSchedList->ListCount() != kRows) {
        state.SkipWithError("the schedule did not read to 5,000 rows");
    }
    state.counters["rows"] = w.CSchedList->ListCount();
    state.counters["process_cpu_ms"] =
        (ProcessUsage::cpuSeconds() - cpu0) * 1000 / double(state.iterations());
}

BENCHMARK(BM_ReadSchedule)->Unit(benchmark::kMillisecond)->UseRealTime();

// A schedule of 20,000 rows (the most a playlist takes) read while the event loop runs, then a
// half hour of 40 rows in its place: the longest pass, and resident memory before, with the long
// list, and after.
void BM_LongScheduleThenShort(benchmark::State &state)
{
    Window1 &w = Window1::get();
    openAndWait(w, station().halfHour());
    double longest = 0;
    double before = 0;
    double withLong = 0;
    double after = 0;
    for (auto _ : state) {
        before = ProcessUsage::residentMegabytes();
        longest = std::max(longest, openAndWait(w, station().longest()));
        withLong = ProcessUsage::residentMegabytes();
        openAndWait(w, station().halfHour());
        after = ProcessUsage::residentMegabytes();
    }
    state.counters["longest_pass_cpu_ms"] = longest;
    state.counters["rss_mb_before"] = before;
    state.counters["rss_mb_long"] = withLong;
    state.counters["rss_mb_after"] = after;
}

BENCHMARK(BM_LongScheduleThenShort)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteSchedule(benchmark::State &state)
{
    Window1 &w = Window1::get();
    openAndWait(w, station().schedule());
    for (auto _ : state) {
        w.writesched(station().savePath());
    }
    state.counters["bytes"] = static_cast<double>(QFile(station().savePath()).size());
}

BENCHMARK(BM_WriteSchedule)->Unit(benchmark::kMillisecond);

// A live row inserted at the row given (the top is the worst case: every running time changes).
void BM_InsertRow(benchmark::State &state)
{
    Window1 &w = Window1::get();
    openAndWait(w, station().schedule());
    const int row = static_cast<int>(state.range(0));
    for (auto _ : state) {
        w.insertitem(row, liveitem(QStringLiteral("Live"), 60, 1));
        state.PauseTiming();
        w.CSchedList->RemoveRow(row);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_InsertRow)->Arg(0)->Arg(kRows / 2)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    SystemConsole::setSink([](const QString &, const QString &) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Window1::destroy();
    return 0;
}
