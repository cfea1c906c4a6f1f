#include "console/Window1.h"
#include "core/ClipCheck.h"
#include "core/Globals.h"
#include "library/Scanfiles.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/ScheduleFile.h"
#include "schedule/ScheduleReaderQueue.h"
#include "sync/Automation.h"
#include "tests/support/LoopGaps.h"
#include "tests/support/RelayHub.h"
#include "tests/support/SocketPeer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Witness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
using namespace PlaylistColumn;

// Clips in the source folder, a station's library in one folder; the rows name them in turn, some
// in another letter case and some not there at all, so the clip check takes each of its ways.
constexpr int kClips = 20000;

// The longest the main thread may go without serving socket input, in ms of its own CPU time. A
// virtual machine's host that holds the core counts as the thread's CPU time too, so a gap longer
// than this is a miss for the witness, which a stall of that core explains (scripts/test.sh runs
// these tests alone).
constexpr double kLongestGapCpuMs = 50;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A relay "LOAD" of the longest schedule a playlist takes, with the real clock, event loop and
// clip checker, while a socket on 127.0.0.1 keeps input waiting: the station reads the schedule,
// takes it and checks its clips without ever holding that input for long.
class LongLoadTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        Clock::setCurrent(nullptr); // the event loop's own timers and sockets
        root = home() + QStringLiteral("/Clips");
        for (int n = 0; n < kClips; ++n) {
            ASSERT_TRUE(writeFile(root + QStringLiteral("/Commercials/Spot %1.dv").arg(n), "clip"));
        }
        QByteArray schedule = "0\tsettings\r";
        for (int r = 0; r < ScheduleFile::kMaxRows; ++r) {
            QStringList f(Count);
            f[Location] = QStringLiteral("Commercials");
            // Every third row the exact name, every third another case, every third a gone clip.
            const int clip = r % kClips;
            f[Name] = r % 3 == 0   ? QStringLiteral("Spot %1.dv").arg(clip)
                      : r % 3 == 1 ? QStringLiteral("SPOT %1.DV").arg(clip)
                                   : QStringLiteral("Gone %1.dv").arg(clip);
            f[Duration] = QStringLiteral("30");
            f[ItemId] = QStringLiteral("I%1").arg(r);
            f[InPoint] = QStringLiteral("0");
            f[OutPoint] = QStringLiteral("0");
            f[AutoString] = QStringLiteral("00000000030000100000000000001100000000");
            schedule += f.join(QLatin1Char('\t')).toUtf8() + '\r';
        }
        ASSERT_TRUE(writeFile(root + QStringLiteral("/Schedules/Monday/long"), schedule));
        Globals::get().mybasepath = root;
        setClipCheckStarter(&Scanfiles::start);
        Window1::get().checktime.setMode(Timer::ModeOff);
    }

    void TearDown() override
    {
        setClipCheckStarter(nullptr);
        TavroTest::TearDown();
    }

    // The station and peer, another station, on the relay bus of hub.
    static bool joinWithPeer(RelayHub &hub, QTcpSocket &peer)
    {
        if (!joinRelay(hub)) {
            return false;
        }
        peer.connectToHost(QHostAddress::LocalHost, hub.port());
        return waitFor([&] { return hub.clientCount() == 2; });
    }

    QString root;
};

TEST_F(LongLoadTest, SocketInputIsServedThroughoutTheReadAndTheClipCheck)
{
    RelayHub hub;
    QTcpSocket peer;
    ASSERT_TRUE(joinWithPeer(hub, peer));
    Window1 &w = Window1::get();
    LoopGaps gaps;
    ASSERT_TRUE(gaps.ready());

    // The event loop is run here turn by turn: a wait that runs it for a while at a time would
    // never see the end, the probe's input being always there.
    QByteArray answers;
    int rowsAtAnswer = -1;
    qsizetype looked = 0;
    bool checked = false;
    QElapsedTimer limit;
    limit.start();
    gaps.start();
    peer.write("AIR\t1\tB\tLOAD\tMonday\tlong\nAIR\t1\tB\tREFRESH\n");
    while (!checked && limit.elapsed() < 120000) {
        QCoreApplication::processEvents();
        answers += peer.readAll();
        if (rowsAtAnswer < 0 && answers.contains("\tSTATUS\t")) {
            rowsAtAnswer = w.CSchedList->ListCount();
        }
        for (; looked < console.size(); ++looked) {
            checked = checked || console.at(looked) == QLatin1String("TAVRO DV: Scanfiles end.");
        }
    }
    gaps.stop();
    ASSERT_TRUE(checked);

    // The lines after a LOAD act on the new list: the answer came once it was in.
    EXPECT_EQ(rowsAtAnswer, ScheduleFile::kMaxRows);
    QStringList statuses;
    for (int r = ScheduleFile::kMaxRows - 6; r < ScheduleFile::kMaxRows; ++r) {
        statuses << w.CSchedList->Cell(r, Status);
    }
    // Row 19,994 names a gone clip (its status stays unset); then one named exactly, one in another
    // case, and so on.
    EXPECT_EQ(statuses, (QStringList{"", "1", "1", "", "1", "1"}));
    if (gaps.longestCpuMs() >= kLongestGapCpuMs) {
        Witness::missOnCore(QStringLiteral("the main thread worked %1 ms (%2 ms wall, %3 turns) "
                                           "without serving socket input")
                                .arg(gaps.longestCpuMs(), 0, 'f', 1)
                                .arg(gaps.longestWallMs(), 0, 'f', 1)
                                .arg(gaps.turns()),
                            gaps.longestCpuFromNs(),
                            gaps.longestCpuToNs(),
                            gaps.longestCpuCore());
    }
    std::printf("longest gap %.1f ms CPU, %.1f ms wall, %ld turns\n",
                gaps.longestCpuMs(),
                gaps.longestWallMs(),
                gaps.turns());
}

// The same LOAD on a station with automation on, the relay bus and the device controller both
// writing a line every 5 ms from threads of their own: neither waits long unread, while the list
// is read or while its clips are checked.
TEST_F(LongLoadTest, TheRelayAndTheAutomationLinkAreReadWithin50MsThroughout)
{
    using namespace std::chrono_literals;
    Globals &g = Globals::get();
    g.channelid = QStringLiteral("1");
    g.mymac = QStringLiteral("WS");
    g.sync = true;
    g.relayip = QStringLiteral("127.0.0.1");
    Automation &a = Automation::get();
    a.automationon = true;
    a.autoaddress = QStringLiteral("127.0.0.1");
    SocketPeer relay("AIR\t1\tB\tLOAD\tMonday\tlong\n", "AIR\t1\tB\tREFRESH\n", 5ms);
    // The controller reports a GPI's state over and over, as it does while a studio works.
    SocketPeer controller("", "1\tG\t3\t1\n", 5ms);
    ASSERT_NE(relay.port(), 0);
    ASSERT_NE(controller.port(), 0);
    Window1 &w = Window1::get();
    w.relayport = relay.port();
    a.autoport = controller.port();
    w.relayconnect();
    w.autoconnect();
    ASSERT_TRUE(waitFor([&] {
        return relay.connected() && controller.connected()
               && w.relaysock->state() == QAbstractSocket::ConnectedState && a.autosockconnected;
    }));

    QElapsedTimer limit;
    limit.start();
    relay.watch(*w.relaysock);
    controller.watch(*w.autosocket);
    qsizetype looked = 0;
    bool checked = false;
    int rowsSeen = 0;
    while (!checked && limit.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        rowsSeen = std::max(rowsSeen, w.CSchedList->ListCount());
        for (; looked < console.size(); ++looked) {
            checked = checked || console.at(looked) == QLatin1String("TAVRO DV: Scanfiles end.");
        }
    }
    relay.stop();
    controller.stop();
    ASSERT_TRUE(checked);
    EXPECT_EQ(rowsSeen, ScheduleFile::kMaxRows);

    const struct
    {
        const char *name;
        SocketPeer::Waits waits;
    } links[] = {{"relay", relay.waits()}, {"automation link", controller.waits()}};

    for (const auto &link : links) {
        SCOPED_TRACE(link.name);
        const SocketPeer::Waits &waits = link.waits;
        // Lines went in and were read all along.
        EXPECT_GT(waits.read, 20);
        if (waits.longestCpuMs > kLongestGapCpuMs) {
            Witness::missOnCore(QStringLiteral("a line of the %1 waited unread %2 ms, of which "
                                               "the main thread worked %3 ms, over %4 lines")
                                    .arg(QLatin1String(link.name))
                                    .arg(waits.longestWallMs, 0, 'f', 1)
                                    .arg(waits.longestCpuMs, 0, 'f', 1)
                                    .arg(waits.written),
                                waits.longestCpuFromNs,
                                waits.longestCpuToNs,
                                waits.longestCpuCore);
        }
        std::printf("%s: %d lines, the longest wait %.1f ms wall, %.1f ms of main-thread CPU\n",
                    link.name,
                    waits.written,
                    waits.longestWallMs,
                    waits.longestCpuMs);
    }
}

// The turns of the event loop in which tagged rows were freed: those that served the socket input
// of gaps, while the test that set gaps runs.
struct FreedTurns
{
    const LoopGaps *gaps = nullptr; // none once the test has ended
    std::vector<long> turns;
};

// A tag that says in which turn its row was freed.
class FreedIn : public CellTag
{
public:
    explicit FreedIn(std::shared_ptr<FreedTurns> freed)
        : m_freed(std::move(freed))
    {}

    ~FreedIn() override
    {
        if (m_freed->gaps) {
            m_freed->turns.push_back(m_freed->gaps->turns());
        }
    }

private:
    std::shared_ptr<FreedTurns> m_freed;
};

// A relay "LOAD" over the 20,000 rows the one before left: the new list is taken in a pass of its
// own, and the old rows are freed in later passes, a turn of the loop that serves the sockets
// between each, never all at once nor in the pass that takes the new list.
TEST_F(LongLoadTest, ALoadOverALongListFreesTheOldRowsInPassesOfTheirOwn)
{
    RelayHub hub;
    QTcpSocket peer;
    ASSERT_TRUE(joinWithPeer(hub, peer));
    Window1 &w = Window1::get();
    CustomCellListbox &grid = *w.CSchedList;
    qsizetype looked = 0;
    const auto freed = std::make_shared<FreedTurns>();
    // Runs the loop turn by turn until the clip check after the load has ended and the old rows
    // are freed (the two go on in passes side by side, either may end first).
    const auto loadAndCheck = [&] {
        peer.write("AIR\t1\tB\tLOAD\tMonday\tlong\n");
        bool checked = false;
        QElapsedTimer limit;
        limit.start();
        const auto oldRowsLeft = [&] {
            return freed->gaps && freed->turns.size() < std::size_t(ScheduleFile::kMaxRows);
        };
        while ((!checked || oldRowsLeft()) && limit.elapsed() < 120000) {
            QCoreApplication::processEvents();
            for (; looked < console.size(); ++looked) {
                checked =
                    checked || console.at(looked) == QLatin1String("TAVRO DV: Scanfiles end.");
            }
        }
        return checked;
    };
    ASSERT_TRUE(loadAndCheck());
    ASSERT_EQ(grid.ListCount(), ScheduleFile::kMaxRows);

    LoopGaps gaps;
    ASSERT_TRUE(gaps.ready());

    // Rows freed after the test (a failure before all were) record nothing.
    struct Recording
    {
        FreedTurns &freed;

        ~Recording() { freed.gaps = nullptr; }
    } recording{*freed};

    freed->gaps = &gaps;
    for (int r = 0; r < grid.ListCount(); ++r) {
        grid.setCellTag(r, Count - 1, std::make_shared<FreedIn>(freed));
    }
    long takenInTurn = -1;
    const QObject whileTheTestRuns;
    QObject::connect(&grid, &CustomCellListbox::Change, &whileTheTestRuns, [&] {
        if (takenInTurn < 0 && !grid.CellTagAt(0, Count - 1)) {
            takenInTurn = gaps.turns();
        }
    });
    gaps.start();
    ASSERT_TRUE(loadAndCheck());
    gaps.stop();

    const std::vector<long> &freedInTurn = freed->turns;
    ASSERT_GE(takenInTurn, 0) << "the new list was never taken";
    ASSERT_EQ(freedInTurn.size(), std::size_t(ScheduleFile::kMaxRows)) << "old rows left unfreed";
    const auto [first, last] = std::minmax_element(freedInTurn.begin(), freedInTurn.end());
    EXPECT_GT(*first, takenInTurn) << "old rows were freed in the pass that took the new list";
    EXPECT_GT(*last, *first) << "the old rows were freed all at once";
}

// Resident memory of this process in MB.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return statm.readAll().split(' ').value(1).toDouble() * double(::sysconf(_SC_PAGESIZE))
           / 1048576.0;
}

// A relay "LOAD" of five rows over the 20,000: the memory the long list leaves goes back to the
// system a piece at a time, in the passes that free its rows, never in one piece in a single turn
// of the loop (handing back tens of MB at once holds the main thread for tens of ms).
TEST_F(LongLoadTest, TheMemoryALongListLeavesGoesBackInPieces)
{
    QByteArray five = "0\tsettings\r";
    for (int r = 0; r < 5; ++r) {
        QStringList f(Count);
        f[Location] = QStringLiteral("Commercials");
        f[Name] = QStringLiteral("Spot %1.dv").arg(r);
        f[Duration] = QStringLiteral("30");
        five += f.join(QLatin1Char('\t')).toUtf8() + '\r';
    }
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Schedules/Monday/short"), five));
    RelayHub hub;
    QTcpSocket peer;
    ASSERT_TRUE(joinWithPeer(hub, peer));
    Window1 &w = Window1::get();
    ASSERT_NE(residentMb(), 0);
    qsizetype looked = 0;
    // Runs the loop turn by turn until the load's clip check has ended and the rows it replaced
    // are freed, each turn's resident memory in turns.
    const auto load = [&](const char *name, std::vector<double> &turns) {
        peer.write(QByteArray("AIR\t1\tB\tLOAD\tMonday\t") + name + '\n');
        bool checked = false;
        QElapsedTimer limit;
        limit.start();
        turns = {residentMb()};
        while ((!checked || w.scheduleReads->isRunning()) && limit.elapsed() < 120000) {
            QCoreApplication::processEvents();
            turns.push_back(residentMb());
            for (; looked < console.size(); ++looked) {
                checked =
                    checked || console.at(looked) == QLatin1String("TAVRO DV: Scanfiles end.");
            }
        }
        return checked;
    };
    std::vector<double> turns;
    ASSERT_TRUE(load("long", turns));
    ASSERT_EQ(w.CSchedList->ListCount(), ScheduleFile::kMaxRows);
    ASSERT_TRUE(load("short", turns));
    ASSERT_EQ(w.CSchedList->ListCount(), 5);

    const double most = *std::max_element(turns.begin(), turns.end());
    double biggestDrop = 0;
    for (std::size_t t = 1; t < turns.size(); ++t) {
        biggestDrop = std::max(biggestDrop, turns[t - 1] - turns[t]);
    }
    const double givenBack = most - turns.back();
    // 20,000 rows of 20 cells take tens of MB: most of it goes back.
    EXPECT_GT(givenBack, 10) << "resident " << most << " MB at most, " << turns.back()
                             << " MB at the end";
    EXPECT_LT(biggestDrop, givenBack / 4)
        << biggestDrop << " of " << givenBack << " MB went back in one turn of " << turns.size();
    std::printf("%.1f MB given back over %zu turns, at most %.1f MB in one\n",
                givenBack,
                turns.size(),
                biggestDrop);
}
} // namespace
