#pragma once

#include "tests/media/FramePattern.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A looped list of generated PAL DV clips whose frames name themselves, played by the real program
// as a station of its own started from the relay, and the check of the DV stream it writes: for the
// benchmarks that run the program itself (the comparison, the air path under load).
namespace DvListStation {

inline constexpr int kFrameBytes = 144000; // one PAL DV frame
inline constexpr qint64 kFrameNs = 40000000;

inline constexpr quint16 kRelayPort = 2115; // the program's relay port
inline constexpr qint64 kRelayPortWaitMs = 15 * 60 * 1000;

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

// 48 raw DV clips; 8 QuickTime movies of PAL DV ("dvcp"), as a station keeps its programmes.
inline constexpr ClipList kShortList{"short", 48, 128, false};
inline constexpr ClipList kLongList{"long", 8, 1024, true};

// Asks the process to end (the program quits as on SIGTERM) and ends it if it does not.
inline void finish(QProcess &process)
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

// Runs the event loop for ms.
inline void pump(qint64 ms)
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
inline Usage usageOf(const QString &which)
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

inline Usage usageOf(qint64 pid)
{
    return usageOf(QString::number(pid));
}

// CPU seconds of each thread of a running process, by the thread's name (threads of one name
// added together).
inline std::map<QString, double> threadsOf(qint64 pid)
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

inline double loadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

// A clip of frames PAL frames as programmes look: a moving test picture with, across its middle,
// the bands that name clip and frame (as FramePattern's do), and a tone of its own, as raw DV or
// as a QuickTime movie of DV and 16-bit sound. (FFmpeg's concat cannot mix raw DV and QuickTime
// into one DV stream: a list is all of one.)
inline bool makeClip(const ClipList &kind, const QString &path, int clip, int frames)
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
    // automation: every row's automation string (none when empty).
    Setup(const ClipList &kind, const QString &keptClips, const QString &automation = {})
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
            fields[13] = automation.isEmpty() ? QString(38, QLatin1Char('0')) : automation;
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

    // A station of its own for each run: preferences, data folder; the monitor shown or hidden;
    // automation on to a device controller at automationPort on 127.0.0.1 (0: off).
    QProcessEnvironment
    station(const QString &name, bool monitorShown, quint16 automationPort = 0) const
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
        if (automationPort != 0) {
            pref("Automation On", QStringLiteral("true"));
            pref("Automation Address", QStringLiteral("127.0.0.1"));
            pref("Automation port", QString::number(automationPort));
        }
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

// The code of each frame of a DV stream, read from the middle of its bands alone (so a stream of
// many minutes decodes in little memory), by FFmpeg's strict decoder.
inline std::vector<int> streamCodes(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"),
                  QStringLiteral("-loglevel"),
                  QStringLiteral("error"),
                  QStringLiteral("-err_detect"),
                  QStringLiteral("explode"),
                  QStringLiteral("-i"),
                  path,
                  QStringLiteral("-vf"),
                  QStringLiteral("crop=720:2:0:%1").arg(256 + 32), // two: the chroma's rows
                  QStringLiteral("-f"),
                  QStringLiteral("rawvideo"),
                  QStringLiteral("-pix_fmt"),
                  QStringLiteral("gray"),
                  QStringLiteral("-")});
    ffmpeg.waitForFinished(-1);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<int> codes;
    for (qsizetype offset = 0; offset + 1440 <= bytes.size(); offset += 1440) {
        codes.push_back(
            FramePattern::codeOf(reinterpret_cast<const uchar *>(bytes.constData() + offset), 2));
    }
    return codes;
}

// How the stream's codes from the first frame of the list on hold the list of a kind, looped:
// frames in order, frames skipped, repeated or foreign, and the boundaries between clips passed.
inline StreamCheck
checkStream(const std::vector<int> &decoded, const std::vector<int> &list, const ClipList &kind)
{
    const int framesACode = kind.framesACode;
    StreamCheck check;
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

} // namespace DvListStation
