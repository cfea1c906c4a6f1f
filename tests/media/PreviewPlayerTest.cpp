#include "platform/media/PreviewPlayer.h"

#include "platform/media/AudioSink.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/PreviewDecoder.h"
#include "tests/media/FramePattern.h"
#include "tests/support/TestEnvironment.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <numeric>

namespace {

// Pattern clips whose frames name themselves (PAL clip 1 with a 1 kHz tone, PAL clip 2 and NTSC
// clip 3, 30 frames each), made once for the suite. Each preview
// shows its picture in a 180 x 144 movie control.
class PreviewPlayerTest : public TavroTest
{
protected:
    static void SetUpTestSuite()
    {
        s_media = new QTemporaryDir;
        const QDir dir(s_media->path());
        s_ready = FramePattern::writeClipWithTone(dir.filePath("one.mov"), 1, 30, true)
                  && FramePattern::writeClip(dir.filePath("two.mov"), 2, 30, true)
                  && FramePattern::writeClip(dir.filePath("ntsc.mov"), 3, 30, false);
    }

    static void TearDownTestSuite()
    {
        delete s_media;
        s_media = nullptr;
    }

    void SetUp() override
    {
        TavroTest::SetUp();
        ASSERT_TRUE(s_ready);
        display.resize(180, 144);
        second.resize(180, 144);
        player.setDisplay(&display);
    }

    static std::shared_ptr<Movie> open(const char *name)
    {
        auto movie = Movie::open(QDir(s_media->path()).filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(movie) << name;
        return movie;
    }

    // The frame code the control shows once the decoder has done what it was asked.
    int shown(PreviewPlayer &p, const MoviePlayer &on)
    {
        EXPECT_TRUE(p.settle());
        return FramePattern::codeOf(on.currentFrame());
    }

    int shown() { return shown(player, display); }

    // Plays on for ms in steps of a frame or less, the decoder keeping up at each step.
    void playFor(qint64 ms, std::initializer_list<PreviewPlayer *> players, qint64 stepMs = 10)
    {
        for (qint64 t = 0; t < ms; t += stepMs) {
            clock.advance(std::min(stepMs, ms - t));
            for (PreviewPlayer *p : players) {
                ASSERT_TRUE(p->settle());
            }
        }
    }

    static double peak(const std::vector<qint16> &samples)
    {
        int most = 0;
        for (qint16 s : samples) {
            most = std::max(most, std::abs(int(s)));
        }
        return most / 32768.0;
    }

    static inline QTemporaryDir *s_media = nullptr;
    static inline bool s_ready = false;
    MoviePlayer display;
    MoviePlayer second;
    PreviewPlayer player;
};

TEST_F(PreviewPlayerTest, ShowsTheFrameItIsMovedTo)
{
    player.setMovie(open("one.mov"));
    EXPECT_EQ(shown(), FramePattern::code(1, 0));
    EXPECT_EQ(display.currentFrame().size(), QSize(180, 144));

    struct Move
    {
        const char *name;
        std::function<void()> act;
        qint64 position;
        int frame;
    };

    const Move moves[] = {
        {"seek", [&] { player.setTimeValue(17); }, 17, 17},
        {"step on", [&] { player.step(1); }, 18, 18},
        {"step back", [&] { player.step(-3); }, 15, 15},
        {"seek past the end: the end, its last frame", [&] { player.setTimeValue(99); }, 30, 29},
        {"step on at the end", [&] { player.step(1); }, 30, 29},
        {"step back from the end", [&] { player.step(-1); }, 29, 29},
        {"seek before the start", [&] { player.setTimeValue(-4); }, 0, 0},
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(m.name);
        m.act();
        EXPECT_EQ(player.TimeValue(), m.position);
        EXPECT_EQ(shown(), FramePattern::code(1, m.frame));
    }

    // Moves faster than the decoder: the picture ends on the last one asked for.
    for (int f = 1; f <= 20; ++f) {
        player.setTimeValue(f);
    }
    EXPECT_EQ(shown(), FramePattern::code(1, 20));
}

TEST_F(PreviewPlayerTest, PlaysAtTheClipsOwnRateOnTheClock)
{
    const struct
    {
        const char *clip;
        int id;
        qint64 framesInASecond;
    } cases[] = {{"one.mov", 1, 25}, {"ntsc.mov", 3, 29}}; // 1000 ms x 30000/1001

    int stops = 0; // outlives the loop: the handler stays on the player
    player.StopEvent = [&stops] { ++stops; };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clip);
        stops = 0;
        player.setMovie(open(c.clip));
        player.Play();
        EXPECT_EQ(player.Rate(), 1);
        EXPECT_EQ(display.Rate, 1);
        playFor(1000, {&player});
        EXPECT_EQ(player.TimeValue(), c.framesInASecond);
        EXPECT_EQ(shown(), FramePattern::code(c.id, int(c.framesInASecond)));
        EXPECT_EQ(player.framesSkipped(), 0);

        // To the end: stopped there once, the last frame held.
        playFor(1000, {&player});
        EXPECT_EQ(player.Rate(), 0);
        EXPECT_EQ(display.Rate, 0);
        EXPECT_EQ(player.TimeValue(), 30);
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(shown(), FramePattern::code(c.id, 29));
        player.Play(); // at the end: again from the first frame
        EXPECT_EQ(player.Rate(), 1);
        playFor(200, {&player});
        EXPECT_EQ(player.TimeValue(), c.framesInASecond / 5);
        player.Stop();
    }

    // Stop holds the frame on screen; play goes on from it, to the frame due whether or not the
    // decoder (at the output's priority, so seldom behind) kept up with every frame.
    player.setMovie(open("one.mov"));
    player.Play();
    playFor(200, {&player});
    player.Stop();
    clock.advance(400);
    EXPECT_EQ(player.TimeValue(), 5);
    EXPECT_EQ(shown(), FramePattern::code(1, 5));
    player.Play();
    clock.advance(600);
    EXPECT_EQ(player.TimeValue(), 20);
    EXPECT_EQ(shown(), FramePattern::code(1, 20));
}

// A decoder that falls behind drops the oldest pictures it has not begun, never a frame's sound:
// its thread is held in the first frame's sound while twenty more frames are asked for.
TEST_F(PreviewPlayerTest, ADecoderBehindDropsPicturesButNeverSound)
{
    std::mutex gate;
    std::unique_lock held(gate);
    std::atomic<bool> inFirst{false};
    std::vector<quint64> sounded; // the decoder's thread only, until it is idle
    media::PreviewDecoder decoder(
        open("one.mov")->clip(),
        FrameRate::pal(),
        [] {},
        [&](std::vector<qint16>, quint64 frame) {
            inFirst = true;
            const std::lock_guard wait(gate);
            sounded.push_back(frame);
            return qint64(-1);
        });
    auto ask = [&decoder](qint64 frame) {
        media::PreviewDecoder::Request request;
        request.frame = frame;
        request.pictureSize = QSize(180, 144);
        request.sound = true;
        request.generation = quint64(frame); // names the frame in the sound handler
        decoder.request(request);
    };
    ask(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return inFirst.load(); }, 10000));
    for (qint64 frame = 1; frame <= 20; ++frame) {
        ask(frame);
    }
    held.unlock();
    ASSERT_TRUE(decoder.waitIdle(10000));

    std::vector<quint64> every(21);
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(sounded, every);
    EXPECT_EQ(decoder.dropped(), 16);
    std::vector<qint64> pictures; // of the results kept, those with a picture
    for (const media::PreviewDecoder::Result &result : decoder.take()) {
        if (result.picture) {
            pictures.push_back(result.frame);
        }
    }
    EXPECT_EQ(pictures, (std::vector<qint64>{17, 18, 19, 20}));
}

TEST_F(PreviewPlayerTest, SoundAtThePreviewsLevelReachesTheSinkAndTheMeter)
{
    player.setMovie(open("one.mov"));
    ASSERT_TRUE(player.soundOpen()) << "no server is asked for the null sink: it opens at once";
    EXPECT_FALSE(player.audioSink()->hasDevice());
    EXPECT_EQ(console.count("Preview: no audio device, previews play without sound"), 1);
    EXPECT_EQ(player.levels().left, 0);

    // Each level is heard, and metered, once the frames decoded before it was set have played.
    // The sound is measured against the clip's own at unity.
    const std::pair<int, double> levels[] = {{256, 1.0}, {128, 0.5}, {512, 2.0}, {0, 0.0}};
    player.Play();
    double unity = 0;
    for (const auto &[level, gain] : levels) {
        SCOPED_TRACE(level);
        player.setVolume(level);
        playFor(120, {&player});
        const std::vector<qint16> heard = player.audioSink()->heard();
        ASSERT_EQ(heard.size(), 2u * 1920);
        if (level == 256) {
            unity = peak(heard);
            ASSERT_GT(unity, 0.05);
        }
        EXPECT_NEAR(peak(heard), unity * gain, 0.002);
        EXPECT_NEAR(player.levels().left, unity * gain, 0.002);
        EXPECT_NEAR(player.levels().right, unity * gain, 0.002);
    }
    EXPECT_EQ(player.framesSkipped(), 0);

    // Stopped, nothing is heard; a second preview says nothing more of the device.
    player.Stop();
    EXPECT_EQ(player.levels().left, 0);
    EXPECT_TRUE(player.audioSink()->heard().empty());
    PreviewPlayer other;
    other.setMovie(open("one.mov"));
    other.Play();
    EXPECT_EQ(console.count("Preview: no audio device, previews play without sound"), 1);
}

TEST_F(PreviewPlayerTest, PreviewsPlayTogetherApartFromTheProgram)
{
    QString error;
    auto program = EditableMovie::create(home() + "/program.mov", FrameRate::pal(), &error);
    ASSERT_TRUE(program) << error.toStdString();
    ASSERT_TRUE(program->AppendMovieSegment(*open("two.mov"), 0, 1.2));
    program->setTimeValue(7);

    const int before = PreviewPlayer::liveDecoders();
    auto other = std::make_unique<PreviewPlayer>();
    other->setDisplay(&second);
    player.setMovie(open("one.mov"));
    other->setMovie(open("two.mov"));
    EXPECT_EQ(PreviewPlayer::liveDecoders(), before + 2);
    other->setTimeValue(10);
    player.Play();
    other->Play();
    other->setVolume(0);
    playFor(400, {&player, other.get()});
    EXPECT_EQ(shown(), FramePattern::code(1, 10));
    EXPECT_EQ(shown(*other, second), FramePattern::code(2, 20));
    EXPECT_EQ(program->TimeValue(), 7);
    EXPECT_FALSE(program->isPlaying());
    EXPECT_EQ(program->VolumeMBS(), 256);

    // Another clip replaces the decoder; none closes it, as does the end of the preview.
    player.setMovie(open("two.mov"));
    EXPECT_EQ(PreviewPlayer::liveDecoders(), before + 2);
    player.setMovie(nullptr);
    EXPECT_EQ(PreviewPlayer::liveDecoders(), before + 1);
    EXPECT_EQ(display.currentFrame(), QImage());
    player.Play();
    EXPECT_EQ(player.Rate(), 0);
    other.reset();
    EXPECT_EQ(PreviewPlayer::liveDecoders(), before);
}

TEST_F(PreviewPlayerTest, AClipGoneSinceItWasDescribedIsReportedOnce)
{
    const QString path = home() + "/gone.mov";
    ASSERT_TRUE(QFile::copy(QDir(s_media->path()).filePath("one.mov"), path));
    auto movie = Movie::open(path);
    ASSERT_TRUE(movie);
    ASSERT_TRUE(QFile::remove(path));
    player.setMovie(movie);
    player.Play();
    playFor(200, {&player});
    EXPECT_EQ(player.TimeValue(), 5);
    EXPECT_EQ(display.currentFrame(), QImage());
    EXPECT_EQ(player.levels().left, 0);
    EXPECT_EQ(console.count("Preview: cannot decode " + path), 1);
}

// A clip removed or replaced while its preview opens it (an operator tidying the clip folders)
// leaves the preview to show what it opened, or black: never a crash of the program on air.
TEST_F(PreviewPlayerTest, AClipRemovedWhileItsPreviewOpensItStopsNothing)
{
    const QString source = QDir(s_media->path()).filePath("one.mov");
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const QString path = home() + QStringLiteral("/going %1.mov").arg(i);
        ASSERT_TRUE(QFile::copy(source, path));
        auto movie = Movie::open(path);
        ASSERT_TRUE(movie);
        PreviewPlayer going;
        going.setDisplay(&second);
        going.setMovie(movie);
        going.Play();
        // A fixed wait: removed a little later each time, so some removals fall inside the
        // opening.
        QThread::usleep(100 * (i % 30));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(going.settle());
    }
}

} // namespace

namespace {

// A sound server that takes connections and never answers, then is gone: the previews' sinks open
// aside all the while. Nothing waits on it: the pictures show, a Play holds its first frame until
// the sink is open, and a Stop, another clip or the preview's end while it opens are safe. With
// the server gone, each preview plays silent on the program's clock, as with no device.
TEST_F(PreviewPlayerTest, TheSoundOpensAsideAndAPlayBeforeItStartsOnceItIsOpen)
{
    QTemporaryDir folder;
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(folder.filePath(QStringLiteral("native"))));
    const QByteArray oldServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(silent.fullServerName()));
    qunsetenv("TAVRODV_PREVIEW_AUDIO");
    const auto restore = qScopeGuard([&oldServer] {
        qputenv("TAVRODV_PREVIEW_AUDIO", "none");
        if (oldServer.isNull()) {
            qunsetenv("PULSE_SERVER");
        } else {
            qputenv("PULSE_SERVER", oldServer);
        }
    });

    auto going = std::make_unique<PreviewPlayer>();
    going->setMovie(open("one.mov"));
    going->Play();
    PreviewPlayer other;
    other.setDisplay(&second);
    player.setMovie(open("one.mov"));
    other.setMovie(open("two.mov"));
    ASSERT_TRUE(QTest::qWaitFor([&silent] { return silent.hasPendingConnections(); }));
    EXPECT_EQ(shown(), FramePattern::code(1, 0));
    going.reset(); // ends while its sink opens
    int plays = 0;
    int stops = 0;
    player.PlayEvent = [&plays] { ++plays; };
    player.StopEvent = [&stops] { ++stops; };
    player.setTimeValue(4);
    player.Play();
    other.Play();
    playFor(200, {&player, &other});
    EXPECT_FALSE(player.soundOpen());
    EXPECT_EQ(player.Rate(), 1);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(player.TimeValue(), 4) << "played before its sound could be heard";
    EXPECT_EQ(shown(), FramePattern::code(1, 4));
    other.Stop();
    EXPECT_EQ(other.Rate(), 0);
    other.setMovie(open("ntsc.mov"));

    // The server goes: each sink is found to have no device.
    silent.close();
    while (QLocalSocket *connection = silent.nextPendingConnection()) {
        delete connection;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.soundOpen() && other.soundOpen(); }, 10000));
    EXPECT_FALSE(player.audioSink()->hasDevice());
    EXPECT_FALSE(other.audioSink()->hasDevice());
    EXPECT_EQ(console.count("Preview: no audio device, previews play without sound"), 1);
    EXPECT_EQ(player.TimeValue(), 4);
    playFor(200, {&player, &other});
    EXPECT_EQ(player.TimeValue(), 9);
    EXPECT_EQ(shown(), FramePattern::code(1, 9));
    EXPECT_GT(player.levels().left, 0.05);
    EXPECT_EQ(other.Rate(), 0);
    EXPECT_EQ(other.TimeValue(), 0);
    player.Stop();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(plays, 1);
}

} // namespace
