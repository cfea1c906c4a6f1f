#include "core/PlayoutMedia.h"
#include "core/VidIdleC.h"
#include "platform/media/OutputPriority.h"
#include "sync/Automation.h"
#include "sync/autowin.h"
#include "tests/core/RealTimePlayout.h"
#include "tests/core/StudioAutomation.h"
#include "tests/media/FramePattern.h"
#include "tests/support/StampingController.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace PlaylistColumn;

namespace {

qint64 steadyMs()
{
    return StampingController::nowNs() / 1000000;
}

// The DV stream read from a named pipe as it comes, on a thread of its own: when each frame
// arrived, and the stream kept for decoding.
class StampingReader
{
public:
    StampingReader(const QString &pipe, const QString &copy, qsizetype frameBytes)
    {
        ::mkfifo(QFile::encodeName(pipe).constData(), 0600);
        m_thread = std::thread([=, this] {
            // At the output's priority: a reader starved on a busy machine would stamp late.
            (void)media::useOutputPriority("stamping reader");
            QFile out(copy);
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY);
            if (fd < 0 || !out.open(QIODevice::WriteOnly)) {
                return;
            }
            QByteArray frame;
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
                frame.append(buffer, n);
                const qint64 at = steadyMs();
                while (frame.size() >= frameBytes) {
                    out.write(frame.left(frameBytes));
                    frame.remove(0, frameBytes);
                    m_arrivals.push_back(at);
                }
            }
            ::close(fd);
        });
    }

    // When each frame arrived, once the writer has closed the pipe.
    std::vector<qint64> arrivals()
    {
        m_thread.join();
        return m_arrivals;
    }

private:
    std::thread m_thread;
    std::vector<qint64> m_arrivals;
};

// Holds the main thread, busy, for ms: a station whose event loop is preempted or slow.
void holdMainThread(qint64 ms)
{
    const qint64 until = steadyMs() + ms;
    while (steadyMs() < until) {
    }
}

} // namespace

// Studio automation played to a DV stream in real time, its events timed against the frames read
// from the stream: an event's line reaches the controller when its frame comes out of the stream.
class AutomationOnAirTest : public RealTimePlayout
{
};

// The main thread is held for 300 ms across each of the second item's events (its switch 2 frames
// in, its logo 37 frames in): the output writes them at their frames all the same.
TEST_F(AutomationOnAirTest, EventsGoOutAtTheirFramesWhileTheMainThreadIsHeld)
{
    QTemporaryDir dir;
    for (int clip : {1, 2}) {
        const QString path = dir.filePath(QStringLiteral("p%1.mov").arg(clip));
        ASSERT_TRUE(FramePattern::writeClip(path, clip, 60, true));
        addRow(path, 0, clip == 1 ? 30 : 60);
    }
    w->CSchedList->setCell(
        1, AutoString, StudioAutomation::itemString(37, QStringLiteral("02"), 1));
    w->additup(0);

    StampingController controller;
    ASSERT_NE(controller.port(), 0);
    ASSERT_TRUE(StudioAutomation::connectTo(*w, controller.port()));

    const QString copy = dir.filePath(QStringLiteral("out.dv"));
    LateFrames late;
    StampingReader reader(dir.filePath(QStringLiteral("out.pipe")), copy, 144000);
    const std::unique_ptr<VideoOut> out = startOutput(dir.filePath(QStringLiteral("out.pipe")));
    ASSERT_TRUE(out);
    Globals &g = Globals::get();
    w->dostartplay(false);
    // The second item starts at frame 31 (the program movie's head is a frame of bars).
    for (const qint64 event : {31 + 2, 31 + 37}) {
        waitUntil([&] { return PlayoutMedia::position() >= event - 3; });
        holdMainThread(300);
    }
    // The operator switches to input 5 from the panel while the output writes the events: the
    // line goes out at once, after those before it, and play goes on.
    Automation::get().onmanswitchfrom = 3; // Keep Playing
    waitUntil([&] { return PlayoutMedia::position() >= 31 + 45; });
    QTest::mouseClick(autowin::get().Switch_bt[4], Qt::LeftButton);
    waitUntil([&] { return !g.mydvidle->isRunning(); });
    waitForFramesSent(*out, 5);
    out->Cease();
    w->autosocket->abort();

    const std::vector<qint64> arrivals = reader.arrivals();
    const std::vector<int> codes = FramePattern::read(copy, 576);
    ASSERT_EQ(codes.size(), arrivals.size());
    const auto cameOut = [&](int frame) -> qint64 {
        const auto at = std::find(codes.begin(), codes.end(), FramePattern::code(2, frame));
        return at == codes.end() ? -1 : arrivals[size_t(at - codes.begin())];
    };
    const std::vector<StampingController::Line> lines = controller.lines();
    QByteArrayList sent;
    for (const StampingController::Line &line : lines) {
        sent << line.text;
    }
    // Whole lines in the order they were written: the logo's line (due 37 frames in) before the
    // switch pressed 45 frames in.
    const QByteArray logoLine = "1\tL\t1\t1";
    const QByteArray pressedLine = "1\tS\t5\t ";
    ASSERT_TRUE(sent.contains(pressedLine)) << sent.join('|').toStdString();
    EXPECT_LT(sent.indexOf(logoLine), sent.indexOf(pressedLine)) << sent.join('|').toStdString();
    EXPECT_EQ(std::count_if(sent.begin(),
                            sent.end(),
                            [](const QByteArray &line) { return line.split('\t').size() != 4; }),
              0)
        << sent.join('|').toStdString();
    EXPECT_EQ(Automation::get().curprogram, 5);
    EXPECT_GE(codes.size(), 91u) << "play went on to the list's end; what went out: "
                                 << FramePattern::describe(codes);
    const auto arrived = [&](const QByteArray &letter, const QByteArray &field2) -> qint64 {
        for (const StampingController::Line &line : lines) {
            const QList<QByteArray> f = line.text.split('\t');
            if (f.size() == 4 && f[1] == letter && f[2] == field2) {
                return line.ns / 1000000;
            }
        }
        return -1;
    };

    struct Event
    {
        const char *name;
        int frame; // of the second clip
        QByteArray letter;
        QByteArray field2;
    };

    const Event events[] = {{"the switch", 2, "S", "02"}, {"the logo", 37, "L", "1"}};
    const bool skipped = late.reportSkipped() > 0;
    for (const Event &e : events) {
        SCOPED_TRACE(e.name);
        const qint64 frameAt = cameOut(e.frame);
        if (frameAt < 0 && skipped) {
            continue; // its frame skipped, late
        }
        ASSERT_GE(frameAt, 0) << FramePattern::name(FramePattern::code(2, e.frame))
                              << " never came out; what did: " << FramePattern::describe(codes);
        const qint64 lineAt = arrived(e.letter, e.field2);
        ASSERT_GE(lineAt, 0) << "its line never reached the controller";
        if (std::abs(lineAt - frameAt) > 40) {
            Witness::miss(QStringLiteral("%1's line reached the controller %2 ms after its frame "
                                         "came out of the stream (negative: before)")
                              .arg(QLatin1String(e.name))
                              .arg(lineAt - frameAt),
                          (std::min(lineAt, frameAt) - 40) * 1000000,
                          std::max(lineAt, frameAt) * 1000000);
        }
    }
}
