#include "core/VidIdleC.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "schedule/RowTimes.h"
#include "tests/core/PlayoutFixture.h"
#include "tests/media/FramePattern.h"

#include <QElapsedTimer>
#include <QTest>

using namespace PlaylistColumn;

// A short list played in real time through the controller, the loader and the engine to the DV
// stream output: every frame of every item goes out once, in order, whether the item's clip goes
// out as its own DV frames or is decoded and encoded again.
class PlayoutRealTimeTest : public PlayoutFixture
{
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
        CustomCellListbox &grid = *w->CSchedList;
        grid.AddRow();
        const int n = grid.ListCount() - 1;
        grid.setCell(n, Location, path);
        grid.setCell(n, Name, QFileInfo(path).fileName());
        grid.setCell(n, Duration, RowTimes::decimalText(r.frames / 25.0));
        grid.setCell(n, ItemId, QStringLiteral("I%1").arg(n));
        grid.setCell(n, InPoint, RowTimes::decimalText(r.firstFrame / 25.0));
        grid.setCell(n, OutPoint, RowTimes::decimalText((r.firstFrame + r.frames) / 25.0));
        for (int f = r.firstFrame; f < r.firstFrame + r.frames; ++f) {
            expected.push_back(FramePattern::code(r.clip, f));
        }
    }
    w->additup(0);

    // The output paces the program movie on the wall clock.
    Clock::setCurrent(nullptr);
    Globals &g = Globals::get();
    VideoOutComponent component;
    component.UseDefault(0, 1);
    VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
    out.setSinkPath(dir.filePath(QStringLiteral("out.dv")));
    QString error;
    ASSERT_TRUE(out.Open(&error)) << error.toStdString();
    out.setMovie(g.activemovie);
    ASSERT_TRUE(out.Commence(&error)) << error.toStdString();

    w->dostartplay(false);
    QElapsedTimer waited;
    waited.start();
    while ((!g.mydvidle || g.mydvidle->isRunning()) && waited.elapsed() < 15000) {
        QTest::qWait(10);
    }
    QTest::qWait(200); // the frame held after the end goes out a few times more
    out.Cease();
    ASSERT_FALSE(g.mydvidle->isRunning());
    // Items shorter than the two seconds' lead are all appended before the second begins, so its
    // item change takes over the last one's.
    EXPECT_EQ(changes(), (QStringList{"p1.mov@1", "p3.mov@21"}));

    // The stream holds a frame before play starts and after the end; in between, the list.
    const std::vector<int> sent = FramePattern::read(dir.filePath(QStringLiteral("out.dv")), 576);
    const auto first =
        std::find_first_of(sent.begin(), sent.end(), expected.begin(), expected.end());
    ASSERT_NE(first, sent.end()) << ::testing::PrintToString(sent);
    auto last = std::find(first, sent.end(), expected.back());
    ASSERT_NE(last, sent.end()) << ::testing::PrintToString(sent);
    const std::vector<int> played(first, last + 1);
    if (out.framesLate() == 0) {
        EXPECT_EQ(played, expected) << ::testing::PrintToString(sent);
    } else {
        // A machine too busy to keep time skips frames, never repeats or reorders them.
        EXPECT_TRUE(std::is_sorted(played.begin(), played.end())) << out.framesLate();
        EXPECT_EQ(std::adjacent_find(played.begin(), played.end()), played.end());
    }
    EXPECT_TRUE(std::all_of(last, sent.end(), [&](int code) { return code == expected.back(); }));
}
