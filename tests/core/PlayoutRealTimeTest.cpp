#include "core/PlayoutMedia.h"
#include "core/VidIdleC.h"
#include "core/mylogthread.h"
#include "platform/media/ProgramTimeline.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "schedule/RowTimes.h"
#include "tests/core/RealTimePlayout.h"
#include "tests/core/StudioAutomation.h"
#include "tests/media/FramePattern.h"
#include "tests/support/RelayHub.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

using namespace PlaylistColumn;

// A short list played in real time through the controller, the loader and the engine to the DV
// stream output: every frame of every item goes out once, in order, whether the item's clip goes
// out as its own DV frames or is decoded and encoded again.
class PlayoutRealTimeTest : public RealTimePlayout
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
        addRow(path, r.firstFrame, r.frames);
        for (int f = r.firstFrame; f < r.firstFrame + r.frames; ++f) {
            expected.push_back(FramePattern::code(r.clip, f));
        }
    }
    w->additup(0);

    bool whole = true;
    ASSERT_NO_FATAL_FAILURE(playListOnAir(dir.filePath(QStringLiteral("out.dv")), &whole));
    // Items shorter than the two seconds' lead are all appended before the second begins; each
    // still goes on air in its turn (its frames are checked in the stream below; the position
    // read as the notice goes out may be a frame or two on, as elsewhere).
    expectChangesAt({"p1.mov@1", "p2.mov@21", "p3.mov@31"});

    // The stream holds a frame before play starts (the list's first, cued, among them) and after
    // the end; in between, the list.
    const std::vector<int> sent = playedFrom(dir.filePath(QStringLiteral("out.dv")), 1);
    const auto first = sent.begin();
    ASSERT_TRUE(first != sent.end()) << "no picture of the list went out";
    if (!whole) {
        // Late, frames are skipped or the one on air sent again, never put out of order.
        const std::vector<int> played(first, sent.end());
        EXPECT_TRUE(std::is_sorted(played.begin(), played.end()))
            << "pictures out of order; went out: " << FramePattern::describe(played);
        return;
    }
    auto last = std::find(first, sent.end(), expected.back());
    ASSERT_TRUE(last != sent.end())
        << "the list's last picture, " << FramePattern::name(expected.back())
        << ", never went out; what went out: " << FramePattern::describe(sent);
    const std::vector<int> played(first, last + 1);
    EXPECT_EQ(played, expected) << "went out: " << FramePattern::describe(played)
                                << "\nexpected: " << FramePattern::describe(expected);
    EXPECT_TRUE(std::all_of(last, sent.end(), [&](int code) { return code == expected.back(); }))
        << "after the list's end, " << FramePattern::name(expected.back())
        << " should have been held; went out: " << FramePattern::describe(sent);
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

    LateFrames late;
    const std::unique_ptr<VideoOut> out = startOutput(dir.filePath(QStringLiteral("out.dv")));
    ASSERT_TRUE(out);

    w->dostartplay(false);
    // The second pass's p1 on air from frame 61, a few frames in, and p2 appended behind it; the
    // loop's next p1 is not (it is appended once fewer than two seconds are left, at frame 71).
    waitUntil([] { return PlayoutMedia::position() >= 64; });
    // A deliberate stall: the event loop blocked, so nothing more is appended; the output plays
    // p2 to its end and holds its last frame for the rest of the three seconds.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // Playing on: the third pass's p1 on air, and some of its frames out.
    waitUntil([this] { return changes().size() >= 5; });
    waitForFramesSent(*out, 10);
    out->Cease(); // the stream ends while the list plays
    w->dostop();

    // The stream, each held frame once, from the first frame of p1: the list over and over.
    const std::vector<int> sent = FramePattern::read(dir.filePath(QStringLiteral("out.dv")), 576);
    const auto first = std::find_if(
        sent.begin(), sent.end(), [](int code) { return code / 2048 == 1 && code % 2048 < 5; });
    ASSERT_TRUE(first != sent.end())
        << "none of clip 1's first five frames went out; what went out: "
        << FramePattern::describe(sent);
    std::vector<int> played;
    std::unique_copy(first, sent.end(), std::back_inserter(played));
    if (late.reportSkipped() == 0) {
        std::vector<int> expected;
        while (expected.size() < played.size()) {
            for (int clip : {1, 2}) {
                for (int f = 0; f < kFrames; ++f) {
                    expected.push_back(FramePattern::code(clip, f));
                }
            }
        }
        expected.resize(played.size());
        EXPECT_EQ(played, expected) << "went out: " << FramePattern::describe(played)
                                    << "\nexpected: " << FramePattern::describe(expected);
    }
    // Late or not: p1, p2, p1, p2, p1, each going forward only.
    std::vector<int> clips;
    for (size_t i = 0; i < played.size(); ++i) {
        const int clip = played[i] / 2048;
        if (clips.empty() || clips.back() != clip) {
            clips.push_back(clip);
        } else {
            EXPECT_GT(played[i], played[i - 1])
                << FramePattern::name(played[i]) << " went out after "
                << FramePattern::name(played[i - 1]) << " (picture " << i << ")";
        }
    }
    ASSERT_GE(clips.size(), 5u) << "went out: " << FramePattern::describe(sent);
    EXPECT_EQ(std::vector<int>(clips.begin(), clips.begin() + 5),
              (std::vector<int>{1, 2, 1, 2, 1}));
    // The held frame while nothing was in: p2's last, for about a second, and said so (the start,
    // with its first row missing, may have held the bars a frame too).
    const auto held = std::search_n(first, sent.end(), 10, FramePattern::code(2, kFrames - 1));
    EXPECT_TRUE(held != sent.end())
        << FramePattern::name(FramePattern::code(2, kFrames - 1))
        << " was never held for ten pictures; went out: " << FramePattern::describe(sent);
    EXPECT_GE(reportedErrors().filter("ran dry").size(), 1);
}

// A queued clip goes bad while the item before it plays (cut to nothing, or overwritten where it
// lies): it never airs, neither as black nor as its bytes; it is reported as a row that cannot be
// played, gets no item change and no as-run record, and the row after it plays.
TEST_F(PlayoutRealTimeTest, AQueuedClipThatGoesBadIsPassedOverLikeARowThatCannotBePlayed)
{
    for (const DvFixture::Spoiling &c : DvFixture::kSpoilings) {
        SCOPED_TRACE(c.name);
        restart();
        QTemporaryDir dir;
        std::vector<QString> paths;
        for (int clip : {1, 2, 3}) {
            paths.push_back(dir.filePath(QStringLiteral("p%1.mov").arg(clip)));
            ASSERT_TRUE(FramePattern::writeClip(paths.back(), clip, 30, true));
            addRow(paths.back(), 0, 30);
        }
        w->additup(0);
        const QString sink = dir.filePath(QStringLiteral("out.dv"));
        const std::unique_ptr<VideoOut> out = startOutput(sink);
        ASSERT_TRUE(out);
        Globals &g = Globals::get();
        w->dostartplay(false);
        // p2 is appended at once behind p1 (30 frames are less than the two seconds' lead).
        waitUntil([] { return PlayoutMedia::length() >= 61; });
        ASSERT_TRUE(DvFixture::spoil(paths[1], c));
        waitUntil([&] { return !g.mydvidle->isRunning(); });
        waitForFramesSent(*out, 5);
        out->Cease();

        expectChangesAt({"p1.mov@1", "p3.mov@31"});
        EXPECT_EQ(reportedErrors().filter(QStringLiteral("Error: LoadFile ") + paths[1]).size(), 1);
        EXPECT_FALSE(g.asrunbuffer.contains("p2.mov"));
        EXPECT_TRUE(g.asrunbuffer.contains("p1.mov"));
        // Only p1 and p3 go out, in order; p1's last frame may be held until p3 is in.
        const std::vector<int> sent = sentFrom(sink, 1);
        ASSERT_FALSE(sent.empty());
        for (size_t i = 1; i < sent.size(); ++i) {
            EXPECT_TRUE(sent[i] / 2048 == 1 || sent[i] / 2048 == 3)
                << FramePattern::name(sent[i]) << " went out (picture " << i << ")";
            EXPECT_GE(sent[i], sent[i - 1])
                << FramePattern::name(sent[i]) << " went out after "
                << FramePattern::name(sent[i - 1]) << " (picture " << i << ")";
        }
        EXPECT_EQ(FramePattern::name(sent.back()), FramePattern::name(FramePattern::code(3, 29)))
            << "the last picture; went out: " << FramePattern::describe(sent);
    }
}

// A DV clip with garbage in its middle, on air between two good ones: its damaged frames never
// reach the stream (the last good frame stands in), the damage is reported once, the as-run file
// books the clip "ERR" (it did not air whole) and the clips around it "OK", and the list plays on.
TEST_F(PlayoutRealTimeTest, AClipThatBreaksOnAirIsReportedOnceAndBookedAsNotAiredWhole)
{
    QTemporaryDir dir;
    constexpr int kFrames = 30;
    std::vector<QString> paths;
    for (int clip : {1, 2, 3}) {
        paths.push_back(dir.filePath(QStringLiteral("p%1.mov").arg(clip)));
        ASSERT_TRUE(FramePattern::writeClip(paths.back(), clip, kFrames, true));
        addRow(paths.back(), 0, kFrames);
    }
    ASSERT_TRUE(DvFixture::damageMiddle(paths[1]));
    w->additup(0);
    const QString sink = dir.filePath(QStringLiteral("out.dv"));
    const std::unique_ptr<VideoOut> out = startOutput(sink);
    ASSERT_TRUE(out);
    Globals &g = Globals::get();
    g.myrunlog = dir.filePath(QStringLiteral("AsRun"));
    mylogthread writer;
    writer.Run();

    w->dostartplay(false);
    waitUntil([&] { return g.mydvidle && !g.mydvidle->isRunning(); });
    waitUntil([&] { return g.asrunbuffer.isEmpty(); }, 3000);
    out->Cease();

    expectChangesAt({"p1.mov@1", "p2.mov@31", "p3.mov@61"});
    const QStringList damage = reportedErrors().filter(QStringLiteral("did not play whole"));
    ASSERT_EQ(damage.size(), 1) << reportedErrors().join(u'\n').toStdString();
    EXPECT_TRUE(damage[0].startsWith(QStringLiteral("Error: p2.mov did not play whole: a damaged "
                                                    "DV frame at frame ")))
        << damage[0].toStdString();
    // Base records: date, time, status, name, length.
    QFile file(mylogthread::asrunfile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QStringList booked;
    for (const QString &record :
         QString::fromUtf8(file.readAll()).split(u'\r', Qt::SkipEmptyParts)) {
        const QStringList fields = record.split(u'\t');
        ASSERT_EQ(fields.size(), 5) << record.toStdString();
        booked << fields[3] + u' ' + fields[2];
    }
    EXPECT_EQ(booked, (QStringList{"p1.mov OK", "p2.mov ERR", "p3.mov OK"}));

    // Every frame of the stream is a whole DIF frame that decodes strictly (a damaged one would
    // stop the decoder short), and p2's damaged frames are stood in for by the frame before them.
    const std::vector<int> all = FramePattern::read(sink, 576);
    EXPECT_EQ(qint64(all.size()), QFileInfo(sink).size() / 144000);
    const std::vector<int> sent = sentFrom(sink, 1);
    ASSERT_FALSE(sent.empty());
    int held = 0;
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_GE(sent[i], sent[i - 1])
            << FramePattern::name(sent[i]) << " went out after " << FramePattern::name(sent[i - 1])
            << " (picture " << i << ")";
        held += sent[i] == sent[i - 1] && sent[i] / 2048 == 2 ? 1 : 0;
    }
    EXPECT_GE(held, 1) << "no frame of clip 2 stood in for a damaged one; went out: "
                       << FramePattern::describe(sent);
    EXPECT_EQ(FramePattern::name(sent.back()),
              FramePattern::name(FramePattern::code(3, kFrames - 1)))
        << "the last picture; went out: " << FramePattern::describe(sent);
    EXPECT_TRUE(std::find(sent.begin(), sent.end(), FramePattern::code(3, 0)) != sent.end())
        << "clip 3 frame 0 never went out; went out: " << FramePattern::describe(sent);
}

// The same with automation on: the item whose clip goes bad while queued has its events queued
// already, and so has the item after it (a short item lies between them and the end of the
// program movie). The bad item's switch and logo never reach the controller; the next item, which
// takes its place in the program movie, switches 2 frames and turns its logo on 20 frames after
// its own first frame. A device controller on a loopback port stamps each line with the play
// position of its arrival.
TEST_F(PlayoutRealTimeTest, TheEventsOfAQueuedClipThatGoesBadAreWithdrawn)
{
    QTemporaryDir dir;

    struct Row
    {
        int clip;
        int frames;
        const char *source; // the switcher input it switches to
        int logo;           // the logo it turns on
    };

    const Row rows[] = {{1, 60, "02", 1}, {2, 10, "03", 2}, {3, 30, "04", 3}};
    std::vector<QString> paths;
    for (const Row &r : rows) {
        paths.push_back(dir.filePath(QStringLiteral("p%1.mov").arg(r.clip)));
        ASSERT_TRUE(FramePattern::writeClip(paths.back(), r.clip, r.frames, true));
        addRow(paths.back(), 0, r.frames);
        w->CSchedList->setCell(w->CSchedList->ListCount() - 1,
                               AutoString,
                               StudioAutomation::itemString(20, QLatin1String(r.source), r.logo));
    }
    w->additup(0);
    const QString sink = dir.filePath(QStringLiteral("out.dv"));
    const std::unique_ptr<VideoOut> out = startOutput(sink);
    ASSERT_TRUE(out);
    FakeController controller;
    ASSERT_TRUE(StudioAutomation::connect(*w, controller));

    Globals &g = Globals::get();
    QStringList stamped; // "S 03@63": letter, field 2 and the position of the line's arrival
    std::vector<qint64> stampedNs; // and when it was read
    qsizetype read = 0;
    const auto stamp = [&] {
        const qsizetype end = controller.received().lastIndexOf('\n') + 1;
        for (const QByteArray &line : controller.received().mid(read, end - read).split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() == 4 && (f[1] == "S" || f[1] == "L")) {
                stamped << QStringLiteral("%1 %2@%3")
                               .arg(QString::fromUtf8(f[1]), QString::fromUtf8(f[2]))
                               .arg(PlayoutMedia::position());
                stampedNs.push_back(media::steadyNowNs());
            }
        }
        read = std::max(read, end);
    };
    w->dostartplay(false);
    // p1 runs from frame 1 to 61; p2 and p3 are appended behind it by frame 22.
    waitUntil([&] {
        stamp();
        return PlayoutMedia::length() >= 101;
    });
    ASSERT_TRUE(DvFixture::spoil(paths[1], DvFixture::kSpoilings[0]));
    waitUntil([&] {
        stamp();
        return g.mydvidle && !g.mydvidle->isRunning();
    });
    out->Cease();

    ASSERT_NO_FATAL_FAILURE(expectChangesAt({"p1.mov@1", "p3.mov@61"}));
    EXPECT_EQ(reportedErrors().filter(QStringLiteral("Error: LoadFile ") + paths[1]).size(), 1);
    // p1's switch waits behind the events that prepare it, due at frame 10; p3's are exact.
    const QStringList expected{"S 02@10", "L 1@21", "S 04@63", "L 3@81"};
    ASSERT_EQ(stamped.size(), expected.size()) << stamped.join(u' ').toStdString();
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(stamped.join(u' ').toStdString());
        EXPECT_EQ(stamped[i].section(u'@', 0, 0), expected[i].section(u'@', 0, 0));
        // Fired at the engine's first pass on the frame, which may come on the frame after:
        // never before, and later only when held up.
        const qint64 due = expected[i].section(u'@', 1).toLongLong();
        const qint64 at = stamped[i].section(u'@', 1).toLongLong();
        EXPECT_GE(at, due);
        if (at > due + 2) {
            Witness::miss(QStringLiteral("%1 went out at frame %2, due at %3")
                              .arg(stamped[i].section(u'@', 0, 0))
                              .arg(at)
                              .arg(due),
                          stampedNs[size_t(i)] - (at - due + 1) * 40000000,
                          stampedNs[size_t(i)]);
        }
    }
}

// A queued clip that goes bad with a held live event after it: the hold then follows the item
// before it, which pauses at its end; the row after the hold does not go on air.
TEST_F(PlayoutRealTimeTest, AHoldAfterAQueuedClipThatGoesBadStillHolds)
{
    QTemporaryDir dir;
    std::vector<QString> paths;
    for (int clip : {1, 2, 3}) {
        paths.push_back(dir.filePath(QStringLiteral("p%1.mov").arg(clip)));
        ASSERT_TRUE(FramePattern::writeClip(paths.back(), clip, clip == 1 ? 60 : 10, true));
        addRow(paths.back(), 0, clip == 1 ? 60 : 10);
        if (clip == 2) {
            CustomCellListbox &grid = *w->CSchedList;
            grid.AddRow();
            const int n = grid.ListCount() - 1;
            grid.setCell(n, Location, QStringLiteral("Live"));
            grid.setCell(n, Name, QStringLiteral("Live Event Hold"));
            grid.setCell(n, Duration, QStringLiteral("0"));
            grid.setCell(n, ItemId, QStringLiteral("H%1").arg(n));
        }
    }
    w->additup(0);
    const QString sink = dir.filePath(QStringLiteral("out.dv"));
    const std::unique_ptr<VideoOut> out = startOutput(sink);
    ASSERT_TRUE(out);
    w->dostartplay(false);
    // p1 runs from frame 1 to 61, p2 behind it to 71, and p3 after the hold to 81.
    waitUntil([] { return PlayoutMedia::length() >= 81; });
    ASSERT_TRUE(DvFixture::spoil(paths[1], DvFixture::kSpoilings[0]));
    waitUntil([] { return PlayoutMedia::position() >= 61 - VidIdleC::kPauseLeadFrames; });
    QTest::qWait(1000); // nothing happens within a second: it stays paused
    out->Cease();

    EXPECT_EQ(changes(), QStringList{"p1.mov@1"});
    EXPECT_EQ(Globals::get().videostate, QStringLiteral("PAUSED"));
    EXPECT_EQ(PlayoutMedia::position(), 61 - VidIdleC::kPauseLeadFrames);
    const std::vector<int> sent = sentFrom(sink, 1);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(FramePattern::name(sent.back()),
              FramePattern::name(FramePattern::code(1, 60 - VidIdleC::kPauseLeadFrames)))
        << "the picture held; went out: " << FramePattern::describe(sent);
    w->dostop();
}

// Pause at end during a 100-frame clip, with the main thread stalled 0.15 s just before the clip
// ends: the output stops on the hold frame by itself, the next item's first frame never goes out
// first, and the picture never steps back.
TEST_F(PlayoutRealTimeTest, PauseAtEndStopsOnItsFrameEvenWhenTheMainThreadIsLate)
{
    QTemporaryDir dir;
    for (int clip : {1, 2}) {
        ASSERT_TRUE(FramePattern::writeClip(
            dir.filePath(QStringLiteral("p%1.mov").arg(clip)), clip, clip == 1 ? 100 : 30, true));
    }
    for (const int stallMs : {300, 150, 80, 20}) {
        SCOPED_TRACE(stallMs);
        restart();
        addRow(dir.filePath(QStringLiteral("p1.mov")), 0, 100);
        addRow(dir.filePath(QStringLiteral("p2.mov")), 0, 30);
        addRow(dir.filePath(QStringLiteral("p2.mov")), 0, 30); // the list does not end yet
        w->additup(0);
        const QString sink = dir.filePath(QStringLiteral("out%1.dv").arg(stallMs));
        const std::unique_ptr<VideoOut> out = startOutput(sink);
        ASSERT_TRUE(out);
        Globals &g = Globals::get();
        g.pauseatend = true;
        w->dostartplay(false);
        // p1 runs from frame 1 to 101: 8 frames (320 ms) before its end, the main thread goes
        // on until stallMs are left, then stalls.
        waitUntil([&] { return PlayoutMedia::position() >= 93; });
        QTest::qWait(320 - stallMs); // a fixed wait: the stall placed stallMs before the end
        // A deliberate stall of the main thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        waitUntil([&] { return g.videostate == QStringLiteral("PAUSED"); });
        waitForFramesSent(*out, 10); // the frame held goes out, and nothing after it
        EXPECT_EQ(g.videostate, QStringLiteral("PAUSED"));
        out->Cease();
        w->dostop();

        const std::vector<int> sent = sentFrom(sink, 1);
        ASSERT_FALSE(sent.empty()) << "clip 1 never went out; went out: "
                                   << FramePattern::describe(FramePattern::read(sink, 576));
        EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()))
            << "the picture stepped back; went out: " << FramePattern::describe(sent);
        EXPECT_EQ(FramePattern::name(sent.back()),
                  FramePattern::name(FramePattern::code(1, 100 - VidIdleC::kPauseLeadFrames)))
            << "the picture held; went out: " << FramePattern::describe(sent);
        EXPECT_TRUE(
            std::none_of(sent.begin(), sent.end(), [](int code) { return code / 2048 == 2; }))
            << "the next item went out; went out: " << FramePattern::describe(sent);
    }
}

// A list that starts on an H.264 clip with B-frames: its first frame takes a while to open and
// decode, yet the start airs its frames from the first, none skipped. Paused, then started again,
// the new start's first frame follows the held frame directly: no black, no other picture between.
TEST_F(PlayoutRealTimeTest, AStartAirsItsFirstFrameStraightAfterTheFrameOnAir)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p1.mov"));
    ASSERT_TRUE(FramePattern::writeClipAs(path, 1, 40, true, FramePattern::largeH264()));
    addRow(path, 0, 40);
    w->additup(0);
    const QString sink = dir.filePath(QStringLiteral("out.dv"));
    LateFrames late;
    const std::unique_ptr<VideoOut> out = startOutput(sink);
    ASSERT_TRUE(out);

    w->dostartplay(false);
    waitUntil([] { return PlayoutMedia::position() >= 15; });
    w->dopause(true);
    waitForFramesSent(*out, 8); // paused a while: the frame held goes out again and again
    w->dostartplay(false);
    waitForFramesSent(*out, 20);
    out->Cease();
    w->dostop();

    // Each picture once, as it first went out (a held frame goes out again and again): the first
    // play's frames from the first to the one held, then the start's from the first again.
    const std::vector<int> sent = sentFrom(sink, 1);
    std::vector<int> played;
    std::unique_copy(sent.begin(), sent.end(), std::back_inserter(played));
    if (late.reportSkipped() > 0) {
        // Late, frames are skipped, never put out of order: two plays, each going forward.
        int stepsBack = 0;
        for (size_t i = 1; i < played.size(); ++i) {
            stepsBack += played[i] < played[i - 1] ? 1 : 0;
        }
        EXPECT_LE(stepsBack, 1) << "went out: " << FramePattern::describe(sent);
        return;
    }
    const auto again = std::find(played.begin() + 1, played.end(), FramePattern::code(1, 0));
    ASSERT_TRUE(again != played.end())
        << "the start after the pause never aired clip 1 frame 0 again; went out: "
        << FramePattern::describe(sent);
    const qsizetype held = again - played.begin();
    ASSERT_GE(held, 10) << "pictures of the first play before the pause; went out: "
                        << FramePattern::describe(sent);
    ASSERT_GE(played.end() - again, 10)
        << "pictures of the start after the pause; went out: " << FramePattern::describe(sent);
    for (qsizetype i = 0; i < played.end() - played.begin(); ++i) {
        const int expected = FramePattern::code(1, int(i < held ? i : i - held));
        ASSERT_EQ(FramePattern::name(played[size_t(i)]), FramePattern::name(expected))
            << "picture " << i << " (each counted once) of "
            << (i < held ? "the first play" : "the start after the pause")
            << "; went out: " << FramePattern::describe(sent);
    }
}

// Another station loads a schedule and starts it, again and again (a storm of LOAD and
// PLAYFROMSTART on the bus): each start's first frame follows the frame on air directly, never
// black or a frame of the list cut away between, and each list plays its frames in order.
TEST_F(PlayoutRealTimeTest, AStormOfLoadsAndStartsFromAnotherStationAirsNoBlack)
{
    RelayHub hub;
    ASSERT_TRUE(joinRelay(hub));
    ScriptedStation b(hub);
    QTemporaryDir dir;
    QByteArray schedule = "S\r";
    for (const int clip : {1, 2}) {
        const QString path = dir.filePath(QStringLiteral("s%1.mov").arg(clip));
        ASSERT_TRUE(FramePattern::writeClip(path, clip, 50, true));
        QStringList row(20);
        row[1] = path;
        row[2] = QFileInfo(path).fileName();
        row[3] = QStringLiteral("2");
        row[10] = row[11] = QStringLiteral("0");
        schedule += row.join(QLatin1Char('\t')).toUtf8() + '\r';
    }
    Globals::get().mybasepath = home();
    QDir().mkpath(home() + QStringLiteral("/Schedules/Monday"));
    QFile file(home() + QStringLiteral("/Schedules/Monday/1000"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(schedule) == schedule.size());
    file.close();
    const QString sink = dir.filePath(QStringLiteral("out.dv"));
    LateFrames late;
    const std::unique_ptr<VideoOut> out = startOutput(sink);
    ASSERT_TRUE(out);

    for (int start = 0; start < 10; ++start) {
        b.send("AIR\t1\tB\tLOAD\tMonday\t1000\nAIR\t1\tB\tPLAYFROMSTART\n");
        b.roundTrip("B");
        // A fixed wait, the scenario's pace: some starts inside the first item, some after it.
        QTest::qWait(120 + start * 53 % 400);
    }
    waitForFramesSent(*out, 8);
    out->Cease();
    w->dostop();

    const std::vector<int> sent = sentFrom(sink, 1);
    ASSERT_FALSE(sent.empty());
    std::vector<int> played;
    std::unique_copy(sent.begin(), sent.end(), std::back_inserter(played));
    // Late, the output may skip a frame of a clip, never show another picture.
    const bool skipped = late.reportSkipped() > 0;
    int starts = 1;
    for (size_t i = 1; i < played.size(); ++i) {
        const int was = played[i - 1];
        const int is = played[i];
        const bool next =
            is == was + 1 || (was == FramePattern::code(1, 49) && is == FramePattern::code(2, 0));
        const bool skip = skipped && is / 2048 == was / 2048 && is > was;
        starts += is == FramePattern::code(1, 0);
        EXPECT_TRUE(next || skip || is == FramePattern::code(1, 0))
            << FramePattern::name(was) << " then " << FramePattern::name(is) << " (picture " << i
            << ", each counted once); went out: " << FramePattern::describe(sent);
    }
    EXPECT_GE(starts, 8) << "starts aired from clip 1 frame 0; went out: "
                         << FramePattern::describe(sent);
}
