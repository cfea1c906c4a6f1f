#include "console/CGridSort.h"
#include "core/PlayoutMedia.h"
#include "core/VidIdleC.h"
#include "library/clipselect.h"
#include "platform/media/ProgramTimeline.h"
#include "platform/media/VideoOut.h"
#include "tests/core/RealTimePlayout.h"
#include "tests/media/FramePattern.h"
#include "tests/media/LateFrames.h"
#include "tests/support/LoopGaps.h"
#include "tests/support/SoundServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

// The longest a pass of the main thread may hold the event loop while the operator opens a
// preview on air, in ms of wall time: a wait on the sound server shows in no CPU time.
constexpr double kLongestPassMs = 50;

// A preview opened in the clip browser while a list plays on air, its sound on a sound server of
// the test's own: the server takes seconds to start the preview's stream, and the main thread,
// which runs the engine's passes, waits on none of it.
class PreviewOnAirTest : public RealTimePlayout
{
};

// The first preview, clicked and played about two seconds before the item on air ends (as the
// next one loads), holds no pass of the main thread, sounds, and the next item airs at its frame,
// straight after the last frame of the one before.
TEST_F(PreviewOnAirTest, TheFirstPreviewHoldsNoPassAndTheNextItemAirsAtItsFrame)
{
    SoundServer server;
    QString why;
    if (!server.startForPreviews(&why)) {
        GTEST_SKIP() << why.toStdString();
    }
    QTemporaryDir dir;
    const QString promos = home() + QStringLiteral("/Clips/Promos");
    ASSERT_TRUE(QDir().mkpath(promos));
    ASSERT_TRUE(
        FramePattern::writeClipWithTone(promos + QStringLiteral("/promo.mov"), 3, 100, true));
    const int frames[] = {125, 25};
    for (int clip : {1, 2}) {
        const QString path = dir.filePath(QStringLiteral("p%1.mov").arg(clip));
        ASSERT_TRUE(FramePattern::writeClip(path, clip, frames[clip - 1], true));
        addRow(path, 0, frames[clip - 1]);
    }
    w->additup(0);
    Globals &g = Globals::get();
    g.mybasepath = home() + QStringLiteral("/Clips");
    g.valformat = false;
    // The browser is open before the list airs: what is timed is the preview alone.
    w->show();
    QTest::mouseClick(w->cschedadd, Qt::LeftButton);
    clipselect &browser = clipselect::get();
    ASSERT_EQ(browser.filelist->Rows(), 1);

    LateFrames late;
    const QString sink = dir.filePath(QStringLiteral("out.dv"));
    const std::unique_ptr<VideoOut> out = startOutput(sink);
    ASSERT_TRUE(out);
    w->dostartplay(false);
    waitUntil([&] { return PlayoutMedia::position() >= frames[0] - 55; });
    LoopGaps gaps;
    ASSERT_TRUE(gaps.ready());
    gaps.start();
    QElapsedTimer sinceClick;
    sinceClick.start();
    const QRect row = browser.filelist->visualRect(browser.filelist->model()->index(0, 0));
    QTest::mouseClick(browser.filelist->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseClick(browser.Canvas1, Qt::LeftButton, {}, QPoint(8, 8)); // play
    // Heard once the device has opened, from its first frame on.
    waitUntil([&] { return browser.preview.levels().left > 0.05; }, 10000);
    EXPECT_GT(browser.preview.levels().left, 0.05) << "the preview never sounded";
    const qint64 heardMs = sinceClick.elapsed();
    waitUntil([&] { return g.mydvidle && !g.mydvidle->isRunning(); });
    gaps.stop();
    waitForFramesSent(*out, 5);
    out->Cease();
    ASSERT_FALSE(g.mydvidle->isRunning());

    std::printf("the longest pass %.1f ms wall, %.1f ms CPU; the preview heard %lld ms after its "
                "click\n",
                gaps.longestWallMs(),
                gaps.longestCpuMs(),
                static_cast<long long>(heardMs));
    if (gaps.longestWallMs() > kLongestPassMs) {
        Witness::miss(QStringLiteral("a pass of the main thread held the event loop %1 ms")
                          .arg(gaps.longestWallMs(), 0, 'f', 0),
                      gaps.longestWallFromNs(),
                      gaps.longestWallToNs());
    }
    expectChangesAt({QStringLiteral("p1.mov@1"), QStringLiteral("p2.mov@%1").arg(frames[0] + 1)});
    if (late.reportMisses() > 0) {
        return; // the output itself late: frames skipped or sent again, each told as a miss
    }
    std::vector<int> expected;
    for (int clip : {1, 2}) {
        for (int f = 0; f < frames[clip - 1]; ++f) {
            expected.push_back(FramePattern::code(clip, f));
        }
    }
    std::vector<int> sent = playedFrom(sink, 1);
    const auto last = std::find(sent.begin(), sent.end(), expected.back());
    ASSERT_TRUE(last != sent.end()) << "went out: " << FramePattern::describe(sent);
    sent.erase(last + 1, sent.end());
    EXPECT_EQ(sent, expected) << "went out: " << FramePattern::describe(sent);
}

} // namespace
