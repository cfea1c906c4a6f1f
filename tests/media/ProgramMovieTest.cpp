#include "platform/media/EditableMovie.h"
#include "platform/media/MainThreadWake.h"
#include "platform/media/Movie.h"
#include "platform/media/ProgramTimeline.h"
#include "tests/media/DvFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {

// Clips made once for the suite: 50 frames of PAL, 30 of NTSC.
class ProgramMovieTest : public TavroTest
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_pal = DvFixture::make(s_dir->path(), QStringLiteral("pal.dv"), true, 50);
        s_ntsc = DvFixture::make(s_dir->path(), QStringLiteral("ntsc.dv"), false, 30);
    }

    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    std::shared_ptr<EditableMovie> program(FrameRate rate = FrameRate::pal())
    {
        auto movie = EditableMovie::create(home() + QStringLiteral("/program.mov"), rate);
        EXPECT_TRUE(movie);
        return movie;
    }

    static std::shared_ptr<Movie> clip(const QString &path)
    {
        QString error;
        auto movie = Movie::open(path, &error);
        EXPECT_TRUE(movie) << error.toStdString();
        return movie;
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_pal;
    static inline QString s_ntsc;
};

TEST_F(ProgramMovieTest, ClipsDescribeThemselves)
{
    struct Case
    {
        QString path;
        qint64 frames;
        int timeScale;
        QString code;
        int height;
    };

    const Case cases[] = {{s_pal, 50, 25, QStringLiteral("dvcp"), 576},
                          {s_ntsc, 30, 30, QStringLiteral("dvc "), 480}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto movie = clip(c.path);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->DurationFramesMBS(), c.frames);
        EXPECT_EQ(movie->TimeScale(), c.timeScale);
        EXPECT_DOUBLE_EQ(movie->DurationMBS(), movie->frameRate().secondsFromFrames(c.frames));
        EXPECT_EQ(movie->MovieHeight(), c.height);
        ASSERT_EQ(movie->TrackCount(), 2);
        EXPECT_EQ(movie->Track(1)->MediaType, QStringLiteral("vide"));
        EXPECT_EQ(movie->Track(1)->VideoSampleDescription.CodecType, c.code);
        EXPECT_EQ(movie->Track(2)->MediaType, QStringLiteral("soun"));
        EXPECT_EQ(movie->Track(2)->SoundSampleDescription.SampleRate, 48000);
        EXPECT_EQ(movie->Track(2)->SoundSampleDescription.NumberOfChannels, 2);
    }
}

// The engine opens the same clips all day and their descriptions are kept, but a clip replaced
// under its name is described afresh, even one of the same size and modification time.
TEST_F(ProgramMovieTest, AClipReplacedUnderItsNameIsDescribedAfresh)
{
    // 60 frames of NTSC DV take the bytes of 50 of PAL.
    const QString ntsc = DvFixture::make(home(), QStringLiteral("ntsc60.dv"), false, 60);
    ASSERT_EQ(QFileInfo(ntsc).size(), QFileInfo(s_pal).size());
    const QString path = home() + QStringLiteral("/clip.dv");
    ASSERT_TRUE(QFile::copy(s_pal, path));
    EXPECT_EQ(clip(path)->DurationFramesMBS(), 50);
    EXPECT_EQ(clip(path)->MovieHeight(), 576);

    const QDateTime modified = QFileInfo(path).lastModified();
    ASSERT_TRUE(QFile::remove(path) && QFile::copy(ntsc, path));
    QFile replaced(path);
    ASSERT_TRUE(replaced.open(QIODevice::ReadWrite)
                && replaced.setFileTime(modified, QFileDevice::FileModificationTime));
    replaced.close();
    EXPECT_EQ(clip(path)->DurationFramesMBS(), 60);
    EXPECT_EQ(clip(path)->MovieHeight(), 480);

    // Cut short where it lies: it no longer opens.
    ASSERT_TRUE(QFile::resize(path, 2000));
    EXPECT_FALSE(Movie::open(path));
}

TEST_F(ProgramMovieTest, AFileThatIsNoMovieDoesNotOpen)
{
    const QString text = home() + QStringLiteral("/notes.dv");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a movie\n");
    file.close();
    const QString truncated = home() + QStringLiteral("/truncated.mov");
    QFile::copy(DvFixture::make(home(), QStringLiteral("whole.mov"), true, 5), truncated);
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    cut.resize(2000);
    cut.close();

    for (const QString &path : {home() + QStringLiteral("/missing.dv"), text, truncated}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(Movie::open(path, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(ProgramMovieTest, SegmentsAreAppendedAtTheirInAndOutPointsInFrames)
{
    auto movie = program();
    auto source = clip(s_pal);

    struct Case
    {
        double in;
        double duration;
        bool appended;
        qint64 frames;
    };

    const Case cases[] = {
        {0.0, 1.0, true, 25},  // one second
        {0.4, 0.2, true, 5},   // from frame 10 for 5 frames
        {0.0, 2.0, true, 50},  // the whole clip
        {1.6, 5.0, true, 10},  // cut at the clip's end
        {0.04, 0.04, true, 1}, // a single frame
        {1.0, 0.0, false, 0},  // no frames: refused
        {3.0, 1.0, false, 0},  // beyond the end: nothing left
    };
    qint64 length = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        QString error;
        EXPECT_EQ(movie->AppendMovieSegment(*source, c.in, c.duration, &error), c.appended);
        length += c.frames;
        EXPECT_EQ(movie->TimeDuration(), length);
        EXPECT_EQ(movie->DurationFramesMBS(), length);
    }
    EXPECT_DOUBLE_EQ(movie->DurationMBS(), double(length) / 25.0);
}

TEST_F(ProgramMovieTest, NtscSecondsBecomeFramesAtTheExactRate)
{
    auto movie = program(FrameRate::ntsc());
    EXPECT_EQ(movie->TimeScale(), 30);
    auto source = clip(s_ntsc);
    // 0.5 s of 30000/1001 is 14.985 frames: 15.
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0.0, 0.5));
    EXPECT_EQ(movie->TimeDuration(), 15);
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0.0, source->DurationMBS()));
    EXPECT_EQ(movie->TimeDuration(), 45);
}

TEST_F(ProgramMovieTest, PositionMovesWithTheClockFrameForFrame)
{
    struct Case
    {
        FrameRate rate;
        QString path;
        qint64 ms;
        qint64 frames;
    };

    const Case cases[] = {{FrameRate::pal(), s_pal, 40, 1},
                          {FrameRate::pal(), s_pal, 39, 0},
                          {FrameRate::pal(), s_pal, 1000, 25},
                          {FrameRate::ntsc(), s_ntsc, 1001, 30},
                          {FrameRate::ntsc(), s_ntsc, 1000, 29},
                          {FrameRate::ntsc(), s_ntsc, 34, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ms);
        auto movie = program(c.rate);
        auto source = clip(c.path);
        ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, source->DurationMBS()));
        ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, source->DurationMBS()));
        movie->PlayMBS();
        EXPECT_EQ(movie->TimeValue(), 0);
        clock.advance(c.ms);
        EXPECT_EQ(movie->TimeValue(), c.frames);
        EXPECT_TRUE(movie->isPlaying());
    }
}

TEST_F(ProgramMovieTest, AfterTheLastFrameThePositionEqualsTheLength)
{
    auto movie = program();
    auto source = clip(s_pal);
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 0.4)); // 10 frames
    movie->PlayMBS();
    clock.advance(399);
    EXPECT_EQ(movie->TimeValue(), 9);
    clock.advance(1);
    EXPECT_EQ(movie->TimeValue(), 10);
    clock.advance(5000);
    EXPECT_EQ(movie->TimeValue(), 10);
    EXPECT_FALSE(movie->isPlaying());
    EXPECT_TRUE(movie->isDry());

    // Material appended to a movie that ran dry plays at once, from the old end; the time the
    // last frame was held is told once.
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 0.4));
    EXPECT_FALSE(movie->isDry());
    EXPECT_EQ(movie->TimeValue(), 10);
    clock.advance(200);
    EXPECT_EQ(movie->TimeValue(), 15);
    const auto spells = movie->takeDrySpells();
    ASSERT_EQ(spells.size(), 1u);
    EXPECT_EQ(spells[0].startMs, 400);
    EXPECT_EQ(spells[0].lengthMs, 5000);
    EXPECT_TRUE(movie->takeDrySpells().empty());
    // Each frame tells when it went out, across the spell.
    EXPECT_EQ(movie->msecsAtFrame(0), 0);
    EXPECT_EQ(movie->msecsAtFrame(9), 360);
    EXPECT_EQ(movie->msecsAtFrame(10), 5400);
    EXPECT_EQ(movie->msecsAtFrame(16), std::nullopt) << "not played yet";
}

TEST_F(ProgramMovieTest, OnlyAStopEndsTheWishToPlay)
{
    struct Case
    {
        const char *name;
        bool stopWhileDry;
        qint64 positionAfterAppend; // 500 ms after the append
    };

    const Case cases[] = {{"dry: plays on", false, 22}, {"stopped: stays", true, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto movie = program();
        auto source = clip(s_pal);
        ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 0.4));
        movie->PlayMBS();
        clock.advance(3000); // nobody reads the position while the movie runs out
        if (c.stopWhileDry) {
            movie->StopMBS();
        }
        ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 1.0));
        clock.advance(500);
        EXPECT_EQ(movie->TimeValue(), c.positionAfterAppend);
        EXPECT_EQ(movie->takeDrySpells().size(), c.stopWhileDry ? 0u : 1u);
    }
    // A movie played with nothing in it waits the same way.
    auto empty = program();
    empty->PlayMBS();
    EXPECT_TRUE(empty->isDry());
    clock.advance(1000);
    ASSERT_TRUE(empty->AppendMovieSegment(*clip(s_pal), 0, 0.4));
    clock.advance(40);
    EXPECT_EQ(empty->TimeValue(), 1);
    EXPECT_EQ(empty->takeDrySpells().at(0).lengthMs, 1000);
}

TEST_F(ProgramMovieTest, StopHoldsTheFrameAndPlayGoesOnAfterIt)
{
    auto movie = program();
    auto source = clip(s_pal);
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 2.0));
    movie->PlayMBS();
    clock.advance(400);
    movie->StopMBS();
    EXPECT_EQ(movie->TimeValue(), 10);
    clock.advance(10000);
    EXPECT_EQ(movie->TimeValue(), 10);
    // The held frame has had its turn on air: the next one follows it at once.
    movie->PlayMBS();
    EXPECT_EQ(movie->TimeValue(), 11);
    clock.advance(120);
    EXPECT_EQ(movie->TimeValue(), 14);
    movie->setPosition(0.1);
    EXPECT_EQ(movie->TimeValue(), 2);
}

// The meter's read: each channel's highest level over the frames that went on air since the last
// read, so a meter read every few frames misses no peak; with no frame since, the last frame's.
TEST_F(ProgramMovieTest, TheLevelsReadAreEachChannelsPeakSinceTheLastRead)
{
    auto movie = program();
    media::ProgramTimeline &timeline = *movie->timeline();
    const auto read = [&] {
        const AudioLevels levels = movie->audioLevels();
        return std::pair(levels.left, levels.right);
    };
    EXPECT_EQ(read(), std::pair(0.0, 0.0)) << "nothing went on air";
    timeline.setLevels({0.25, 0.75});
    timeline.setLevels({0.5, 0.125});
    timeline.setLevels({0.0625, 0.25});
    EXPECT_EQ(read(), std::pair(0.5, 0.75));
    EXPECT_EQ(read(), std::pair(0.0625, 0.25)) << "no frame since: the last one's";
    timeline.setLevels({-0.0, 0.0});
    EXPECT_EQ(read(), std::pair(0.0, 0.0)) << "silence";
    timeline.setLevels({1.0, 0.5});
    EXPECT_EQ(read(), std::pair(1.0, 0.5));
}

// With an output's clock the position is the frame that output last presented, whatever the
// program's clock says: a play's first frame is on air only once it is seen, a pause and the end
// are reached when their frame is, and a frame's time on air is when it was presented. Handed
// back to the program's clock, play goes on from the frame on air.
TEST_F(ProgramMovieTest, WithAnOutputsClockThePositionIsTheFramePresented)
{
    auto movie = program();
    auto source = clip(s_pal);
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 2.0)); // 50 frames
    media::ProgramTimeline &timeline = *movie->timeline();
    timeline.setOutputClock(true);
    const auto present = [&](qint64 frame, qint64 agoMs = 0) {
        timeline.setPresented(
            frame, timeline.snapshot().playGeneration, media::steadyNowNs() - agoMs * 1000000);
    };

    movie->setTimeValue(10);
    movie->PlayMBS();
    clock.advance(1000);
    EXPECT_EQ(movie->TimeValue(), 9) << "the play's first frame is not seen yet";
    EXPECT_EQ(movie->msecsAtFrame(10), std::nullopt);
    present(10, 120); // seen 120 ms ago
    present(11, 80);
    EXPECT_EQ(movie->TimeValue(), 11);
    const qint64 seenMs = clock.msecs() - 120;
    clock.advance(5000);
    EXPECT_EQ(movie->TimeValue(), 11) << "only a presented frame moves the position";
    const auto at10 = movie->msecsAtFrame(10);
    ASSERT_TRUE(at10);
    EXPECT_NEAR(double(*at10), double(seenMs), 2.0);
    EXPECT_EQ(movie->msecsAtFrame(11), std::nullopt) << "on air, not gone out yet";

    // A pause at the end of an item stops when its frame is seen.
    movie->setHoldFrame(14);
    present(13);
    EXPECT_TRUE(movie->isPlaying());
    present(14);
    EXPECT_FALSE(movie->isPlaying());
    EXPECT_EQ(movie->TimeValue(), 14);

    // The end: the last frame has had its time once the output presents the length.
    movie->PlayMBS();
    EXPECT_EQ(movie->TimeValue(), 14);
    present(49);
    EXPECT_TRUE(movie->isPlaying());
    present(50);
    EXPECT_EQ(movie->TimeValue(), 50);
    EXPECT_TRUE(movie->isDry());

    // Handed back to the program's clock while playing: on from the frame on air.
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 2.0));
    present(60);
    EXPECT_EQ(movie->TimeValue(), 60);
    timeline.setOutputClock(false);
    EXPECT_EQ(movie->TimeValue(), 60);
    clock.advance(400);
    EXPECT_EQ(movie->TimeValue(), 70);
}

// The main thread hears of each play's first frame as the output's clock thread presents it, on
// the main thread, once a play: not at its next look, and not at every frame.
TEST_F(ProgramMovieTest, AnOutputsClockWakesTheMainThreadAtEachPlaysFirstFrame)
{
    auto movie = program();
    auto source = clip(s_pal);
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 2.0));
    media::ProgramTimeline &timeline = *movie->timeline();
    timeline.setOutputClock(true);
    std::vector<std::thread::id> wakes;
    timeline.wakeAtFirstFrames(std::make_shared<media::MainThreadWake>(
        [&] { wakes.push_back(std::this_thread::get_id()); }));
    const auto presentFromAnotherThread = [&](qint64 from, qint64 to) {
        const quint64 play = timeline.snapshot().playGeneration;
        std::thread clockThread([&] {
            for (qint64 frame = from; frame <= to; ++frame) {
                timeline.setPresented(frame, play, media::steadyNowNs());
            }
        });
        clockThread.join();
        QCoreApplication::processEvents();
    };

    movie->PlayMBS();
    QCoreApplication::processEvents();
    EXPECT_TRUE(wakes.empty());
    presentFromAnotherThread(0, 5);
    ASSERT_EQ(wakes.size(), 1u);
    EXPECT_EQ(wakes[0], std::this_thread::get_id());
    presentFromAnotherThread(6, 9);
    EXPECT_EQ(wakes.size(), 1u) << "only a play's first frame wakes it";
    movie->StopMBS();
    movie->PlayMBS();
    presentFromAnotherThread(10, 12);
    EXPECT_EQ(wakes.size(), 2u) << "the next play's first frame wakes it again";
}

TEST_F(ProgramMovieTest, CuttingBackToTheFirstFrame)
{
    auto movie = program();
    auto source = clip(s_pal);
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 2.0));
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 1.0));
    movie->StopMBS();
    movie->setPosition(1.0);
    movie->setSelectionStartFramesMBS(1);
    movie->setSelectionLengthFramesMBS(movie->DurationFramesMBS() - 1);
    EXPECT_EQ(movie->DeleteMovieSelectionMBS(), 0);
    EXPECT_EQ(movie->TimeDuration(), 1);
    EXPECT_EQ(movie->TimeValue(), 1);

    // Appended after the cut, the next item starts at frame 1 and plays from there.
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 1.0));
    movie->PlayMBS();
    clock.advance(1000);
    EXPECT_EQ(movie->TimeValue(), 26);

    movie->setSelectionStartFramesMBS(40);
    movie->setSelectionLengthFramesMBS(5);
    EXPECT_EQ(movie->DeleteMovieSelectionMBS(), -1);
}

TEST_F(ProgramMovieTest, PlayedSegmentsAreReleased)
{
    auto movie = program();
    auto source = clip(s_pal);
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 0.2));
    }
    movie->PlayMBS();
    for (int step = 0; step < 500; ++step) {
        clock.advance(100);
        movie->MoviePollMBS();
    }
    EXPECT_EQ(movie->TimeValue(), 1000);
    EXPECT_LE(movie->heldSegmentCount(), 12);
}

TEST_F(ProgramMovieTest, TracksAndVolume)
{
    auto movie = program();
    auto source = clip(s_pal);
    EXPECT_EQ(movie->TrackCount(), 0);
    ASSERT_TRUE(movie->AppendMovieSegment(*source, 0, 0.2));
    EXPECT_EQ(movie->TrackCount(), 2);
    movie->Track(2)->Delete();
    EXPECT_EQ(movie->TrackCount(), 1);
    EXPECT_EQ(movie->TimeDuration(), 5); // the content stays

    movie->setVolumeMBS(300);
    EXPECT_EQ(movie->VolumeMBS(), 256);
    movie->setVolumeMBS(-3);
    EXPECT_EQ(movie->VolumeMBS(), 0);
}

TEST_F(ProgramMovieTest, AProgramMovieNeedsAWritableFolder)
{
    QString error;
    EXPECT_FALSE(EditableMovie::create(
        home() + QStringLiteral("/no/such/folder/program.mov"), FrameRate::pal(), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
