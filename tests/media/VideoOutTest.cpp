#include "platform/media/VideoOut.h"

#include "platform/media/EditableMovie.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/VideoOutComponent.h"
#include "tests/media/DvFixture.h"
#include "tests/media/FramePattern.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class VideoOutTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        qunsetenv("TAVRODV_DV_OUT");
    }

    // The output threads pace on the wall clock: these tests run on the system clock.
    void useSystemClock() { Clock::setCurrent(nullptr); }

    // Plays movie through the DV stream output to sink, every frame once, as fast as it goes.
    static void renderOffline(const std::shared_ptr<EditableMovie> &movie, const QString &sink)
    {
        VideoOutComponent component;
        component.UseDefault(0, movie->frameRate() == FrameRate::pal() ? 1 : 0);
        VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
        out.setRealTime(false);
        play(out, sink, movie);
        waitForFrames(out, movie->TimeDuration());
        out.Cease();
    }

    // Opens out with sink, starts it on movie and plays the movie.
    static void
    play(VideoOut &out, const QString &sink, const std::shared_ptr<EditableMovie> &movie)
    {
        out.setSinkPath(sink);
        ASSERT_TRUE(out.Open());
        out.setMovie(movie);
        ASSERT_TRUE(out.Commence());
        movie->PlayMBS();
    }

    // Runs the event loop until done() holds (or a generous while has passed).
    template <typename Done> static void waitUntil(Done done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 20000) {
            QTest::qWait(5);
        }
    }

    // Runs the event loop until out has sent frames frames.
    static void waitForFrames(const VideoOut &out, qint64 frames)
    {
        waitUntil([&] { return out.framesSent() >= frames; });
    }

    // A PAL program of copies of a clip of frames frames (a DV fixture in dir).
    static std::shared_ptr<EditableMovie>
    palProgram(const QTemporaryDir &dir, int frames, int copies = 1)
    {
        auto clip =
            Movie::open(DvFixture::make(dir.path(), QStringLiteral("clip.dv"), true, frames));
        auto movie =
            EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), FrameRate::pal());
        for (int i = 0; clip && i < copies; ++i) {
            EXPECT_TRUE(movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
        }
        return clip ? movie : nullptr;
    }

    // A named pipe in dir.
    static QString makePipe(const QTemporaryDir &dir)
    {
        const QString pipe = dir.filePath(QStringLiteral("dv.pipe"));
        EXPECT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        return pipe;
    }

    static QString probe(const QString &path, const QString &entries)
    {
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"),
                       QStringLiteral("error"),
                       QStringLiteral("-count_frames"),
                       QStringLiteral("-select_streams"),
                       QStringLiteral("v:0"),
                       QStringLiteral("-show_entries"),
                       entries,
                       QStringLiteral("-of"),
                       QStringLiteral("default=nw=1"),
                       path});
        ffprobe.waitForFinished(30000);
        return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
    }
};

TEST_F(VideoOutTest, ListsFirewireAndScreenAndNoCardWhereThereIsNone)
{
    VideoOutComponent component;
    ASSERT_GE(component.flavorcount(), 1);
    EXPECT_EQ(component.Name(0), QStringLiteral("Firewire"));
    EXPECT_EQ(component.NumberOfModes(0), 2);
    EXPECT_EQ(component.DisplayModeName(0, 0), QStringLiteral("Apple Firewire NTSC"));
    EXPECT_EQ(component.DisplayModeName(0, 1), QStringLiteral("Apple Firewire PAL"));
    for (int i = 0; i < component.flavorcount(); ++i) {
        EXPECT_FALSE(component.Name(i).startsWith(QStringLiteral("DeckLink")));
    }
    EXPECT_EQ(component.DisplayModeName(0, 2), QString());
    EXPECT_EQ(component.Name(99), QString());
}

TEST_F(VideoOutTest, WritesTheProgramAsADvStreamInRealTime)
{
    useSystemClock();
    QTemporaryDir dir;
    auto movie = palProgram(dir, 12);
    ASSERT_TRUE(movie);

    VideoOutComponent component;
    component.UseDefault(0, 1);
    VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
    out.setSinkPath(dir.filePath(QStringLiteral("out.dv")));
    QString error;
    ASSERT_TRUE(out.Open(&error)) << error.toStdString();
    out.setMovie(movie);
    ASSERT_TRUE(out.Commence(&error)) << error.toStdString();
    movie->PlayMBS();
    QElapsedTimer waited;
    waited.start();
    while (movie->TimeValue() < movie->TimeDuration() && waited.elapsed() < 10000) {
        QTest::qWait(10);
    }
    EXPECT_EQ(movie->TimeValue(), 12);
    out.Cease();
    EXPECT_GT(out.framesSent(), 0);
    EXPECT_EQ(probe(dir.filePath(QStringLiteral("out.dv")),
                    QStringLiteral("stream=codec_name,width,height,r_frame_rate")),
              QStringLiteral("codec_name=dvvideo\nwidth=720\nheight=576\nr_frame_rate=25/1"));
}

TEST_F(VideoOutTest, EveryFrameOfEverySegmentGoesOutOnceInOrder)
{
    // Offline rendering: each frame that plays goes out exactly once, whatever the machine's load,
    // whether it is a DV frame as it is or a picture decoded and encoded.
    struct Segment
    {
        int clip;
        double in;
        double duration;
    };

    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        QTemporaryDir dir;
        std::vector<std::shared_ptr<Movie>> clips;
        for (int c = 0; c < 4; ++c) {
            const QString path = dir.filePath(QStringLiteral("clip%1.mov").arg(c));
            // The fourth is MPEG-2 with B-frames: decoded in order, its pictures reordered.
            ASSERT_TRUE(
                c < 3 ? FramePattern::writeClip(path, c + 1, 8, pal)
                      : FramePattern::writeClipAs(
                          path, c + 1, 8, pal, {"-c:v", "mpeg2video", "-g", "4", "-bf", "2"}));
            clips.push_back(Movie::open(path));
            ASSERT_TRUE(clips.back());
        }
        const Segment segments[] = {{0, 0.0, 8.0},
                                    {1, rate.secondsFromFrames(3), rate.secondsFromFrames(1)},
                                    {3, rate.secondsFromFrames(5), rate.secondsFromFrames(3)},
                                    {2, rate.secondsFromFrames(2), rate.secondsFromFrames(3)},
                                    {3, rate.secondsFromFrames(1), rate.secondsFromFrames(2)},
                                    {1, 0.0, rate.secondsFromFrames(2)}};
        auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), rate);
        std::vector<int> expected;
        for (const Segment &s : segments) {
            ASSERT_TRUE(movie->AppendMovieSegment(*clips[size_t(s.clip)], s.in, s.duration));
            const qint64 first = rate.framesFromSeconds(s.in);
            const qint64 frames =
                std::min<qint64>(rate.framesFromSeconds(s.in + s.duration), 8) - first;
            for (qint64 f = first; f < first + frames; ++f) {
                expected.push_back(FramePattern::code(s.clip + 1, int(f)));
            }
        }
        ASSERT_EQ(movie->TimeDuration(), qint64(expected.size()));

        renderOffline(movie, dir.filePath(QStringLiteral("out.dv")));
        EXPECT_EQ(FramePattern::read(dir.filePath(QStringLiteral("out.dv")), pal ? 576 : 480),
                  expected);
    }
}

TEST_F(VideoOutTest, ADvClipOfTheStandardGoesOutAsItsOwnFramesWithItsSoundAtTheLevel)
{
    struct Case
    {
        const char *name;
        int sampleRate;
        int level;
    };

    const Case cases[] = {{"48 kHz at unity: copied", 48000, 256},
                          {"48 kHz at half level: scaled", 48000, 128},
                          {"32 kHz: resampled", 32000, 256}};
    const int frames = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = DvFixture::make(
            dir.path(), QStringLiteral("clip.mov"), true, frames, "testsrc", c.sampleRate);
        auto clip = Movie::open(path);
        ASSERT_TRUE(clip);
        auto movie =
            EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), FrameRate::pal());
        ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
        movie->setVolumeMBS(c.level);
        const QString out = dir.filePath(QStringLiteral("out.dv"));
        renderOffline(movie, out);

        // The pictures are the clip's own, not decoded and encoded again (which changes them).
        const QByteArray pictures = DvFixture::decodeGrey(out);
        EXPECT_EQ(pictures.size(), 720 * 576 * frames);
        EXPECT_TRUE(pictures == DvFixture::decodeGrey(path).left(pictures.size()));

        const std::vector<qint16> sound = DvFixture::decodeSound(out);
        const std::vector<qint16> own = DvFixture::decodeSound(path);
        const size_t samples = size_t(frames) * 1920 * 2;
        ASSERT_GE(sound.size(), samples);
        ASSERT_GE(own.size(), samples);
        if (c.sampleRate == 48000) {
            size_t wrong = 0;
            for (size_t i = 0; i < samples; ++i) {
                wrong += sound[i] != int(own[i]) * c.level / 256;
            }
            EXPECT_EQ(wrong, 0u);
        } else {
            const auto power = [samples](const std::vector<qint16> &s) {
                double sum = 0;
                for (size_t i = 0; i < samples; ++i) {
                    sum += double(s[i]) * s[i];
                }
                return sum;
            };
            EXPECT_NEAR(power(sound) / power(own), 1.0, 0.1);
        }
    }
}

TEST_F(VideoOutTest, AStoppedProgramHoldsItsFrameInSilence)
{
    useSystemClock();
    QTemporaryDir dir;
    auto movie = palProgram(dir, 25, 4);
    ASSERT_TRUE(movie);
    VideoOut out(VideoOutComponent(), QStringLiteral("TAVRO DV VideoOut"));
    const QString sink = dir.filePath(QStringLiteral("out.dv"));
    play(out, sink, movie);
    waitUntil([&] { return movie->TimeValue() >= 25; });
    movie->StopMBS();
    const qint64 sentAtStop = out.framesSent();
    waitForFrames(out, sentAtStop + 25);
    out.Cease();

    // The tone went out while playing; the frames held after the stop are silent.
    const std::vector<qint16> sound = DvFixture::decodeSound(sink);
    const size_t frame = 1920 * 2;
    ASSERT_GE(sound.size(), 40 * frame);
    EXPECT_TRUE(
        std::any_of(sound.begin(), sound.begin() + 20 * frame, [](qint16 s) { return s != 0; }));
    EXPECT_TRUE(
        std::all_of(sound.end() - 20 * frame, sound.end(), [](qint16 s) { return s == 0; }));
}

TEST_F(VideoOutTest, AClipOfTheOtherStandardIsConvertedToTheProgramsFrames)
{
    QTemporaryDir dir;
    auto pal = Movie::open(DvFixture::make(dir.path(), QStringLiteral("pal.dv"), true, 25));
    ASSERT_TRUE(pal);
    auto movie =
        EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), FrameRate::ntsc());
    ASSERT_TRUE(movie->AppendMovieSegment(*pal, 0, pal->DurationMBS()));
    EXPECT_EQ(movie->TimeDuration(), 30); // one second at 30000/1001
    renderOffline(movie, dir.filePath(QStringLiteral("out.dv")));
    EXPECT_EQ(probe(dir.filePath(QStringLiteral("out.dv")),
                    QStringLiteral("stream=codec_name,width,height,nb_read_frames")),
              QStringLiteral("codec_name=dvvideo\nwidth=720\nheight=480\nnb_read_frames=30"));
    // Its picture is scaled to the program's frame, not left black: the test pattern's grey
    // levels span far more than black's.
    const QByteArray grey = DvFixture::decodeGrey(dir.filePath(QStringLiteral("out.dv")));
    ASSERT_EQ(grey.size(), 720 * 480 * 30);
    const QByteArray last = grey.right(720 * 480);
    const auto [darkest, brightest] =
        std::minmax_element(reinterpret_cast<const uchar *>(last.constData()),
                            reinterpret_cast<const uchar *>(last.constData()) + last.size());
    EXPECT_GT(*brightest - *darkest, 100);
}

TEST_F(VideoOutTest, MirrorsFramesIntoThePlayerAtTheSizeShownOnlyWhileShown)
{
    useSystemClock();
    QTemporaryDir dir;
    auto movie = palProgram(dir, 25, 8);
    ASSERT_TRUE(movie);
    VideoOutComponent component;
    VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
    MoviePlayer player;
    player.resize(360, 288);
    ASSERT_TRUE(out.Open());
    out.setMovie(movie);
    ASSERT_TRUE(out.Commence());
    out.SetEchoPort(&player);
    movie->PlayMBS();

    // Hidden, the player gets no pictures, yet the meter reads the sound that goes out.
    waitUntil([&] { return movie->audioLevels().left > 0.0; });
    EXPECT_GT(movie->audioLevels().left, 0.0);
    EXPECT_EQ(player.framesShown(), 0);

    player.show();
    waitUntil([&] { return player.framesShown() > 0; });
    EXPECT_GT(player.framesShown(), 0);
    EXPECT_EQ(player.currentFrame().size(), QSize(360, 288));
    out.SetEchoPort(nullptr);
    EXPECT_EQ(out.framesSent(), 0); // no sink: nothing is written
    // No other media framework is loaded, nor Qt 5 into this Qt 6 program.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray loaded = maps.readAll();
    EXPECT_FALSE(loaded.contains("libmlt"));
    EXPECT_FALSE(loaded.contains("libQt5"));
}

TEST_F(VideoOutTest, APipeWhoseReaderGoesAwayIsReportedOnceAndPlayoutGoesOn)
{
    useSystemClock();
    QTemporaryDir dir;
    const QString pipe = makePipe(dir);
    auto movie = palProgram(dir, 5, 20);
    ASSERT_TRUE(movie);
    VideoOut out(VideoOutComponent(), QStringLiteral("TAVRO DV VideoOut"));
    out.setSinkPath(pipe);
    ASSERT_TRUE(out.Open());
    out.setMovie(movie);
    ASSERT_TRUE(out.Commence()); // no reader yet: nothing blocks
    movie->PlayMBS();

    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    QElapsedTimer waited;
    waited.start();
    qint64 received = 0;
    char buffer[65536];
    while (received < 144000 && waited.elapsed() < 10000) {
        QTest::qWait(5);
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        received += n > 0 ? n : 0;
    }
    ::close(reader);
    EXPECT_GE(received, 144000); // a whole DV frame came through
    const auto reported = [this] {
        return std::count_if(console.begin(), console.end(), [](const QString &line) {
            return line.startsWith(QStringLiteral("DV out: the reader closed the pipe"));
        });
    };
    waited.restart();
    while (reported() == 0 && waited.elapsed() < 10000) {
        QTest::qWait(5);
    }
    QTest::qWait(200);
    EXPECT_EQ(reported(), 1);
    const qint64 position = movie->TimeValue();
    QTest::qWait(100);
    EXPECT_GT(movie->TimeValue(), position);
    out.Cease();
}

TEST_F(VideoOutTest, CeaseDoesNotWaitForAReaderThatStoppedReading)
{
    useSystemClock();
    QTemporaryDir dir;
    const QString pipe = makePipe(dir);
    auto movie = palProgram(dir, 5);
    ASSERT_TRUE(movie);
    // A reader that opens the pipe and never reads: the pipe fills with the first frame.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    VideoOut out(VideoOutComponent(), QStringLiteral("TAVRO DV VideoOut"));
    play(out, pipe, movie);
    waitForFrames(out, 5);
    out.Cease(); // returns although the writer is stuck on the full pipe
    EXPECT_FALSE(out.isRunning());
    ::close(reader);
}

TEST_F(VideoOutTest, TheScreenOutputShowsTheProgramFullScreen)
{
    useSystemClock();
    VideoOutComponent component;
    int screen = -1;
    for (int i = 0; i < component.flavorcount(); ++i) {
        screen = component.Name(i) == QStringLiteral("Screen") ? i : screen;
    }
    ASSERT_GE(screen, 0);
    ASSERT_GE(component.NumberOfModes(screen), 1);
    component.UseDefault(screen, 0);
    QTemporaryDir dir;
    auto movie = palProgram(dir, 3);
    ASSERT_TRUE(movie);
    VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
    ASSERT_TRUE(out.Open());
    out.setMovie(movie);
    ASSERT_TRUE(out.Commence());
    QElapsedTimer waited;
    waited.start();
    while (out.framesSent() < 2 && waited.elapsed() < 10000) {
        QTest::qWait(5);
    }
    EXPECT_GE(out.framesSent(), 2); // the held first frame goes out while the movie stands
    out.Cease();
}

} // namespace
