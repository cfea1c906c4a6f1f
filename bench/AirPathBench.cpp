// The air path on a busy machine: the real tavrodv plays a looped list of 48 DV clips into a named
// pipe for as long as asked, the pipe read by the streaming encoder of the README (ffmpeg to H.264
// and AAC in FLV, written to a local file), with, when asked, stress-ng keeping every core busy
// beside it. Every item switches the program bus 2 frames in and turns logo 1 on 37 frames in; a
// device controller on 127.0.0.1 stamps each line as it arrives. Prints the check of the stream
// (every frame of the list, in order: frames skipped, repeated, foreign), each automation event
// against the moment its frame came out of the pipe, the program's own reports of skipped frames
// and the machine's load through the run.
//
// The stream passes through this benchmark on its way to the encoder: it stamps each frame as it
// comes out of the program's pipe, keeps it for the check and hands it on at once to the
// encoder's pipe, which paces the stream as the encoder reads it.
//
//   tavrodv_bench_airpath [--seconds 600] [--stress CPUS (stress-ng --cpu CPUS beside it)]
//                         [--monitor (the main window's monitor shown)]
//                         [--program PATH (the tavrodv to run)] [--clips FOLDER]
#include "bench/DvListStation.h"
#include "tests/support/StampingController.h"

#include <QCoreApplication>
#include <QProcess>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace DvListStation;

constexpr int kWarmUpSeconds = 5;
constexpr int kSwitchFrame = 2; // every item's switch, frames into it
constexpr int kLogoFrame = 37;  // every item's logo
constexpr int kFirstSwitchFrame = 10;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Options
{
    int seconds = 600;
    int stressCpus = 0;
    bool monitorShown = false;
    QString program;
    QString clips;
};

Options options(const QStringList &arguments)
{
    Options o;
    o.program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tavrodv");
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &name = arguments[i];
        if (name == QLatin1String("--monitor")) {
            o.monitorShown = true;
            continue;
        }
        const QString value = arguments.value(++i);
        if (name == QLatin1String("--seconds")) {
            o.seconds = value.toInt();
        } else if (name == QLatin1String("--stress")) {
            o.stressCpus = value.toInt();
        } else if (name == QLatin1String("--program")) {
            o.program = value;
        } else if (name == QLatin1String("--clips")) {
            o.clips = value;
        }
    }
    return o;
}

// Carries the DV stream from the program's pipe to the encoder's, stamping each frame as its last
// byte comes out of the program's pipe and keeping it in a file. A thread of its own from start()
// to stop(); the encoder's pipe, read at the encoder's pace, holds the stream back as the
// program's own pipe to the encoder would.
class StampingTee
{
public:
    StampingTee(QString from, QString to, QString keep)
        : m_from(std::move(from))
        , m_to(std::move(to))
        , m_keep(std::move(keep))
    {}

    ~StampingTee() { stop(); }

    void start()
    {
        m_thread = std::thread([this] { run(); });
    }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    // When each frame came out of the program's pipe (steady clock), in stream order.
    std::vector<qint64> stamps() const
    {
        std::lock_guard lock(m_mutex);
        return m_stamps;
    }

private:
    void run()
    {
        const int in = ::open(QFile::encodeName(m_from).constData(), O_RDONLY | O_NONBLOCK);
        // The encoder opens its pipe for reading as it starts; until then this waits.
        const int out = ::open(QFile::encodeName(m_to).constData(), O_WRONLY);
        FILE *keep = std::fopen(QFile::encodeName(m_keep).constData(), "wb");
        std::vector<char> frame(kFrameBytes);
        int got = 0;
        while (!m_stop && in >= 0 && out >= 0 && keep) {
            pollfd ready{in, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) {
                continue;
            }
            const ssize_t n = ::read(in, frame.data() + got, size_t(kFrameBytes - got));
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2)); // no writer
                continue;
            }
            got += int(n);
            if (got < kFrameBytes) {
                continue;
            }
            got = 0;
            {
                std::lock_guard lock(m_mutex);
                m_stamps.push_back(nowNs());
            }
            std::fwrite(frame.data(), 1, frame.size(), keep);
            for (size_t written = 0; written < frame.size() && !m_stop;) {
                const ssize_t w = ::write(out, frame.data() + written, frame.size() - written);
                if (w <= 0) {
                    break; // the encoder has gone: its end shows in the results
                }
                written += size_t(w);
            }
        }
        if (keep) {
            std::fclose(keep);
        }
        for (int fd : {in, out}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    QString m_from;
    QString m_to;
    QString m_keep;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<qint64> m_stamps;
};

// The automation string of every row: switcher input 2 at kSwitchFrame, logo 1 on at kLogoFrame.
QString automationString()
{
    QString text =
        QStringLiteral("%1").arg(kLogoFrame, 8, 10, QLatin1Char('0')) + QStringLiteral("02");
    text += QString(38 - text.size(), QLatin1Char('0'));
    text[14] = QLatin1Char('1');
    return text;
}

// Each event against the moment its frame came out of the pipe: for every item start in the
// stream (a clip's frame 0), its switch and logo are due at frames kSwitchFrame and kLogoFrame of
// it; each event is matched to the nearest due moment of its kind. Items are 1.5 s and more apart.
struct Timing
{
    std::vector<double> offsetsMs[2]; // switches, logos: arrival less due, ms
};

Timing timeEvents(const std::vector<int> &codes,
                  const std::vector<qint64> &stamps, // each frame's time
                  const std::vector<StampingController::Line> &lines)
{
    std::vector<qint64> due[2];
    const size_t frames = std::min(codes.size(), stamps.size());
    bool first = true;
    for (size_t i = 1; i < frames; ++i) {
        const bool itemStart = codes[i] % kShortList.framesACode == 0 && codes[i] != codes[i - 1];
        if (!itemStart) {
            continue;
        }
        // After the start, the first switch waits for the events that prepare the item (GPIs
        // off at frame 10).
        const int switchFrame = std::exchange(first, false) ? kFirstSwitchFrame : kSwitchFrame;
        for (const auto &[kind, at] : {std::pair{0, switchFrame}, std::pair{1, kLogoFrame}}) {
            if (i + size_t(at) < frames) {
                due[kind].push_back(stamps[i + size_t(at)]);
            }
        }
    }
    Timing timing;
    const qint64 lastStamp = frames ? stamps[frames - 1] : 0;
    for (const StampingController::Line &e : lines) {
        const QList<QByteArray> f = e.text.split('\t');
        if (f.size() != 4 || (f[1] != "S" && f[1] != "L")) {
            continue; // a switch or a logo only
        }
        const int kind = f[1] == "S" ? 0 : 1;
        if (due[kind].empty() || e.ns > lastStamp) {
            continue;
        }
        const qint64 *nearest = &due[kind].front();
        for (const qint64 &d : due[kind]) {
            if (std::llabs(e.ns - d) < std::llabs(e.ns - *nearest)) {
                nearest = &d;
            }
        }
        timing.offsetsMs[kind].push_back(double(e.ns - *nearest) / 1e6);
    }
    return timing;
}

QString offsetsText(std::vector<double> offsets)
{
    if (offsets.empty()) {
        return QStringLiteral("none");
    }
    std::sort(offsets.begin(), offsets.end());
    const auto within = std::count_if(
        offsets.begin(), offsets.end(), [](double ms) { return std::abs(ms) <= 40.0; });
    QStringList outside;
    for (double ms : offsets) {
        if (std::abs(ms) > 40.0 && outside.size() < 12) {
            outside << QStringLiteral("%1").arg(ms, 0, 'f', 0);
        }
    }
    return QStringLiteral("%1 of %2 within a frame (offsets %3 to %4 ms, median %5)%6")
        .arg(within)
        .arg(offsets.size())
        .arg(offsets.front(), 0, 'f', 1)
        .arg(offsets.back(), 0, 'f', 1)
        .arg(offsets[offsets.size() / 2], 0, 'f', 1)
        .arg(outside.isEmpty() ? QString() : QStringLiteral("; outside: ") + outside.join(u' '));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options o = options(app.arguments());
    Setup setup(kShortList, o.clips, automationString());
    const QString encoderPipe = setup.dir.filePath(QStringLiteral("encoder.pipe"));
    if (mkfifo(QFile::encodeName(encoderPipe).constData(), 0600) != 0) {
        qFatal("cannot make the encoder's pipe");
    }
    const QString kept = setup.dir.filePath(QStringLiteral("stream.dv"));
    std::printf("airpath: %d clips looped, %d s, monitor %s, %s; load %.1f at the start\n",
                kShortList.clips,
                o.seconds,
                o.monitorShown ? "shown" : "hidden",
                o.stressCpus > 0
                    ? qPrintable(QStringLiteral("stress-ng --cpu %1 beside it").arg(o.stressCpus))
                    : "no stress-ng",
                loadAverage());
    std::fflush(stdout);

    StampingTee tee(setup.pipe, encoderPipe, kept);
    tee.start();
    // The README's encoder line, to a local file instead of a streaming server.
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    encoder.setStandardOutputFile(QProcess::nullDevice());
    encoder.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-nostdin"),
                   QStringLiteral("-loglevel"),
                   QStringLiteral("error"),
                   QStringLiteral("-f"),
                   QStringLiteral("dv"),
                   QStringLiteral("-i"),
                   encoderPipe,
                   QStringLiteral("-vf"),
                   QStringLiteral("yadif"),
                   QStringLiteral("-c:v"),
                   QStringLiteral("libx264"),
                   QStringLiteral("-preset"),
                   QStringLiteral("veryfast"),
                   QStringLiteral("-b:v"),
                   QStringLiteral("3M"),
                   QStringLiteral("-c:a"),
                   QStringLiteral("aac"),
                   QStringLiteral("-b:a"),
                   QStringLiteral("192k"),
                   QStringLiteral("-f"),
                   QStringLiteral("flv"),
                   QStringLiteral("-y"),
                   setup.dir.filePath(QStringLiteral("channel.flv"))});
    StampingController controller;
    if (controller.port() == 0) {
        qFatal("cannot listen as the device controller");
    }
    StartingRelay relay;
    QProcess program;
    program.setProcessEnvironment(
        setup.station(QStringLiteral("station"), o.monitorShown, controller.port()));
    const QString console = setup.dir.filePath(QStringLiteral("console.txt"));
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(console);
    program.start(o.program, {});
    if (!encoder.waitForStarted(10000) || !program.waitForStarted(10000)) {
        qFatal("the encoder or the program did not start");
    }
    QElapsedTimer waited;
    waited.start();
    while (!relay.started() && waited.elapsed() < 60000) {
        pump(20);
    }
    if (!relay.started()) {
        qFatal("the program did not join the relay");
    }
    pump(kWarmUpSeconds * 1000);

    QProcess stress;
    if (o.stressCpus > 0) {
        stress.setStandardOutputFile(QProcess::nullDevice());
        stress.setStandardErrorFile(QProcess::nullDevice());
        stress.start(QStringLiteral("stress-ng"),
                     {QStringLiteral("--cpu"),
                      QString::number(o.stressCpus),
                      QStringLiteral("--timeout"),
                      QStringLiteral("%1s").arg(o.seconds + 30)});
        if (!stress.waitForStarted(10000)) {
            qFatal("stress-ng did not start");
        }
    }
    double lowLoad = loadAverage();
    double highLoad = lowLoad;
    for (int s = 0; s < o.seconds; s += 10) {
        pump(std::min(10, o.seconds - s) * 1000);
        lowLoad = std::min(lowLoad, loadAverage());
        highLoad = std::max(highLoad, loadAverage());
    }
    const bool programRan = program.state() == QProcess::Running;
    const bool encoderRan = encoder.state() == QProcess::Running;
    if (stress.state() != QProcess::NotRunning) {
        ::kill(pid_t(stress.processId()), SIGINT); // stress-ng ends its workers on SIGINT
        if (!stress.waitForFinished(20000)) {
            stress.kill();
            stress.waitForFinished(5000);
        }
    }
    finish(program);
    tee.stop();
    finish(encoder);

    const std::vector<int> codes = streamCodes(kept);
    QFile::remove(kept);
    const std::vector<qint64> stamps = tee.stamps();
    const StreamCheck check = checkStream(codes, setup.list, setup.kind);
    // Frame n's deadline: the stream's pace from the frame that came out of the pipe least late
    // (a frame never comes out before its deadline); what comes out later waited in the pipes.
    std::vector<qint64> deadlines(stamps.size());
    qint64 lagMs = 0;
    if (!stamps.empty()) {
        qint64 base = stamps[0];
        for (size_t n = 0; n < stamps.size(); ++n) {
            base = std::min(base, stamps[n] - qint64(n) * kFrameNs);
        }
        for (size_t n = 0; n < stamps.size(); ++n) {
            deadlines[n] = base + qint64(n) * kFrameNs;
            lagMs = std::max(lagMs, (stamps[n] - deadlines[n]) / 1000000);
        }
    }
    const Timing timing = timeEvents(codes, stamps, controller.lines());
    const Timing onTime = timeEvents(codes, deadlines, controller.lines());
    QFile log(console);
    QStringList reports;
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (line.contains("skipped") || line.contains("out:") || line.contains("priority")) {
                reports << QString::fromUtf8(line);
            }
        }
    }
    std::printf("stream: %s\n", qPrintable(check.text()));
    std::printf("frames out of the pipe: %zu (%.1f s)\n", stamps.size(), stamps.size() / 25.0);
    std::printf("frames came out of the pipe up to %lld ms after their deadline\n",
                static_cast<long long>(lagMs));
    std::printf("against the frame's deadline:\n  switches: %s\n  logos: %s\n",
                qPrintable(offsetsText(onTime.offsetsMs[0])),
                qPrintable(offsetsText(onTime.offsetsMs[1])));
    std::printf("against the moment the frame came out of the pipe:\n  switches: %s\n  logos: %s\n",
                qPrintable(offsetsText(timing.offsetsMs[0])),
                qPrintable(offsetsText(timing.offsetsMs[1])));
    std::printf("program's console lines on skips and the output (%lld):\n",
                static_cast<long long>(reports.size()));
    for (const QString &line : reports.mid(0, 20)) {
        std::printf("  %s\n", qPrintable(line));
    }
    std::printf("load %.1f to %.1f during the run%s%s\n",
                lowLoad,
                highLoad,
                programRan ? "" : "; the program ended before its time was up",
                encoderRan ? "" : "; the encoder ended before its time was up");
    const bool clean = check.started && check.skipped == 0 && check.repeated == 0
                       && check.foreign == 0 && check.jumps == 0;
    return clean && programRan && encoderRan ? 0 : 1;
}
