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
#include "tests/media/FramePattern.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrameBytes = 144000; // one PAL DV frame
constexpr qint64 kFrameNs = 40000000;
constexpr int kWarmUpSeconds = 5;
constexpr quint16 kRelayPort = 2115; // the program's relay port
constexpr qint64 kRelayPortWaitMs = 15 * 60 * 1000;

// A list of clips to play: how many, how long, in which file. What a frame's bands say is clip x
// framesACode + frame: the 16 bands hold 48 short clips of under 128 frames (FramePattern's clip x
// 2048 would overflow them past clip 31), or 8 long ones of under 1024.
struct ClipList
{
    const char *name;
    int clips;
    int framesACode;
    bool quickTime;

    int codeOf(int clip, int frame) const { return clip * framesACode + frame; }

    // Frames of clip c (from 0): 1.5 to 3.9 s (130 s in all), or 10 to 30 s (about 160 s).
    int framesOf(int c) const { return quickTime ? 250 + (c * 137) % 500 : 38 + (c * 37) % 60; }
};

constexpr ClipList kShortList{"short", 48, 128, false};
constexpr ClipList kLongList{"long", 8, 1024, true};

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

// Runs the event loop for ms.
void pump(qint64 ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// CPU seconds (user and system, every thread) and resident MB of a running process.
struct Usage
{
    double cpuSeconds = 0;
    double residentMb = 0;
};

// Of a process ("1234") or one of its threads ("1234/task/1240").
Usage usageOf(const QString &which)
{
    Usage usage;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(which));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // Fields after the command name (which may hold blanks) start at its closing parenthesis.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 21) {
            const double tick = double(sysconf(_SC_CLK_TCK));
            usage.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / tick;
            usage.residentMb = fields[21].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
        }
    }
    return usage;
}

Usage usageOf(qint64 pid)
{
    return usageOf(QString::number(pid));
}

// CPU seconds of each thread of a running process, by the thread's name (threads of one name
// added together).
std::map<QString, double> threadsOf(qint64 pid)
{
    std::map<QString, double> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + u'/' + tid + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString name = QString::fromUtf8(comm.readAll().trimmed());
        threads[name] += usageOf(QStringLiteral("%1/task/%2").arg(pid).arg(tid)).cpuSeconds;
    }
    return threads;
}

double loadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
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

// A clip of frames PAL frames as programmes look: a moving test picture with, across its middle,
// the bands that name clip and frame (as FramePattern's do), and a tone of its own, as raw DV or
// as a QuickTime movie of DV and 16-bit sound. (FFmpeg's concat cannot mix raw DV and QuickTime
// into one DV stream: a list is all of one.)
bool makeClip(const ClipList &kind, const QString &path, int clip, int frames)
{
    const QString seconds = QString::number(frames / 25.0, 'f', 2);
    const QString bands = QStringLiteral("color=black:size=16x2:rate=25:duration=%1,format=gray,"
                                         "geq=lum='16+219*mod(floor((%2+N)/pow(2,X)),2)',"
                                         "scale=720:64:flags=neighbor,format=yuv420p")
                              .arg(seconds)
                              .arg(kind.codeOf(clip, 0));
    QStringList args{QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=720x576:rate=25:duration=%1").arg(seconds),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     bands,
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(300 + 20 * clip),
                     QStringLiteral("-filter_complex"),
                     QStringLiteral("[0:v][1:v]overlay=0:256[v]"),
                     QStringLiteral("-map"),
                     QStringLiteral("[v]"),
                     QStringLiteral("-map"),
                     QStringLiteral("2:a"),
                     QStringLiteral("-ac"),
                     QStringLiteral("2"),
                     QStringLiteral("-shortest")};
    if (kind.quickTime) {
        args << QStringLiteral("-c:v") << QStringLiteral("dvvideo") << QStringLiteral("-pix_fmt")
             << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le")
             << QStringLiteral("-ar") << QStringLiteral("48000");
        return DvFixture::run(args << path);
    }
    return DvFixture::run(args << QStringLiteral("-target") << QStringLiteral("pal-dv") << path);
}

// The list, the station and the pipe, made once.
struct Setup
{
    Setup(const ClipList &kind, const QString &keptClips)
        : kind(kind)
    {
        const QString clips =
            keptClips.isEmpty() ? dir.filePath(QStringLiteral("clips")) : keptClips;
        QDir().mkpath(clips);
        QByteArray schedule = "1\r"; // loop on
        QByteArray concat;
        for (int c = 0; c < kind.clips; ++c) {
            const int frames = kind.framesOf(c);
            const QString path = QDir(clips).filePath(
                (kind.quickTime ? QStringLiteral("long%1.mov") : QStringLiteral("clip%1.dv"))
                    .arg(c + 1));
            // A kept clip is whole when it holds all its frames (raw DV: a fixed size a frame; a
            // movie: its frames and its sound and index).
            const qint64 size = QFileInfo(path).size();
            const qint64 framesSize = qint64(frames) * kFrameBytes;
            const bool kept = kind.quickTime ? size > framesSize : size == framesSize;
            if (!kept && !makeClip(kind, path, c + 1, frames)) {
                qFatal("cannot make the clips");
            }
            paths << path;
            for (int f = 0; f < frames; ++f) {
                list.push_back(kind.codeOf(c + 1, f));
            }
            const QString seconds = QString::number(frames / 25.0);
            QStringList fields(20);
            fields[1] = path;
            fields[2] = QFileInfo(path).fileName();
            fields[3] = seconds;
            fields[7] = QStringLiteral("1");
            fields[9] = QStringLiteral("C%1").arg(c + 1);
            fields[10] = QStringLiteral("0");
            fields[11] = seconds;
            fields[13] = QString(38, QLatin1Char('0'));
            fields[14] = QStringLiteral("256");
            schedule += fields.join(QLatin1Char('\t')).toUtf8() + '\r';
            concat += "file '" + QFile::encodeName(path) + "'\n";
        }
        write(QStringLiteral("Schedules/Monday/0000"), schedule);
        write(QStringLiteral("list.txt"), concat);
        pipe = dir.filePath(QStringLiteral("dv.pipe"));
        if (mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0) {
            qFatal("cannot make the pipe");
        }
    }

    void write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
    }

    // A station of its own for each run: preferences, data folder; the monitor shown or hidden.
    QProcessEnvironment station(const QString &name, bool monitorShown) const
    {
        const QString home = dir.filePath(name);
        QDir().mkpath(home + QStringLiteral("/config"));
        QByteArray prefs;
        const auto pref = [&prefs](const char *key, const QString &value) {
            prefs += QByteArray(key) + '\n' + value.toUtf8() + '\n';
        };
        pref("Output Device", QStringLiteral("Firewire"));
        pref("Output Format", QStringLiteral("Apple Firewire PAL"));
        pref("Clip Base Path", dir.path());
        pref("Schedule Base Path", dir.path());
        pref("Clip Video Standard", QStringLiteral("PAL"));
        pref("Use Relay", QStringLiteral("true"));
        pref("Relay IP", QStringLiteral("127.0.0.1"));
        pref("Sync On Start", QStringLiteral("true"));
        pref("Channel ID", QStringLiteral("1"));
        pref("Mirror Video", monitorShown ? QStringLiteral("true") : QStringLiteral("false"));
        pref("AudioLevel", QStringLiteral("256"));
        write(name + QStringLiteral("/config/TAVRO DVPrefs.ini"), prefs);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TAVRODV_DV_OUT"), pipe);
        return env;
    }

    QTemporaryDir dir;
    ClipList kind;
    QStringList paths;
    std::vector<int> list; // the code of every frame of the list, in order
    QString pipe;
};

// The relay bus as the program meets it: the first station that connects is told to load the
// list and play it from the start.
class StartingRelay
{
public:
    StartingRelay()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                client->write("AIR\t1\tBENCH\tLOAD\tMonday\t0000\nAIR\t1\tBENCH\tPLAYFROMSTART\n");
                m_started = true;
                m_clients.push_back(client);
            }
        });
        // The machine is shared: a test or another run of this bench may hold the port for a
        // while (a bench holds it while its program runs: two runs in a row, minutes).
        QElapsedTimer waited;
        waited.start();
        bool told = false;
        while (!m_server.listen(QHostAddress::LocalHost, kRelayPort)) {
            if (waited.elapsed() > kRelayPortWaitMs) {
                qFatal("the relay port %d is taken", kRelayPort);
            }
            if (!told) {
                std::fprintf(stderr, "waiting for the relay port %d\n", kRelayPort);
                told = true;
            }
            QThread::msleep(500);
        }
    }

    bool started() const { return m_started; }

private:
    QTcpServer m_server;
    std::vector<QTcpSocket *> m_clients;
    bool m_started = false;
};

struct Contender
{
    const char *name;
    bool ours;
    bool monitorShown;
};

// This program's stream as checked against the list, looped.
struct StreamCheck
{
    bool started = false;      // the list's first clip went out
    qint64 right = 0;          // frames in order
    qint64 boundaries = 0;     // between clips, passed
    qint64 skippedAtStart = 0; // frames of the first clip before the first that went out
    qint64 skipped = 0;        // frames that never went out after the start
    qint64 repeated = 0;
    qint64 foreign = 0;
    qint64 jumps = 0;  // frames from elsewhere in the list: the list was started again
    QStringList skips; // the first few: how many, and when in the stream

    QString text() const
    {
        if (!started) {
            return QStringLiteral("the list's first clip never went out");
        }
        return QStringLiteral("%1 frames in order across %2 boundaries; %3 skipped at the start, "
                              "%4 after%5; %6 repeated, %7 foreign, %8 jumps")
            .arg(right)
            .arg(boundaries)
            .arg(skippedAtStart)
            .arg(skipped)
            .arg(skips.isEmpty() ? QString() : QStringLiteral(" (") + skips.join(u", ") + u')')
            .arg(repeated)
            .arg(foreign)
            .arg(jumps);
    }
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

// How the stream from the first frame of the list on holds the list, looped: frames in order,
// frames skipped, repeated or foreign, and the boundaries between clips passed.
StreamCheck checkStream(const QString &path, const std::vector<int> &list, int framesACode)
{
    StreamCheck check;
    const std::vector<int> decoded = FramePattern::read(path, 576);
    // From the first frame of the list's first clip that went out: frames before it are skipped.
    auto at = std::find_if(decoded.begin(), decoded.end(), [&](int code) {
        return code >= list.front() && code < list.front() + framesACode;
    });
    if (at == decoded.end()) {
        return check;
    }
    check.started = true;
    size_t expected = size_t(*at - list.front());
    check.skippedAtStart = qint64(expected);
    int previous = -1;
    for (; at != decoded.end(); ++at) {
        const int code = *at;
        const size_t wanted = expected % list.size();
        if (code == list[wanted]) {
            ++check.right;
            ++expected;
        } else if (code == previous) {
            ++check.repeated;
        } else {
            // Look a few frames on: frames that never went out.
            size_t k = 1;
            while (k < 50 && code != list[(expected + k) % list.size()]) {
                ++k;
            }
            const QString when = QString::number((at - decoded.begin()) / 25.0);
            if (k < 50) {
                if (check.skips.size() < 10) {
                    check.skips << QStringLiteral("%1 at %2 s").arg(k).arg(when);
                }
                check.skipped += qint64(k);
                expected += k + 1;
                ++check.right;
            } else if (const auto where = std::find(list.begin(), list.end(), code);
                       where != list.end()) {
                ++check.jumps;
                if (check.skips.size() < 10) {
                    check.skips << QStringLiteral("a jump to clip %1 frame %2 at %3 s")
                                       .arg(code / framesACode)
                                       .arg(code % framesACode)
                                       .arg(when);
                }
                expected = size_t(where - list.begin()) + 1;
                ++check.right;
            } else {
                ++check.foreign;
            }
        }
        check.boundaries += previous >= 0 && code / framesACode != previous / framesACode;
        previous = code;
    }
    return check;
}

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
            result.check = checkStream(keep, m_setup.list, m_setup.kind.framesACode);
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
    // Asks the process to end (the program quits as on SIGTERM) and ends it if it does not.
    static void finish(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning) {
            return;
        }
        process.terminate();
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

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
    std::printf("ratios: monitor hidden / ffmpeg copy %s (goal at most 1.5); monitor hidden / "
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
