// Schedule files at the size of a long day: reading 5,000 rows with sub-schedules into the
// playlist, writing them back, and inserting a row with the running times recomputed; the longest
// pass of the event loop while a schedule of 20,000 rows (the most a playlist takes) is read, and
// the memory it leaves once a small schedule has replaced it.
// Goals: 5,000 rows read in 20 ms, written in 100 ms; the insert under 5 ms; no pass over 100 ms;
// the memory back to within 2 MB of where it stood before the long schedule.
// And the 20,000 rows loaded over the relay and their clips checked, a peer on 127.0.0.1 asking for
// the station's state over and over: the longest the main thread goes without serving socket input
// (goal: under 50 ms), and the peer's round trips.
// And the same LOAD on a station with automation on whose clips lie in one folder of 20,000 files,
// the relay and the device controller each writing a line every 5 ms: how long a line waits unread
// in each socket (goal: under 50 ms), and the same LOAD made again and again over the 20,000 rows
// the one before left, the device controller writing every 2 ms (goal: under 50 ms on every
// LOAD), and LOADs of the 20,000 rows and of five rows in turn, the short ones giving the long
// list's memory back (goal: under 50 ms on every LOAD, resident memory flat over the cycles).
// And the console's cost of a line while a check writes one line for each of 20,000 missing
// clips, each line its own kind (goal: the same few microseconds a line however many kinds are
// being counted).

#include "bench/ProcessUsage.h"
#include "console/Window1.h"
#include "core/ClipCheck.h"
#include "core/Globals.h"
#include "library/Scanfiles.h"
#include "platform/Clock.h"
#include "platform/SystemConsole.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/RowCells.h"
#include "schedule/ScheduleFile.h"
#include "schedule/ScheduleReaderQueue.h"
#include "sync/Automation.h"
#include "tests/support/LoopGaps.h"
#include "tests/support/SocketPeer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr int kRows = 5000;
constexpr int kSubSchedules = 50;
constexpr int kRowsPerSubSchedule = 10;
constexpr int kClips = 2000;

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
        // The long list's clips: every third named exactly, every third in another letter case,
        // every third not there, as the clip check finds them.
        for (int n = 0; n < kClips; ++n) {
            writeFile(m_dir.path() + QStringLiteral("/Commercials/Spot %1.dv").arg(n), "clip");
        }
        QByteArray checked = "0\tsettings\r";
        for (int r = 0; r < ScheduleFile::kMaxRows; ++r) {
            QByteArray line = itemLine(r % kClips);
            line.replace("spot", r % 3 == 0 ? "Spot" : r % 3 == 1 ? "SPOT" : "gone");
            checked += line + '\r';
        }
        writeFile(checked20k(), checked);
        QByteArray half = "0\tsettings\r";
        for (int r = 0; r < 40; ++r) {
            half += itemLine(r) + '\r';
        }
        writeFile(halfHour(), half);
    }

    QString schedule() const { return m_schedule; }

    QString longest() const { return m_dir.path() + QStringLiteral("/Schedules/Monday/1030"); }

    QString halfHour() const { return m_dir.path() + QStringLiteral("/Schedules/Monday/1100"); }

    QString checked20k() const { return m_dir.path() + QStringLiteral("/Schedules/Monday/1130"); }

    // 20,000 rows whose clips lie in one folder of 20,000 files, a third of them missing; made on
    // first use. Its name in the Monday folder.
    QString library20k()
    {
        if (!m_library) {
            QByteArray list = "0\tsettings\r";
            for (int r = 0; r < ScheduleFile::kMaxRows; ++r) {
                writeFile(m_dir.path() + QStringLiteral("/Library/Spot %1.dv").arg(r), "clip");
                QByteArray line = itemLine(r);
                line.replace("Commercials", "Library");
                line.replace("spot", r % 3 == 0 ? "Spot" : r % 3 == 1 ? "SPOT" : "gone");
                list += line + '\r';
            }
            writeFile(m_dir.path() + QStringLiteral("/Schedules/Monday/1200"), list);
            m_library = true;
        }
        return QStringLiteral("1200");
    }

    // Five rows of the long list's first clips; its name in the Monday folder.
    QString fiveRows()
    {
        if (!m_five) {
            QByteArray list = "0\tsettings\r";
            for (int r = 0; r < 5; ++r) {
                QByteArray line = itemLine(r);
                line.replace("Commercials", "Library");
                list += line + '\r';
            }
            writeFile(m_dir.path() + QStringLiteral("/Schedules/Monday/1230"), list);
            m_five = true;
        }
        return QStringLiteral("1230");
    }

    QString savePath() const { return m_dir.path() + QStringLiteral("/saved"); }

private:
    QTemporaryDir m_dir;
    QString m_schedule;
    bool m_library = false;
    bool m_five = false;
};

Station &station()
{
    static Station s;
    return s;
}

// Opens path and runs the event loop until the playlist holds it and the rows it replaced are
// freed; the longest pass (the opening call counted as one), in ms of CPU.
double openAndWait(Window1 &w, const QString &path)
{
    double start = LoopGaps::threadCpuMs();
    w.OpenSched(path, false);
    double longest = LoopGaps::threadCpuMs() - start;
    while (w.scheduleReads->isRunning()) {
        start = LoopGaps::threadCpuMs();
        QCoreApplication::processEvents();
        longest = std::max(longest, LoopGaps::threadCpuMs() - start);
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

// A relay peer on 127.0.0.1, on a thread of its own: the station connects to it; it sends a LOAD,
// then asks "REFRESH" again as soon as each answer is in, keeping each round trip in ms.
class PingingPeer
{
public:
    PingingPeer()
    {
        sockaddr_in address{};
        m_listener = LoopGaps::listenOnLoopback(&address);
        if (m_listener < 0) {
            qFatal("the peer cannot listen");
        }
        m_port = ntohs(address.sin_port);
    }

    ~PingingPeer()
    {
        stop();
        ::close(m_listener);
    }

    quint16 port() const { return m_port; }

    // Takes the station's connection (the event loop must run meanwhile), then sends line and
    // pings until stop().
    void start(const QByteArray &line)
    {
        m_thread = std::thread([this, line] { run(line); });
    }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    std::vector<double> roundTrips()
    {
        const std::lock_guard lock(m_mutex);
        return m_roundTrips;
    }

private:
    void run(const QByteArray &load)
    {
        const int station = ::accept(m_listener, nullptr, nullptr);
        timeval wait{0, 100000};
        ::setsockopt(station, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        ::write(station, load.constData(), load.size());
        const QByteArray ping = "AIR\t3\tB\tREFRESH\n";
        QByteArray received;
        while (!m_stop) {
            const auto sent = std::chrono::steady_clock::now();
            if (::write(station, ping.constData(), ping.size()) != ping.size()) {
                break;
            }
            bool answered = false;
            while (!answered && !m_stop) {
                char buffer[4096];
                const ssize_t got = ::read(station, buffer, sizeof(buffer));
                if (got == 0) {
                    m_stop = true;
                } else if (got > 0) {
                    received.append(buffer, got);
                }
                qsizetype end = 0;
                while ((end = received.indexOf('\n')) >= 0) {
                    answered = answered || received.left(end).contains("\tSTATUS\t");
                    received.remove(0, end + 1);
                }
            }
            if (answered) {
                const std::chrono::duration<double, std::milli> trip =
                    std::chrono::steady_clock::now() - sent;
                const std::lock_guard lock(m_mutex);
                m_roundTrips.push_back(trip.count());
            }
        }
        ::close(station);
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<double> m_roundTrips;
};

// Installs the clip checker, and a console sink that sets *checked when a check ends, for the
// benchmark's life.
class CheckWatch
{
public:
    CheckWatch()
    {
        setClipCheckStarter(&Scanfiles::start);
        SystemConsole::setSink([this](const QString &, const QString &text) {
            checked = checked || text == QLatin1String("TAVRO DV: Scanfiles end.");
        });
    }

    ~CheckWatch()
    {
        setClipCheckStarter(nullptr);
        SystemConsole::setSink([](const QString &, const QString &) {});
    }

    CheckWatch(const CheckWatch &) = delete;
    CheckWatch &operator=(const CheckWatch &) = delete;

    bool checked = false;
};

// The 20,000 rows loaded by a relay "LOAD" and their clips checked (2,000 clips in the folder, a
// third of the rows named in another letter case, a third missing) while the peer pings: the
// longest stretch without socket input served (CPU time of the main thread, and wall time), the
// worst round trip while the list is read (the lines after a LOAD wait for its list) and while
// its clips are checked.
void BM_LoadWhilePinged(benchmark::State &state)
{
    Window1 &w = Window1::get();
    Globals &g = Globals::get();
    openAndWait(w, station().halfHour());
    CheckWatch watch;
    bool &checked = watch.checked;
    double gapCpu = 0;
    double gapWall = 0;
    double tripReading = 0;
    double tripChecking = 0;
    for (auto _ : state) {
        PingingPeer peer;
        g.sync = true;
        g.userelay = false; // no retry after the link is dropped
        g.relayip = QStringLiteral("127.0.0.1");
        w.relayport = peer.port();
        LoopGaps gaps;
        checked = false;
        w.relayconnect();
        peer.start("AIR\t3\tB\tLOAD\tMonday\t1130\n");
        gaps.start();
        std::size_t whileReading = 0;
        while (!checked) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (w.CSchedList->ListCount() != ScheduleFile::kMaxRows) {
                whileReading = peer.roundTrips().size() + 1;
            }
        }
        gaps.stop();
        peer.stop();
        w.relaysock->abort();
        const std::vector<double> trips = peer.roundTrips();
        for (std::size_t i = 0; i < trips.size(); ++i) {
            double &worst = i < whileReading ? tripReading : tripChecking;
            worst = std::max(worst, trips[i]);
        }
        gapCpu = std::max(gapCpu, gaps.longestCpuMs());
        gapWall = std::max(gapWall, gaps.longestWallMs());
        state.PauseTiming();
        openAndWait(w, station().halfHour());
        state.ResumeTiming();
    }
    state.counters["longest_gap_cpu_ms"] = gapCpu;
    state.counters["longest_gap_wall_ms"] = gapWall;
    state.counters["worst_trip_reading_ms"] = tripReading;
    state.counters["worst_trip_checking_ms"] = tripChecking;
}

BENCHMARK(BM_LoadWhilePinged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// How long the lines of the relay and of the automation link waited unread during one load.
struct LinkWaits
{
    SocketPeer::Waits relay;
    SocketPeer::Waits link;
    // The longest the main thread went without serving socket input, in ms of its CPU time.
    double gapCpuMs = 0;
};

// The worst of the waits measured over several loads.
void keepWorst(SocketPeer::Waits &worst, const SocketPeer::Waits &waits)
{
    worst.longestWallMs = std::max(worst.longestWallMs, waits.longestWallMs);
    worst.longestCpuMs = std::max(worst.longestCpuMs, waits.longestCpuMs);
    worst.written += waits.written;
}

void keepWorst(LinkWaits &worst, const LinkWaits &waits)
{
    keepWorst(worst.relay, waits.relay);
    keepWorst(worst.link, waits.link);
    worst.gapCpuMs = std::max(worst.gapCpuMs, waits.gapCpuMs);
}

// One relay "LOAD" of schedule (a name in the Monday folder) on a station with automation on, its
// clips checked and the rows it replaced freed, while the relay writes a line every 5 ms and the
// device controller one every controllerEvery from threads of their own: how long a line waited
// unread in each socket. The clip checker must be installed and checked set by the console's sink
// at the check's end.
LinkWaits loadWithLinksWriting(const QString &schedule,
                               std::chrono::milliseconds controllerEvery,
                               const bool &checked)
{
    using namespace std::chrono_literals;
    Window1 &w = Window1::get();
    Globals &g = Globals::get();
    Automation &a = Automation::get();
    SocketPeer relay(
        "AIR\t3\tB\tLOAD\tMonday\t" + schedule.toUtf8() + '\n', "AIR\t3\tB\tREFRESH\n", 5ms);
    SocketPeer controller("", "3\tG\t3\t1\n", controllerEvery);
    g.sync = true;
    g.userelay = false; // no retry after the link is dropped
    g.relayip = QStringLiteral("127.0.0.1");
    w.relayport = relay.port();
    a.automationon = false; // no retry after the link is dropped
    a.autoaddress = QStringLiteral("127.0.0.1");
    a.autoport = controller.port();
    w.relayconnect();
    w.autoconnect();
    while (!relay.connected() || !controller.connected()
           || w.relaysock->state() != QAbstractSocket::ConnectedState
           || w.autosocket->state() != QAbstractSocket::ConnectedState) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    LoopGaps gaps;
    relay.watch(*w.relaysock);
    controller.watch(*w.autosocket);
    gaps.start();
    while (!checked || w.scheduleReads->isRunning()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    gaps.stop();
    relay.stop();
    controller.stop();
    w.relaysock->abort();
    w.autosocket->abort();
    return {relay.waits(), controller.waits(), gaps.longestCpuMs()};
}

void countWaits(benchmark::State &state, const std::string &prefix, const LinkWaits &worst)
{
    state.counters[prefix + "relay_wait_wall_ms"] = worst.relay.longestWallMs;
    state.counters[prefix + "relay_wait_cpu_ms"] = worst.relay.longestCpuMs;
    state.counters[prefix + "link_wait_wall_ms"] = worst.link.longestWallMs;
    state.counters[prefix + "link_wait_cpu_ms"] = worst.link.longestCpuMs;
    state.counters[prefix + "longest_gap_cpu_ms"] = worst.gapCpuMs;
}

void countLoad(benchmark::State &state)
{
    double load[3] = {};
    state.counters["loadavg_1min"] = getloadavg(load, 3) > 0 ? load[0] : -1;
}

// The 20,000 rows of the library folder loaded by a relay "LOAD" on a station with automation on,
// and their clips checked, while the relay and the device controller each write a line every 5 ms
// from threads of their own: the longest a line waited unread in each socket, in wall time and in
// the main thread's CPU time, over the iterations. Each load replaces a half hour of 40 rows.
void BM_LoadWithLinksWriting(benchmark::State &state)
{
    using namespace std::chrono_literals;
    Window1 &w = Window1::get();
    const QString schedule = station().library20k();
    openAndWait(w, station().halfHour());
    CheckWatch watch;
    LinkWaits worst;
    for (auto _ : state) {
        watch.checked = false;
        keepWorst(worst, loadWithLinksWriting(schedule, 5ms, watch.checked));
        state.PauseTiming();
        openAndWait(w, station().halfHour());
        state.ResumeTiming();
    }
    countWaits(state, "", worst);
    state.counters["lines"] = worst.relay.written + worst.link.written;
    countLoad(state);
}

BENCHMARK(BM_LoadWithLinksWriting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same LOAD again and again, each over the 20,000 rows the one before left (and their clip
// check's results), the device controller writing a line every 2 ms: the worst waits of the first
// load (over a half hour of 40 rows) apart from those of the loads after it.
void BM_LoadAgainWithLinksWriting(benchmark::State &state)
{
    using namespace std::chrono_literals;
    Window1 &w = Window1::get();
    const QString schedule = station().library20k();
    openAndWait(w, station().halfHour());
    CheckWatch watch;
    const LinkWaits first = loadWithLinksWriting(schedule, 2ms, watch.checked);
    LinkWaits again;
    for (auto _ : state) {
        watch.checked = false;
        keepWorst(again, loadWithLinksWriting(schedule, 2ms, watch.checked));
    }
    countWaits(state, "first_", first);
    countWaits(state, "again_", again);
    countLoad(state);
}

BENCHMARK(BM_LoadAgainWithLinksWriting)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// LOADs of the 20,000 rows and of five rows in turn, each over the other, the device controller
// writing a line every 2 ms: the longest wait of each socket in each LOAD (printed a line a LOAD),
// the worst of the long LOADs apart from the worst of the short ones (which free the 20,000 rows
// and give their memory back), and resident memory after each short LOAD, first and last.
void BM_LoadLongAndShortWithLinksWriting(benchmark::State &state)
{
    using namespace std::chrono_literals;
    Window1 &w = Window1::get();
    const QString longList = station().library20k();
    const QString shortList = station().fiveRows();
    openAndWait(w, station().halfHour());
    CheckWatch watch;
    LinkWaits longWorst;
    LinkWaits shortWorst;
    double rssFirst = 0;
    double rssLast = 0;
    double rssMost = 0;
    int cycle = 0;
    for (auto _ : state) {
        ++cycle;
        for (const QString &schedule : {longList, shortList}) {
            watch.checked = false;
            const LinkWaits waits = loadWithLinksWriting(schedule, 2ms, watch.checked);
            const bool isLong = schedule == longList;
            keepWorst(isLong ? longWorst : shortWorst, waits);
            const double rss = ProcessUsage::residentMegabytes();
            std::printf("cycle %2d, %5d rows: relay %5.1f ms wall %5.1f ms CPU, link %5.1f ms wall "
                        "%5.1f ms CPU, longest gap %5.1f ms CPU, RSS %.1f MB\n",
                        cycle,
                        w.CSchedList->ListCount(),
                        waits.relay.longestWallMs,
                        waits.relay.longestCpuMs,
                        waits.link.longestWallMs,
                        waits.link.longestCpuMs,
                        waits.gapCpuMs,
                        rss);
            std::fflush(stdout);
            if (!isLong) {
                rssFirst = rssFirst == 0 ? rss : rssFirst;
                rssLast = rss;
                rssMost = std::max(rssMost, rss);
            }
        }
    }
    countWaits(state, "long_", longWorst);
    countWaits(state, "short_", shortWorst);
    state.counters["rss_mb_short_first"] = rssFirst;
    state.counters["rss_mb_short_last"] = rssLast;
    state.counters["rss_mb_short_most"] = rssMost;
    countLoad(state);
}

BENCHMARK(BM_LoadLongAndShortWithLinksWriting)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// 20,000 console lines within a second, each of another kind (a missing clip's path), as a check of
// a long list with many missing clips writes them: the time a line, the last thousand apart.
void BM_ConsoleLinesOfManyKinds(benchmark::State &state)
{
    Globals &g = Globals::get();
    constexpr int kLines = 20000;
    double lastThousandUs = 0;
    int round = 0;
    for (auto _ : state) {
        ++round; // lines of new kinds each round
        QElapsedTimer last;
        for (int n = 0; n < kLines; ++n) {
            if (n == kLines - 1000) {
                last.start();
            }
            g.debugconsole(QStringLiteral("TAVRO DV: Cannot confirm /clips/Library%1/gone %2.dv")
                               .arg(round)
                               .arg(n));
        }
        lastThousandUs = double(last.nsecsElapsed()) / 1e3 / 1000;
    }
    state.counters["us_a_line_last_1000"] = lastThousandUs;
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_ConsoleLinesOfManyKinds)->Unit(benchmark::kMillisecond)->Iterations(3);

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
