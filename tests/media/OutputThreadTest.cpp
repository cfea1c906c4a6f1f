#include "platform/media/OutputThread.h"

#include "platform/Clock.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/ProgramTimeline.h"
#include "tests/media/DvFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <mutex>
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
            QThread::msleep(m_stallMs);
        }
        return true;
    }

    void close() override {}

    qint64 lateAllowanceNs() const override { return m_allowanceNs; }

    QString lastError() const override { return {}; }

    std::vector<qint64> positions() const
    {
        std::lock_guard lock(m_mutex);
        return m_positions;
    }

private:
    qint64 m_allowanceNs;
    qint64 m_stallAt;
    int m_stallMs;
    bool m_stalled = false;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_positions;
};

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
    }
};

TEST_F(OutputThreadTest, FramesLateByLessThanTheDeviceHoldsStillGoOutAndTheRestAreSkipped)
{
    QTemporaryDir dir;
    auto clip = Movie::open(DvFixture::make(dir.path(), QStringLiteral("clip.dv"), true, 50));
    ASSERT_TRUE(clip);

    struct Case
    {
        const char *name;
        qint64 allowanceNs;
        bool everyFrame;
    };

    const Case cases[] = {{"holds a second", 1000000000, true}, {"holds nothing", 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto movie =
            EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), FrameRate::pal());
        ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
        StallingDevice device(c.allowanceNs, 10, 160);
        media::OutputThread thread(movie->timeline(), &device, media::OutputFormat{});
        thread.start();
        movie->PlayMBS();
        QThread::msleep(1400); // 35 frames: well past the stall, short of the end
        thread.stop();

        std::vector<qint64> played = device.positions();
        // From the first frame after the one held before play.
        played.erase(played.begin(), std::find(played.begin(), played.end(), 1));
        ASSERT_GE(played.size(), 25u);
        qint64 skipped = 0;
        for (size_t i = 1; i < played.size(); ++i) {
            ASSERT_GT(played[i], played[i - 1]) << "frames out of order at " << i;
            skipped += played[i] - played[i - 1] - 1;
        }
        const media::OutputThread::Lateness late = thread.takeLateness();
        if (c.everyFrame) {
            EXPECT_EQ(skipped, 0);
            EXPECT_EQ(thread.framesLate(), 0);
            EXPECT_EQ(late.clockNs, 0);
        } else {
            EXPECT_GE(skipped, 2); // 160 ms: three beats pass, two at least beyond a period
            EXPECT_EQ(thread.framesLate(), skipped);
            EXPECT_GE(late.clockNs, 80000000) << "the clock thread lost the frames";
        }
        EXPECT_EQ(late.renderNs, 0) << "the render thread made every frame in time";
    }
}

} // namespace
