#include "platform/media/OutputThread.h"

#include "platform/Clock.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/OutputPriority.h"
#include "platform/media/ProgramTimeline.h"
#include "tests/media/DvFixture.h"
#include "tests/media/LateFrames.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Witness.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

// A device that holds allowanceNs of frames ahead, and whose send of the frame at stallAt keeps the
// output thread stallMs (a thread preempted, a page brought in): the frames after it come late.
class StallingDevice final : public media::OutputDevice
{
public:
    StallingDevice(qint64 allowanceNs, qint64 stallAt, int stallMs)
        : m_allowanceNs(allowanceNs)
        , m_stallAt(stallAt)
        , m_stallMs(stallMs)
    {}

    QString name() const override { return QStringLiteral("Stalling"); }

    bool open(const media::OutputFormat &, QString *) override { return true; }

    bool wantsFrames() const override { return true; }

    bool send(const media::MediaFrame &frame) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_positions.push_back(frame.position);
        }
        if (frame.position == m_stallAt && !m_stalled) {
            m_stalled = true;
            QThread::msleep(m_stallMs); // the deliberate stall of the clock thread
        }
        return true;
    }

    bool close() override { return true; }

    qint64 lateAllowanceNs() const override { return m_allowanceNs; }

    QString lastError() const override { return {}; }

    std::vector<qint64> positions() const
    {
        std::lock_guard lock(m_mutex);
        return m_positions;
    }

    size_t framesSent() const { return positions().size(); }

private:
    qint64 m_allowanceNs;
    qint64 m_stallAt;
    int m_stallMs;
    bool m_stalled = false;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_positions;
};

// A device that notes each frame it is sent, and that holds the render thread once, for holdMs,
// when asked to (hold()): its takesDv() is asked by the render thread as it makes each frame, and
// only there. So the render thread comes late while the clock thread keeps its beats.
class LateRenderDevice final : public media::OutputDevice
{
public:
    struct Sent
    {
        qint64 position = 0;
        bool sounding = false;
        qint64 atNs = 0; // steady clock
    };

    explicit LateRenderDevice(int holdMs)
        : m_holdMs(holdMs)
    {}

    QString name() const override { return QStringLiteral("LateRender"); }

    bool open(const media::OutputFormat &, QString *) override { return true; }

    bool wantsFrames() const override { return true; }

    bool takesDv() const override
    {
        if (m_hold.exchange(false)) {
            QThread::msleep(m_holdMs); // the deliberate stall of the render thread
        }
        return false;
    }

    bool send(const media::MediaFrame &frame) override
    {
        std::lock_guard lock(m_mutex);
        m_sent.push_back({frame.position, frame.sounding, media::steadyNowNs()});
        return true;
    }

    bool close() override { return true; }

    QString lastError() const override { return {}; }

    void hold() { m_hold = true; }

    std::vector<Sent> sent() const
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

    size_t framesSent() const { return sent().size(); }

private:
    int m_holdMs;
    mutable std::atomic<bool> m_hold{false};
    mutable std::mutex m_mutex;
    std::vector<Sent> m_sent;
};

// Serves events until the device (a StallingDevice or a LateRenderDevice) has been sent frames
// frames.
template <typename Device> void waitUntilSent(const Device &device, size_t frames)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return device.framesSent() >= frames; }, 10000));
}

// The frames skipped between those that went out from the play's first frame on (frame 0 is held
// before it); a frame out of order, or too few frames, fails the test.
qint64 skippedFrames(const StallingDevice &device)
{
    std::vector<qint64> played = device.positions();
    played.erase(played.begin(), std::find(played.begin(), played.end(), 1));
    EXPECT_GE(played.size(), 25u);
    qint64 skipped = 0;
    for (size_t i = 1; i < played.size(); ++i) {
        EXPECT_GT(played[i], played[i - 1]) << "frames out of order at " << i;
        skipped += played[i] - played[i - 1] - 1;
    }
    return skipped;
}

// The clock thread held four frame periods in a send: a device that holds enough ahead still gets
// every frame in order (its sound stream plays on through the hold, and the samples follow without
// a gap); one that holds nothing has the frames whose time passed skipped, and keeps time, with
// nothing sent again for the beats lost and the loss put on the clock thread, which made it.
// The output threads pace on the wall clock: these tests run on the system clock.
class OutputThreadTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        Clock::setCurrent(nullptr);
        Witness::watch();
    }

    // A program of one DV clip, frames long, in the standard asked for, made in dir.
    static std::shared_ptr<EditableMovie> programOf(const QTemporaryDir &dir, bool pal, int frames)
    {
        auto clip =
            Movie::open(DvFixture::make(dir.path(), QStringLiteral("clip.dv"), pal, frames));
        auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")),
                                           pal ? FrameRate::pal() : FrameRate::ntsc());
        if (!clip || !movie || !movie->AppendMovieSegment(*clip, 0, clip->DurationMBS())) {
            return nullptr;
        }
        return movie;
    }
};

TEST_F(OutputThreadTest, FramesLateByLessThanTheDeviceHoldsStillGoOutAndTheRestAreSkipped)
{
    QTemporaryDir dir;

    struct Case
    {
        const char *name;
        qint64 allowanceNs;
        bool everyFrame;
    };

    const Case cases[] = {{"holds a second", 1000000000, true}, {"holds nothing", 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto movie = programOf(dir, true, 50);
        ASSERT_TRUE(movie);
        StallingDevice device(c.allowanceNs, 10, 160);
        media::OutputThread thread(movie->timeline(), &device, media::OutputFormat{});
        LateFrames lateFrames;
        thread.start();
        movie->PlayMBS();
        waitUntilSent(device, 36); // 35 frames: well past the stall, short of the end
        thread.stop();

        const qint64 skipped = skippedFrames(device);
        const media::OutputThread::Lateness late = thread.takeLateness();
        if (c.everyFrame) {
            if (lateFrames.reportMisses() == 0) {
                EXPECT_EQ(skipped, 0);
                EXPECT_EQ(late.clockNs, 0);
            }
        } else {
            EXPECT_GE(skipped, 2); // 160 ms: three beats pass, two at least beyond a period
            EXPECT_EQ(thread.framesLate(), skipped);
            EXPECT_GE(late.clockNs, 80000000) << "the clock thread lost the frames";
            // The render thread made every frame in time: else a miss. The clock thread says
            // where it slept and woke, for the witness to weigh its late wakes by.
            const std::vector<LateFrames::Late> caught = lateFrames.late();
            EXPECT_TRUE(std::any_of(caught.begin(), caught.end(), [](const auto &l) {
                return l.how == QStringLiteral("sent-late") && l.core >= 0 && l.sleptOn >= 0;
            })) << "no frame sent late was caught with its cores";
            for (const LateFrames::Late &l : caught) {
                if (l.how != QStringLiteral("sent-late")) {
                    Witness::miss(QStringLiteral("%1 frames skipped (%2)").arg(l.frames).arg(l.how),
                                  l.dueNs - 40000000,
                                  l.atNs);
                }
            }
        }
    }
}

// The output's threads on one CPU with a thread of the render thread's priority that keeps it busy
// a third of a second (a clip decoded on a thread the render thread made, another program's output
// at the same priority): the clock thread still hands each frame over at its time, since a thread
// of the same priority would keep the CPU for a whole time slice of 100 ms.
TEST_F(OutputThreadTest, AThreadOfTheOutputsPriorityKeepingTheCpuBusyDoesNotMakeAFrameLate)
{
    QTemporaryDir dir;
    auto movie = programOf(dir, true, 50);
    ASSERT_TRUE(movie);

    // Threads made from here (the output's, the busy one) run on this CPU only.
    cpu_set_t before;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    const auto restore =
        qScopeGuard([&] { pthread_setaffinity_np(pthread_self(), sizeof before, &before); });

    StallingDevice device(0, -1, 0);
    media::OutputThread thread(movie->timeline(), &device, media::OutputFormat{});
    LateFrames lateFrames;
    thread.start();
    movie->PlayMBS();
    waitUntilSent(device, 15); // the lead made, and a few frames out

    std::atomic<int> refused{0};
    std::thread busy([&] {
        refused = media::useOutputPriority("busy"); // the render thread's own level
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(330);
        while (refused == 0 && std::chrono::steady_clock::now() < until) {
        }
    });
    busy.join();
    waitUntilSent(device, device.positions().size() + 8);
    thread.stop();
    if (refused != 0) {
        GTEST_SKIP() << "this process may not use real-time priorities";
    }

    // Every frame in time, from the clock and the render thread: else a miss.
    const qint64 skipped = skippedFrames(device);
    if (lateFrames.reportMisses() == 0) {
        EXPECT_EQ(skipped, 0);
        const media::OutputThread::Lateness late = thread.takeLateness();
        EXPECT_EQ(late.clockNs, 0) << "the clock thread woke late";
        EXPECT_EQ(late.renderNs, 0) << "the render thread made every frame in time";
    }
}

// The render thread held past its lead in the middle of a play (a slow disk, a picture slow to
// decode): the clock thread sends the frame on air again, silent, at each beat that has no frame,
// and each time is counted as a frame repeated, as each frame whose time passed is counted as
// skipped; after it the play goes on with the frame due at its beat, in time, as if nothing had
// happened. PAL and NTSC.
TEST_F(OutputThreadTest, ARepeatOfTheFrameOnAirWhenNoneWasMadeInTimeIsCountedAndThePlayKeepsTime)
{
    QTemporaryDir dir;
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        auto movie = programOf(dir, pal, 150);
        ASSERT_TRUE(movie);
        LateRenderDevice device(800); // past the lead of 500 ms, by some eight PAL frames
        media::OutputFormat format;
        format.rate = rate;
        format.height = pal ? 576 : 480;
        media::OutputThread thread(movie->timeline(), &device, format);
        thread.start();
        movie->PlayMBS();
        waitUntilSent(device, device.framesSent() + size_t(rate.framesInMsecs(1000)));
        device.hold();
        waitUntilSent(device, device.framesSent() + size_t(rate.framesInMsecs(2500)));
        thread.stop();

        // The play's frames from its first on: each new frame, each sent again.
        std::vector<LateRenderDevice::Sent> sent = device.sent();
        sent.erase(sent.begin(), std::find_if(sent.begin(), sent.end(), [](const auto &f) {
                       return f.sounding;
                   }));
        ASSERT_GE(sent.size(), size_t(rate.framesInMsecs(3000)));
        qint64 repeated = 0;
        qint64 skipped = 0;
        qint64 firstRepeatNs = 0;
        qint64 onAir = sent[0].position;
        const qint64 periodNs = rate.nsecsOfFrame(1);
        for (size_t i = 1; i < sent.size(); ++i) {
            const LateRenderDevice::Sent &f = sent[i];
            if (!f.sounding) {
                EXPECT_EQ(f.position, onAir) << "not the frame on air, at " << i;
                firstRepeatNs = firstRepeatNs ? firstRepeatNs : f.atNs;
                ++repeated;
                continue;
            }
            EXPECT_GT(f.position, onAir) << "a frame out of order at " << i;
            skipped += f.position - onAir - 1;
            onAir = f.position;
            // In time: frame n of the play goes out n beats after its first, give or take one. A
            // frame sent late was held after its beat; one sent early says the first was held.
            const qint64 due = sent[0].position + (f.atNs - sent[0].atNs + periodNs / 2) / periodNs;
            if (std::abs(f.position - due) > 1) {
                const qint64 beatNs = sent[0].atNs + (f.position - sent[0].position) * periodNs;
                Witness::miss(QStringLiteral("frame %1 sent %2 frames from its beat")
                                  .arg(f.position)
                                  .arg(due - f.position),
                              (f.position < due ? beatNs : sent[0].atNs) - periodNs,
                              f.position < due ? f.atNs : sent[0].atNs);
            }
        }
        EXPECT_GE(repeated, 1) << "the render thread was not late";
        EXPECT_EQ(thread.framesRepeated(), repeated)
            << "the render thread was held from steady " << firstRepeatNs << " ns";
        EXPECT_EQ(thread.framesLate(), skipped);
        EXPECT_GT(thread.takeLateness().renderNs, 0) << "the render thread lost them";
    }
}

// The render thread held past its lead while the output stands stopped (the next item's first
// frame slow to open, shown as the still), or over the output's first frame: the frame on air holds
// each beat, or the output starts with the still when it is made, and the still made late is no
// frame skipped or repeated, since nothing of the program was lost.
TEST_F(OutputThreadTest, AStillMadeLateIsNoFrameSkipped)
{
    for (const bool first : {false, true}) {
        SCOPED_TRACE(first ? "the output's first frame" : "stopped");
        QTemporaryDir dir;
        auto movie = programOf(dir, true, 50);
        ASSERT_TRUE(movie);
        LateRenderDevice device(800); // past the lead of 500 ms, by some eight frames
        media::OutputThread thread(movie->timeline(), &device, media::OutputFormat{});
        LateFrames late;
        if (first) {
            device.hold();
        }
        thread.start();
        waitUntilSent(device, 25);
        if (!first) {
            device.hold();
        }
        waitUntilSent(device, device.framesSent() + 50);
        thread.stop();

        const std::vector<LateRenderDevice::Sent> sent = device.sent();
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_FALSE(sent[i].sounding) << "at " << i;
            EXPECT_EQ(sent[i].position, 0) << "at " << i;
        }
        if (!first) {
            EXPECT_GT(thread.takeLateness().renderNs, 0) << "the render thread was not late";
        }
        EXPECT_EQ(thread.framesRepeated(), 0);
        // Each frame counted skipped is a miss, which only a stall of the machine the witness saw
        // excuses (the clock thread woke past a beat, and the beat was lost).
        (void)late.reportSkipped();
    }
}

} // namespace
