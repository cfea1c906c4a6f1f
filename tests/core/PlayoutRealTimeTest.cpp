#include "core/VidIdleC.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "schedule/RowTimes.h"
#include "tests/core/PlayoutFixture.h"
#include "tests/media/FramePattern.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

using namespace PlaylistColumn;

// A short list played in real time through the controller, the loader and the engine to the DV
// stream output: every frame of every item goes out once, in order, whether the item's clip goes
// out as its own DV frames or is decoded and encoded again.
class PlayoutRealTimeTest : public PlayoutFixture
{
protected:
    // A row playing frames firstFrame.. of the clip at path.
    void addRow(const QString &path, int firstFrame, int frames)
    {
        CustomCellListbox &grid = *w->CSchedList;
        grid.AddRow();
        const int n = grid.ListCount() - 1;
        grid.setCell(n, Location, path);
        grid.setCell(n, Name, QFileInfo(path).fileName());
        grid.setCell(n, Duration, RowTimes::decimalText(frames / 25.0));
        grid.setCell(n, ItemId, QStringLiteral("P%1").arg(n)); // apart from the fixture's own ids
        grid.setCell(n, InPoint, RowTimes::decimalText(firstFrame / 25.0));
        grid.setCell(n, OutPoint, RowTimes::decimalText((firstFrame + frames) / 25.0));
    }

    // The DV stream output, writing to sink, pacing the program movie on the wall clock.
    std::unique_ptr<VideoOut> startOutput(const QString &sink)
    {
        Clock::setCurrent(nullptr);
        VideoOutComponent component;
        component.UseDefault(0, 1);
        auto out = std::make_unique<VideoOut>(component, QStringLiteral("TAVRO DV VideoOut"));
        out->setSinkPath(sink);
        QString error;
        if (!out->Open(&error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        out->setMovie(Globals::get().activemovie);
        if (!out->Commence(&error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        return out;
    }
};

TEST_F(PlayoutRealTimeTest, AShortListGoesOutFrameForFrame)
{
    QTemporaryDir dir;

    struct Row
    {
        int clip;
        int firstFrame;
        int frames;
    };

    const Row rows[] = {{1, 0, 20}, {2, 5, 10}, {3, 0, 15}};
    std::vector<int> expected;
    for (const Row &r : rows) {
        const QString path = dir.filePath(QStringLiteral("p%1.mov").arg(r.clip));
        // The second as Motion JPEG: not DV, so it is decoded and encoded again.
        ASSERT_TRUE(r.clip == 2 ? FramePattern::writeClipAs(
                        path, r.clip, 20, true, {"-c:v", "mjpeg", "-q:v", "2"})
                                : FramePattern::writeClip(path, r.clip, 20, true));
        addRow(path, r.firstFrame, r.frames);
        for (int f = r.firstFrame; f < r.firstFrame + r.frames; ++f) {
            expected.push_back(FramePattern::code(r.clip, f));
        }
    }
    w->additup(0);

    const std::unique_ptr<VideoOut> out = startOutput(dir.filePath(QStringLiteral("out.dv")));
    ASSERT_TRUE(out);
    Globals &g = Globals::get();

    w->dostartplay(false);
    QElapsedTimer waited;
    waited.start();
    while ((!g.mydvidle || g.mydvidle->isRunning()) && waited.elapsed() < 15000) {
        QTest::qWait(10);
    }
    QTest::qWait(200); // the frame held after the end goes out a few times more
    out->Cease();
    ASSERT_FALSE(g.mydvidle->isRunning());
    // Items shorter than the two seconds' lead are all appended before the second begins; each
    // still goes on air in its turn.
    EXPECT_EQ(changes(), (QStringList{"p1.mov@1", "p2.mov@21", "p3.mov@31"}));

    // The stream holds a frame before play starts and after the end; in between, the list.
    const std::vector<int> sent = FramePattern::read(dir.filePath(QStringLiteral("out.dv")), 576);
    const auto first =
        std::find_first_of(sent.begin(), sent.end(), expected.begin(), expected.end());
    ASSERT_NE(first, sent.end()) << ::testing::PrintToString(sent);
    auto last = std::find(first, sent.end(), expected.back());
    ASSERT_NE(last, sent.end()) << ::testing::PrintToString(sent);
    const std::vector<int> played(first, last + 1);
    if (out->framesLate() == 0) {
        EXPECT_EQ(played, expected) << ::testing::PrintToString(sent);
    } else {
        // A machine too busy to keep time skips frames, never repeats or reorders them.
        EXPECT_TRUE(std::is_sorted(played.begin(), played.end())) << out->framesLate();
        EXPECT_EQ(std::adjacent_find(played.begin(), played.end()), played.end());
    }
    EXPECT_TRUE(std::all_of(last, sent.end(), [&](int code) { return code == expected.back(); }));
}

// A list whose first row is missing, looped, with the event loop blocked for three seconds on its
// second pass: the output holds a frame only while nothing is appended, and plays on at the next
// good row's first frame each time.
TEST_F(PlayoutRealTimeTest, AfterRunningDryTheOutputPlaysOnAtTheNextGoodRow)
{
    QTemporaryDir dir;
    constexpr int kFrames = 30;
    addMissing();
    for (int clip : {1, 2}) {
        const QString path = dir.filePath(QStringLiteral("p%1.mov").arg(clip));
        ASSERT_TRUE(FramePattern::writeClip(path, clip, kFrames, true));
        addRow(path, 0, kFrames);
    }
    w->additup(0);
    w->Loop_bt->setChecked(true);

    const std::unique_ptr<VideoOut> out = startOutput(dir.filePath(QStringLiteral("out.dv")));
    ASSERT_TRUE(out);

    w->dostartplay(false);
    // The second pass's p1 is on air and p2 appended behind it; the loop's next p1 is not.
    QTest::qWait(2800);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    QTest::qWait(2500);
    out->Cease(); // the stream ends while the list plays
    w->dostop();

    // The stream, each held frame once, from the first frame of p1: the list over and over.
    const std::vector<int> sent = FramePattern::read(dir.filePath(QStringLiteral("out.dv")), 576);
    const auto first = std::find_if(
        sent.begin(), sent.end(), [](int code) { return code / 2048 == 1 && code % 2048 < 5; });
    ASSERT_NE(first, sent.end()) << ::testing::PrintToString(sent);
    std::vector<int> played;
    std::unique_copy(first, sent.end(), std::back_inserter(played));
    if (out->framesLate() == 0) {
        std::vector<int> expected;
        while (expected.size() < played.size()) {
            for (int clip : {1, 2}) {
                for (int f = 0; f < kFrames; ++f) {
                    expected.push_back(FramePattern::code(clip, f));
                }
            }
        }
        expected.resize(played.size());
        EXPECT_EQ(played, expected);
    }
    // Late or not: p1, p2, p1, p2, p1, each going forward only.
    std::vector<int> clips;
    for (size_t i = 0; i < played.size(); ++i) {
        const int clip = played[i] / 2048;
        if (clips.empty() || clips.back() != clip) {
            clips.push_back(clip);
        } else {
            EXPECT_GT(played[i], played[i - 1]) << i;
        }
    }
    ASSERT_GE(clips.size(), 5u) << ::testing::PrintToString(sent);
    EXPECT_EQ(std::vector<int>(clips.begin(), clips.begin() + 5),
              (std::vector<int>{1, 2, 1, 2, 1}));
    // The held frame while nothing was in: p2's last, for about a second, and said so (the start,
    // with its first row missing, may have held the bars a frame too).
    const auto held = std::search_n(first, sent.end(), 10, FramePattern::code(2, kFrames - 1));
    EXPECT_NE(held, sent.end());
    EXPECT_GE(reportedErrors().filter("ran dry").size(), 1);
}
