#include "platform/media/FirewireOutput.h"

#include "platform/media/DvFrameFeed.h"
#include "platform/media/DvStreamOutput.h"
#include "platform/media/DvTransmitter.h"
#include "platform/media/Iec61883Transmitter.h"
#include "platform/media/ProgramTimeline.h"
#include "platform/media/VideoOutComponent.h"
#include "tests/media/FramePattern.h"
#include "tests/media/SampleCounter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Witness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavcodec/packet.h>
}

#include <atomic>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

using media::DvFrameFeed;

// The calling thread at the output's real-time priority where the system allows it, as the
// output's clock thread and a FireWire bus run: a busy machine then delays neither.
void atOutputPriority()
{
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_RR);
    (void)pthread_setschedparam(pthread_self(), SCHED_RR, &priority);
}

QByteArray frameOf(char id)
{
    return QByteArray(16, id);
}

// Takes a frame out of the feed as the bus would, giving its first byte (0: none).
char takeOne(DvFrameFeed &feed)
{
    unsigned char data[16] = {};
    return feed.fill(data, 16) ? char(data[0]) : 0;
}

TEST(DvFrameFeedTest, EachFrameGoesOnceInOrderAndAnUnderrunRepeatsTheLastReportedOnce)
{
    DvFrameFeed feed;
    EXPECT_EQ(takeOne(feed), 0); // nothing came yet: nothing to send
    for (char id : {'a', 'b', 'c'}) {
        feed.push(frameOf(id));
    }
    EXPECT_TRUE(feed.waitUntilPrimed(0));

    struct Step
    {
        const char *name;
        const char *pushed; // frames pushed before the take
        char sent;
        bool news;
    };

    const Step steps[] = {
        {"first", "", 'a', false},
        {"second", "", 'b', false},
        {"third", "", 'c', false},
        {"underrun repeats the last", "", 'c', true},
        {"still dry: reported once", "", 'c', false},
        {"frames flow again", "d", 'd', false},
        {"a new underrun is news again", "", 'd', true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        for (const char *p = step.pushed; *p; ++p) {
            feed.push(frameOf(*p));
        }
        EXPECT_EQ(takeOne(feed), step.sent);
        EXPECT_EQ(feed.takeUnderrunNews(), step.news);
    }

    // Two clocks parted by a second: the oldest frames go.
    for (size_t i = 0; i < DvFrameFeed::kMostFrames + 2; ++i) {
        feed.push(frameOf(char('A' + i)));
    }
    EXPECT_EQ(takeOne(feed), 'C');
}

// Stands in for the bus: takes one frame a frame period from its own thread once the feed is
// primed, keeping each frame and when it went.
class BusStandIn final : public media::DvTransmitter
{
public:
    struct Sent
    {
        QByteArray frame;
        qint64 atNs = 0;
    };

    ~BusStandIn() override { stop(); }

    bool start(int port, bool pal, DvFrameFeed *feed, QString *) override
    {
        m_port = port;
        m_pal = pal;
        m_stop = false;
        m_thread = std::thread([this, feed] {
            atOutputPriority();
            while (!m_stop && !feed->waitUntilPrimed(50)) {
            }
            const qint64 startNs = media::steadyNowNs();
            const FrameRate rate = m_pal ? FrameRate::pal() : FrameRate::ntsc();
            const int bytes = m_pal ? 144000 : 120000;
            for (qint64 n = 0; !m_stop; ++n) { // a fixed pace: a frame a period, as a bus takes
                std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                    std::chrono::nanoseconds(startNs + rate.nsecsOfFrame(n))));
                QByteArray frame(bytes, '\0');
                if (!m_stop && feed->fill(reinterpret_cast<unsigned char *>(frame.data()), bytes)) {
                    std::lock_guard lock(m_mutex);
                    m_sent.push_back({frame, media::steadyNowNs()});
                }
            }
        });
        return true;
    }

    void stop() override
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    std::vector<Sent> sent()
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

    int m_port = -1;
    bool m_pal = false;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Sent> m_sent;
};

// A frame of the standard whose picture names frame (planar 4:2:0, the pattern's bands in the
// luma), with the frame's share of the sample counter's sound, or silence.
media::MediaFrame patternFrame(int frame, FrameRate rate = FrameRate::pal(), bool counted = false)
{
    const int height = rate == FrameRate::pal() ? 576 : 480;
    media::MediaFrame f;
    f.position = frame;
    f.width = 720;
    f.height = height;
    f.yuv420p = QByteArray(720 * height * 3 / 2, char(128));
    const int value = FramePattern::code(6, frame);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 720; ++x) {
            const bool set = value & (1 << (x / FramePattern::kBandWidth));
            f.yuv420p[y * 720 + x] = char(set ? 235 : 16);
        }
    }
    f.samples = int(rate.programSamplesInFrame(frame));
    f.audio.assign(size_t(2 * f.samples), 0);
    if (counted) {
        f.sounding = true;
        const qint64 first = rate.samplesBefore(frame);
        for (int i = 0; i < f.samples; ++i) {
            const qint64 n = first + i;
            f.audio[size_t(2 * i)] = qint16(n & 0x7fff);
            f.audio[size_t(2 * i + 1)] = qint16(1 << 8 | ((n >> 15) & 0xff));
        }
    }
    return f;
}

// A clip's own DV frame, as the renderer hands it on.
std::shared_ptr<const AVPacket> dvPacket(const QByteArray &bytes)
{
    AVPacket *packet = av_packet_alloc();
    if (av_new_packet(packet, int(bytes.size())) < 0) {
        av_packet_free(&packet);
        return nullptr;
    }
    std::memcpy(packet->data, bytes.constData(), size_t(bytes.size()));
    return std::shared_ptr<const AVPacket>(packet, [](const AVPacket *p) {
        auto *owned = const_cast<AVPacket *>(p);
        av_packet_free(&owned);
    });
}

// The process's pipes, by the descriptors that hold them.
int pipesOpen()
{
    int pipes = 0;
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System)) {
        pipes += fd.symLinkTarget().contains(QLatin1String("pipe:")) ? 1 : 0;
    }
    return pipes;
}

class FirewireOutputTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        Witness::watch();
    }
};

TEST_F(FirewireOutputTest, WithoutAPortTheDvStreamGoesToItsSinkUnderTheSameNames)
{
    // This machine has no FireWire port: "Firewire" stays, with its stored mode names, for the
    // DV stream to a file or pipe.
    const std::vector<int> ports = media::Iec61883Transmitter::portsWithDevice();
    VideoOutComponent component;
    ASSERT_GE(component.flavorcount(), 1);
    EXPECT_EQ(component.Name(0), QStringLiteral("Firewire"));
    EXPECT_EQ(component.DisplayModeName(0, 0), QStringLiteral("Apple Firewire NTSC"));
    EXPECT_EQ(component.DisplayModeName(0, 1), QStringLiteral("Apple Firewire PAL"));
    component.UseDefault(0, 1);
    EXPECT_EQ(component.selected()->firewirePort, ports.empty() ? -1 : ports.front());
}

TEST_F(FirewireOutputTest, EveryFrameGoesToTheBusOnceInOrderAndAnUnderrunRepeatsTheLast)
{
    auto bus = std::make_unique<BusStandIn>();
    BusStandIn *standIn = bus.get();
    media::FirewireOutput out(2, std::move(bus));
    media::OutputFormat format;
    format.rate = FrameRate::pal();
    QString error;
    ASSERT_TRUE(out.open(format, &error)) << error.toStdString();
    EXPECT_EQ(standIn->m_port, 2);
    EXPECT_TRUE(standIn->m_pal);

    // The output's clock thread's part: a frame at each deadline.
    constexpr int kFrames = 25;
    std::vector<media::MediaFrame> frames;
    for (int n = 0; n < kFrames; ++n) {
        frames.push_back(patternFrame(n));
    }
    std::vector<qint64> deadlines;
    bool failed = false;
    std::thread clock([&] {
        atOutputPriority();
        const qint64 startNs = media::steadyNowNs();
        for (int n = 0; n < kFrames; ++n) {
            deadlines.push_back(startNs + n * 40000000LL);
            // A fixed pace: each frame sent at its deadline, as the output's clock does.
            std::this_thread::sleep_until(
                std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlines.back())));
            failed = failed || !out.send(frames[size_t(n)]);
        }
    });
    clock.join();
    EXPECT_FALSE(failed);
    // The output stops sending: the bus runs dry, which is reported once.
    // A frame past the last given is the last again: the feed ran dry.
    EXPECT_TRUE(QTest::qWaitFor([&] { return standIn->sent().size() > size_t(kFrames); }));
    EXPECT_FALSE(out.send(patternFrame(kFrames)));
    EXPECT_EQ(
        out.lastError(),
        QStringLiteral("Firewire: the device ran out of frames, the last frame was sent again"));
    EXPECT_TRUE(out.close());

    const auto sent = standIn->sent();
    ASSERT_GT(sent.size(), size_t(kFrames));
    QTemporaryDir dir;
    QFile stream(dir.filePath(QStringLiteral("bus.dv")));
    ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
    for (const auto &s : sent) {
        stream.write(s.frame);
    }
    stream.close();
    const std::vector<int> codes = FramePattern::read(stream.fileName(), 576);
    ASSERT_EQ(codes.size(), sent.size());
    // Each frame once, in order, within the feed's lead of its deadline (three frame periods and
    // one more); a frame sent again before the last, the bus run dry, is late too.
    size_t at = 0;
    for (int n = 0; n < kFrames; ++n) {
        SCOPED_TRACE(n);
        for (; at > 0 && at < codes.size() && codes[at] == codes[at - 1]; ++at) {
            Witness::miss(QStringLiteral("the bus ran dry before frame %1").arg(n),
                          sent[at - 1].atNs,
                          sent[at].atNs);
        }
        ASSERT_LT(at, codes.size());
        EXPECT_EQ(codes[at], FramePattern::code(6, n));
        const qint64 lateNs = sent[at].atNs - deadlines[size_t(n)];
        if (lateNs > qint64(DvFrameFeed::kPrebufferFrames + 1) * 40000000) {
            Witness::miss(QStringLiteral("frame %1 sent %2 ms after its deadline")
                              .arg(n)
                              .arg(lateNs / 1000000),
                          deadlines[size_t(n)],
                          sent[at].atNs);
        }
        ++at;
    }
    // The underrun: the last frame again, not black, not garbage.
    for (size_t n = at; n < std::min(codes.size(), at + 5); ++n) {
        EXPECT_TRUE(codes[n] == FramePattern::code(6, kFrames - 1)
                    || codes[n] == FramePattern::code(6, kFrames)
                    || codes[n] == FramePattern::code(6, kFrames + 1));
    }
}

// The bus carries the very DV stream that the file sink gets, frame for frame and byte for byte:
// the same pictures encoded, the same sound packed, in PAL and NTSC; and a clip's own DV frames
// (every other frame here, the sink's own) go out as they are with the sound packed anew. The
// output makes its frames itself: no pipe to a reader of its own.
TEST_F(FirewireOutputTest, TheBusCarriesTheFileSinksDvStreamAndTheOutputOpensNoPipe)
{
    constexpr int kFrames = 12;
    for (const FrameRate rate : {FrameRate::pal(), FrameRate::ntsc()}) {
        const bool pal = rate == FrameRate::pal();
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const int frameBytes = pal ? 144000 : 120000;
        media::OutputFormat format;
        format.rate = rate;
        format.height = pal ? 576 : 480;
        QString error;

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sink.dv"));
        {
            media::DvStreamOutput sink(path);
            ASSERT_TRUE(sink.open(format, &error)) << error.toStdString();
            for (int n = 0; n < kFrames; ++n) {
                ASSERT_TRUE(sink.send(patternFrame(n, rate, true)));
            }
            sink.close();
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        ASSERT_EQ(written.size(), qsizetype(kFrames) * frameBytes);
        std::vector<qint16> sound;
        ASSERT_TRUE(SampleCounter::decodeStrictly(path, &sound)) << "the sink's stream is sound DV";

        auto bus = std::make_unique<BusStandIn>();
        BusStandIn *standIn = bus.get();
        media::FirewireOutput out(0, std::move(bus));
        const int pipesBefore = pipesOpen();
        ASSERT_TRUE(out.open(format, &error)) << error.toStdString();
        EXPECT_EQ(pipesOpen(), pipesBefore);
        for (int n = 0; n < kFrames; ++n) {
            media::MediaFrame frame = patternFrame(n, rate, true);
            if (n % 2 == 0) {
                frame.dv = dvPacket(written.mid(qsizetype(n) * frameBytes, frameBytes));
            }
            ASSERT_TRUE(out.send(frame));
        }
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return standIn->sent().size() >= size_t(kFrames); }, 10000));
        EXPECT_TRUE(out.close());
        const auto sent = standIn->sent();
        ASSERT_GE(sent.size(), size_t(kFrames));
        for (int n = 0; n < kFrames; ++n) {
            SCOPED_TRACE(n);
            EXPECT_TRUE(sent[size_t(n)].frame
                        == written.mid(qsizetype(n) * frameBytes, frameBytes));
        }
    }
}

} // namespace
