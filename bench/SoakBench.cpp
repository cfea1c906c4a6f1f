// A week on air, fast: a station on the manual clock plays a looped list of 40 short DV clips
// through the real controller, loader, engine and media layer, and the relay says LOAD and
// PLAYFROMSTART every three simulated minutes. Every frame that plays is rendered as the output
// thread renders it for a DV sink (the clip's own DV frame, its sound at the level and metered) and
// written as a DV stream to /dev/null. Prints the resident memory at each simulated day and the
// growth from day 1 to the last. Runs TAVRODV_SOAK_DAYS days (default 7) or as many as
// TAVRODV_SOAK_MINUTES of wall time allow (default 60).
#include "bench/BenchStation.h"
#include "bench/ProcessUsage.h"
#include "platform/media/DvWriter.h"
#include "platform/media/ProgramRenderer.h"
#include "tests/media/DvFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kClips = 40;
constexpr int kCommandEverySeconds = 180;

int setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// 40 PAL DV clips of 2 to 4 s, each with a tone of its own.
std::vector<QString> makeClips(const QString &folder)
{
    QDir().mkpath(folder);
    std::vector<QString> paths;
    for (int c = 0; c < kClips; ++c) {
        const QString path =
            DvFixture::make(folder,
                            QStringLiteral("clip%1.dv").arg(c, 2, 10, QLatin1Char('0')),
                            true,
                            50 + c % 3 * 25);
        if (path.isEmpty()) {
            qFatal("cannot make the clips");
        }
        paths.push_back(path);
    }
    return paths;
}

// A looped schedule of the clips, the first one first: its settings line, then one line of 20 TAB
// fields an item, every line ended by CR.
void writeSchedule(const QString &path, const std::vector<QString> &clips, int first)
{
    QDir().mkpath(QFileInfo(path).path());
    QByteArray text = "1\r";
    for (int i = 0; i < kClips; ++i) {
        const QString &clip = clips[size_t((first + i) % kClips)];
        const double seconds = Movie::open(clip)->DurationMBS();
        QStringList fields(20);
        fields[1] = clip;
        fields[2] = QFileInfo(clip).fileName();
        fields[3] = QString::number(seconds);
        fields[7] = QStringLiteral("1");
        fields[9] = QStringLiteral("S%1").arg(i);
        fields[10] = QStringLiteral("0");
        fields[11] = QString::number(seconds);
        fields[13] = QString(38, QLatin1Char('0'));
        text += fields.join(QLatin1Char('\t')).toUtf8() + '\r';
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        qFatal("cannot write the schedules");
    }
}

// A line from another station of the channel, through the relay's reader.
void relay(const QString &line)
{
    Globals &g = Globals::get();
    g.myrelaybuffer += QStringLiteral("AIR\t1\tRELAY\t%1\n").arg(line).toUtf8();
    g.parserelay();
}

int run()
{
    const int days = setting("TAVRODV_SOAK_DAYS", 7);
    const qint64 wallLimitMs = qint64(setting("TAVRODV_SOAK_MINUTES", 60)) * 60 * 1000;
    BenchStation station;
    Globals &g = Globals::get();
    const std::vector<QString> clips = makeClips(station.dir.filePath(QStringLiteral("clips")));
    writeSchedule(station.dir.filePath(QStringLiteral("Schedules/Monday/0000")), clips, 0);
    writeSchedule(station.dir.filePath(QStringLiteral("Schedules/Monday/0030")), clips, kClips / 2);
    if (!station.setUp(clips.front())) {
        qFatal("the program movie could not be set up");
    }
    g.sync = true;
    qint64 itemChanges = 0;
    g.relaywatch = [&](const QString &line) {
        itemChanges += line.contains(QLatin1String("CLIPNAME"));
    };
    Window1::get();

    const media::OutputFormat format{FrameRate::pal()};
    media::ProgramRenderer renderer(g.activemovie->timeline(), format);
    media::RenderRequest dvSink;
    dvSink.dv = true;
    dvSink.picture = true;
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    media::DvWriter writer;
    QString error;
    if (sink < 0 || !writer.open(sink, media::DvWriter::Container::DvStream, format.rate, &error)) {
        qFatal("cannot write to /dev/null");
    }

    qint64 commands = 0;
    qint64 rendered = 0;
    qint64 passthrough = 0;
    qint64 lastPosition = 0;
    media::MediaFrame frame;
    const auto command = [&](qint64 second) {
        relay(QStringLiteral("LOAD\tMonday\t%1")
                  .arg(second / kCommandEverySeconds % 2 ? "0030" : "0000"));
        relay(QStringLiteral("PLAYFROMSTART"));
        commands += 2;
    };
    // Renders the frames that went on air since the last step, as the output thread would.
    const auto renderOnAir = [&] {
        const qint64 position = g.activemovie->TimeValue();
        const quint64 content = g.activemovie->timeline()->snapshot().contentGeneration;
        lastPosition = std::min(lastPosition, position); // a cut back to the start
        for (; lastPosition < position; ++lastPosition) {
            renderer.render(lastPosition, content, dvSink, frame);
            g.activemovie->timeline()->setLevels(frame.levels);
            passthrough += bool(frame.dv);
            ++rendered;
            if (!writer.write(frame, &error)) {
                qFatal("the DV stream failed: %s", qPrintable(error));
            }
        }
    };

    command(0);
    const double rssStart = ProcessUsage::residentMegabytes();
    std::printf("soak: %d clips, LOAD and PLAYFROMSTART every %d s; RSS %.1f MB at the start\n",
                kClips,
                kCommandEverySeconds,
                rssStart);
    std::fflush(stdout);
    QElapsedTimer wall;
    wall.start();
    std::vector<double> rssByDay;
    qint64 second = 0;
    for (int day = 1; day <= days && wall.elapsed() < wallLimitMs; ++day) {
        for (int s = 0; s < 86400 && wall.elapsed() < wallLimitMs; ++s, ++second) {
            station.clock.advance(1000);
            renderOnAir();
            if (second % kCommandEverySeconds == kCommandEverySeconds - 1) {
                command(second);
            }
        }
        if (second < qint64(day) * 86400) {
            std::printf("day %d: stopped after %.2f simulated hours, the wall-time limit reached\n",
                        day,
                        double(second % 86400) / 3600);
            break;
        }
        rssByDay.push_back(ProcessUsage::residentMegabytes());
        std::printf("day %d: RSS %.1f MB; %.0f s of wall time; %lld frames rendered (%lld as their "
                    "own DV); %lld relay commands; %lld item changes; %d segments held; %d "
                    "readers open\n",
                    day,
                    rssByDay.back(),
                    wall.elapsed() / 1000.0,
                    static_cast<long long>(rendered),
                    static_cast<long long>(passthrough),
                    static_cast<long long>(commands),
                    static_cast<long long>(itemChanges),
                    g.activemovie->heldSegmentCount(),
                    renderer.openReaders());
        std::fflush(stdout);
    }
    if (rssByDay.size() >= 2) {
        std::printf("growth from day 1 to day %zu: %+.1f %% (goal: under 5 %%)\n",
                    rssByDay.size(),
                    100.0 * (rssByDay.back() - rssByDay.front()) / rssByDay.front());
    }
    (void)writer.finish(&error);
    ::close(sink);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return run();
}
