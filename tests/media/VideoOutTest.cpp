#include "platform/media/VideoOut.h"

#include "platform/media/EditableMovie.h"
#include "platform/media/MonitorPort.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/ProgramTimeline.h"
#include "platform/media/ScreenOutput.h"
#include "platform/media/VideoOutComponent.h"
#include "tests/media/DvFixture.h"
#include "tests/media/FramePattern.h"
#include "tests/media/LateFrames.h"
#include "tests/media/SampleCounter.h"
#include "tests/media/ScreenSoundCheck.h"
#include "tests/media/ToneClips.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Witness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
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
        (void)QTest::qWaitFor(done, 20000);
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
    waitUntil([&] { return movie->TimeValue() >= movie->TimeDuration(); });
    EXPECT_EQ(movie->TimeValue(), 12);
    out.Cease();
    EXPECT_GT(out.framesSent(), 0);
    EXPECT_EQ(probe(dir.filePath(QStringLiteral("out.dv")),
                    QStringLiteral("stream=codec_name,width,height,r_frame_rate")),
              QStringLiteral("codec_name=dvvideo\nwidth=720\nheight=576\nr_frame_rate=25/1"));
}

// The console says at the output's first start whether its threads got their real-time priority
// (what this process is allowed decides which), and not again at the next start.
TEST_F(VideoOutTest, TheConsoleSaysOnceWhetherTheOutputsThreadsGotTheirRealTimePriority)
{
    useSystemClock();
    bool allowed = false;
    std::thread probe([&allowed] {
        sched_param priority{};
        priority.sched_priority = sched_get_priority_min(SCHED_RR);
        allowed = pthread_setschedparam(pthread_self(), SCHED_RR, &priority) == 0;
    });
    probe.join();
    QTemporaryDir dir;
    auto movie = palProgram(dir, 12);
    ASSERT_TRUE(movie);
    VideoOut out(VideoOutComponent(), QStringLiteral("TAVRO DV VideoOut"));
    const auto said = [this] {
        QStringList lines;
        for (const QString &line : console) {
            if (line.startsWith(QStringLiteral("DV out: the output's threads run"))) {
                lines << line;
            }
        }
        return lines;
    };
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        play(out, dir.filePath(QStringLiteral("out%1.dv").arg(start)), movie);
        waitUntil([&] { return !said().isEmpty() && out.framesSent() > 2; });
        out.Cease();
        movie->StopMBS();
        movie->setTimeValue(0);
    }
    const QStringList lines = said();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    if (allowed) {
        EXPECT_EQ(lines[0],
                  QStringLiteral("DV out: the output's threads run at real-time priority"));
    } else {
        EXPECT_TRUE(lines[0].startsWith(
            QStringLiteral("DV out: the output's threads run without real-time priority (")))
            << lines[0].toStdString();
    }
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

TEST_F(VideoOutTest, EveryFrameOfAClipAirsWhateverItsContainersStartTimeAndGop)
{
    // Containers that start late (an MPEG-2 program stream at 0.54 s) and codecs whose pictures
    // hang on a group of 12: the clip from its first frame, from an in point inside a group, and
    // again from its first frame after another segment of it.
    struct Case
    {
        const char *name;
        const char *file;
        QStringList codec;
    };

    const Case cases[] = {
        {"MPEG-2 program stream", "clip.mpg", {"-c:v", "mpeg2video", "-g", "12", "-bf", "2"}},
        {"MPEG-2 transport stream", "clip.ts", {"-c:v", "mpeg2video", "-g", "12", "-bf", "2"}},
        {"H.264 with B-frames", "clip.mp4", {"-c:v", "libx264", "-g", "12", "-bf", "2"}},
    };
    const int frames = 40;
    for (const bool pal : {true, false}) {
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pal ? " PAL" : " NTSC"));
            QTemporaryDir dir;
            const QString path = dir.filePath(QString::fromLatin1(c.file));
            ASSERT_TRUE(FramePattern::writeClipThrough(
                path, 1, frames, pal, c.codec + QStringList{QStringLiteral("-an")}));
            auto clip = Movie::open(path);
            ASSERT_TRUE(clip);
            auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), rate);
            std::vector<int> expected;
            for (const auto &[in, length] : {std::pair{0, frames}, {13, 10}, {0, 5}}) {
                ASSERT_TRUE(movie->AppendMovieSegment(
                    *clip, rate.secondsFromFrames(in), rate.secondsFromFrames(length)));
                for (int f = in; f < in + length; ++f) {
                    expected.push_back(FramePattern::code(1, f));
                }
            }
            ASSERT_EQ(movie->TimeDuration(), qint64(expected.size()));
            renderOffline(movie, dir.filePath(QStringLiteral("out.dv")));
            EXPECT_EQ(FramePattern::read(dir.filePath(QStringLiteral("out.dv")), pal ? 576 : 480),
                      expected);
        }
    }
}

// An interlaced MPEG-2 picture with MP2 sound in a program stream (a DVD's): its container starts
// at half a second and leaves the last pictures without times, so that it states a length short
// of its frames. First in the program and after a DV clip, every picture airs once in order, and
// its sound is every sample FFmpeg's own decoder makes of it, beside its pictures.
TEST_F(VideoOutTest, EveryFrameOfAProgramStreamAirsWhateverItsContainerSaysItsLengthIs)
{
    // Whether the last picture of the file at path comes without a time of its own.
    const auto lastPictureUntimed = [](const QString &path) {
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"),
                      {"-v",
                       "error",
                       "-select_streams",
                       "v:0",
                       "-show_entries",
                       "frame=best_effort_timestamp",
                       "-of",
                       "csv=p=0",
                       path});
        ffprobe.waitForFinished(30000);
        QByteArray last;
        for (const QByteArray &line : ffprobe.readAllStandardOutput().split('\n')) {
            last = line.trimmed().isEmpty() ? last : line.trimmed();
        }
        return last.startsWith("N/A");
    };
    const int frames = 60;
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        QTemporaryDir dir;
        const QString dv = dir.filePath(QStringLiteral("dv.mov"));
        const QString ps = dir.filePath(QStringLiteral("dvd.mpg"));
        ASSERT_TRUE(SampleCounter::writeClip(dv, 1, 10, pal, {"-c:v", "copy"}));
        // How the multiplexer packs pictures depends on their sizes: a little noise in them, more
        // or less, gives a stream whose last picture carries no time.
        bool untimed = false;
        for (int noise = 8; noise <= 24 && !untimed; noise += 4) {
            ASSERT_TRUE(SampleCounter::writeClip(ps,
                                                 2,
                                                 frames,
                                                 pal,
                                                 {"-vf",
                                                  QStringLiteral("noise=alls=%1:allf=t").arg(noise),
                                                  "-c:v",
                                                  "mpeg2video",
                                                  "-flags",
                                                  "+ilme+ildct",
                                                  "-g",
                                                  "12",
                                                  "-bf",
                                                  "2"},
                                                 {"-c:a", "mp2", "-b:a", "192k", "-f", "vob"}));
            untimed = lastPictureUntimed(ps);
        }
        ASSERT_TRUE(untimed);
        auto dvClip = Movie::open(dv);
        auto psClip = Movie::open(ps);
        ASSERT_TRUE(dvClip && psClip);
        EXPECT_EQ(psClip->TimeDuration(), frames);
        // The clip's sound as FFmpeg decodes it, from the stream's own start.
        std::vector<qint16> own;
        ASSERT_TRUE(SampleCounter::decodeStrictly(ps, &own));

        for (const bool afterDv : {false, true}) {
            SCOPED_TRACE(afterDv ? "after a DV clip" : "first");
            auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), rate);
            std::vector<int> expected;
            if (afterDv) {
                ASSERT_TRUE(movie->AppendMovieSegment(*dvClip, 0, dvClip->DurationMBS()));
                for (int f = 0; f < 10; ++f) {
                    expected.push_back(FramePattern::code(1, f));
                }
            }
            const qint64 start = movie->TimeDuration();
            ASSERT_TRUE(movie->AppendMovieSegment(*psClip, 0, psClip->DurationMBS()));
            for (int f = 0; f < frames; ++f) {
                expected.push_back(FramePattern::code(2, f));
            }
            const QString out = dir.filePath(QStringLiteral("out.dv"));
            renderOffline(movie, out);
            EXPECT_EQ(FramePattern::read(out, pal ? 576 : 480), expected);

            // The clip's samples as they went out, from its first frame's: the decoder's own, in
            // order, started within a frame of where they lie beside the first picture.
            std::vector<qint16> sound;
            ASSERT_TRUE(SampleCounter::decodeStrictly(out, &sound));
            // NTSC's packing of 1600 or 1602 samples a frame may put a few silent ones first.
            size_t lead = 0;
            while (!pal && lead < 4 && sound[lead * 2] == 0 && sound[lead * 2 + 1] == 0) {
                ++lead;
            }
            const size_t first = (lead + size_t(rate.samplesBefore(start))) * 2;
            const size_t length = size_t(rate.samplesBefore(frames - 1)) * 2;
            ASSERT_GE(sound.size(), first + length);
            const std::vector<qint16> aired(sound.begin() + qint64(first),
                                            sound.begin() + qint64(first + length));
            const auto at = std::search(own.begin(), own.end(), aired.begin(), aired.end());
            ASSERT_NE(at, own.end()) << "the clip's sound did not go out whole and in order";
            EXPECT_EQ((at - own.begin()) % 2, 0);
            EXPECT_LE((at - own.begin()) / 2, rate.programSamplesInFrame(0));
        }
    }
}

TEST_F(VideoOutTest, ADamagedDvFrameNeverReachesTheStreamAndIsReportedOnce)
{
    // Random bytes over two frames in the middle of a DV clip: the last good frame stands in for
    // them, every frame of the stream decodes strictly, and the damage is told once.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mov"));
    const int frames = 20;
    ASSERT_TRUE(FramePattern::writeClip(path, 1, frames, true));
    ASSERT_TRUE(DvFixture::damageMiddle(path));
    auto clip = Movie::open(path);
    ASSERT_TRUE(clip);
    auto movie =
        EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), FrameRate::pal());
    ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
    renderOffline(movie, dir.filePath(QStringLiteral("out.dv")));

    const std::vector<int> sent = FramePattern::read(dir.filePath(QStringLiteral("out.dv")), 576);
    ASSERT_EQ(sent.size(), size_t(frames));
    int held = 0;
    for (int f = 0; f < frames; ++f) {
        if (sent[size_t(f)] != FramePattern::code(1, f)) {
            ++held;
            EXPECT_EQ(sent[size_t(f)], sent[size_t(f) - 1]) << f;
        }
    }
    EXPECT_GE(held, 1);
    EXPECT_LE(held, 2);
    const std::vector<media::ClipFault> faults = movie->timeline()->takeFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_FALSE(faults[0].atStart);
    EXPECT_TRUE(faults[0].what.contains(QStringLiteral("damaged DV frame")))
        << faults[0].what.toStdString();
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

TEST_F(VideoOutTest, EverySampleOfEveryClipGoesOutInOrderAcrossFramesAndBoundaries)
{
    // Clips whose sound is a sample counter, played from in points off the NTSC packing's cycle of
    // five frames: a raw DV stream (its sound inside its DV frames) and DV in a QuickTime movie
    // (its sound a track of its own) go out as their own frames, MPEG-2 is decoded and encoded.
    struct Row
    {
        int clip;
        int in;
        int frames;
    };

    const Row rows[] = {{1, 3, 17},
                        {2, 7, 12},
                        {3, 4, 9},
                        {1, 11, 1},
                        {1, 12, 8},
                        {3, 13, 6},
                        {2, 1, 23},
                        {1, 29, 4},
                        {3, 22, 11}};
    const int clipFrames = 40;
    for (const bool pal : {false, true}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        QTemporaryDir dir;
        const QString paths[] = {dir.filePath(QStringLiteral("clip1.dv")),
                                 dir.filePath(QStringLiteral("clip2.mov")),
                                 dir.filePath(QStringLiteral("clip3.mov"))};
        ASSERT_TRUE(
            SampleCounter::writeClip(paths[0], 1, clipFrames, pal, {"-c:v", "copy"}, {"-f", "dv"}));
        ASSERT_TRUE(SampleCounter::writeClip(paths[1], 2, clipFrames, pal, {"-c:v", "copy"}));
        ASSERT_TRUE(SampleCounter::writeClip(
            paths[2], 3, clipFrames, pal, {"-c:v", "mpeg2video", "-g", "4", "-bf", "2"}));
        std::vector<std::shared_ptr<Movie>> clips;
        for (const QString &path : paths) {
            clips.push_back(Movie::open(path));
            ASSERT_TRUE(clips.back()) << path.toStdString();
        }

        for (const bool realTime : {false, true}) {
            SCOPED_TRACE(realTime ? "in real time" : "offline");
            // The program's sound: each row's frames take their share of the program's samples
            // (1920 a frame, or 8008 every five NTSC frames), running on from the in point's.
            auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), rate);
            std::vector<SampleCounter::Sample> expected;
            std::vector<int> pictures;
            qint64 start = 0;
            for (const Row &row : rows) {
                ASSERT_TRUE(movie->AppendMovieSegment(*clips[size_t(row.clip - 1)],
                                                      rate.secondsFromFrames(row.in),
                                                      rate.secondsFromFrames(row.frames)));
                const qint64 samples =
                    rate.samplesBefore(start + row.frames) - rate.samplesBefore(start);
                for (qint64 n = 0; n < samples; ++n) {
                    expected.push_back({row.clip, rate.samplesBefore(row.in) + n});
                }
                for (int f = row.in; f < row.in + row.frames; ++f) {
                    pictures.push_back(FramePattern::code(row.clip, f));
                }
                start += row.frames;
            }
            ASSERT_EQ(movie->TimeDuration(), start);

            const QString out = dir.filePath(QStringLiteral("out.dv"));
            std::vector<int> shown;
            qint64 held = 0; // frames held before play
            if (realTime) {
                // On air: the first frame is held (silent) until play starts, the last after. A
                // frame skipped or sent again, late, breaks the sound where it is, as it must: a
                // miss for the witness to judge, and the sound is not checked.
                useSystemClock();
                Witness::watch();
                LateFrames late;
                VideoOut output(VideoOutComponent(), QStringLiteral("TAVRO DV VideoOut"));
                output.setSinkPath(out);
                ASSERT_TRUE(output.Open() && (output.setMovie(movie), output.Commence()));
                waitForFrames(output, 5); // the first frame held
                movie->PlayMBS();
                waitUntil([&] { return movie->TimeValue() >= movie->TimeDuration(); });
                waitForFrames(output, output.framesSent() + 5); // the last frame held
                output.Cease();
                if (late.reportMisses() > 0) {
                    continue;
                }
                shown = FramePattern::read(out, pal ? 576 : 480);
                while (shown.size() > 1 && shown[0] == shown[1]) {
                    shown.erase(shown.begin());
                    ++held;
                }
                while (shown.size() > 1 && shown.back() == shown[shown.size() - 2]) {
                    shown.pop_back();
                }
            } else {
                renderOffline(movie, out);
                shown = FramePattern::read(out, pal ? 576 : 480);

                // The stream keeps the standard's packing over its whole length.
                const std::vector<int> packing = SampleCounter::samplesPerFrame(out);
                ASSERT_EQ(qint64(packing.size()), start);
                const int ntscCycle[] = {1600, 1602, 1602, 1602, 1602};
                int offCycle = 0;
                for (size_t f = 0; f < packing.size(); ++f) {
                    offCycle += packing[f] != (pal ? 1920 : ntscCycle[f % 5]);
                }
                EXPECT_EQ(offCycle, 0);
            }
            EXPECT_EQ(shown, pictures);

            // Every sample, as FFmpeg's decoders read the stream with strict error checking: the
            // program's sound in order after the silence of the frames held before it and at
            // most a few samples more (the packing's phase; none for PAL), nothing lost,
            // repeated or zeroed.
            std::vector<qint16> sound;
            ASSERT_TRUE(SampleCounter::decodeStrictly(out, &sound));
            size_t lead = 0;
            while (lead * 2 < sound.size() && sound[lead * 2] == 0 && sound[lead * 2 + 1] == 0) {
                ++lead;
            }
            const qint64 heldSamples =
                pal ? held * 1920
                    : held / 5 * 8008 + std::array<qint64, 5>{0, 1600, 3202, 4804, 6406}[held % 5];
            EXPECT_GE(qint64(lead), heldSamples);
            EXPECT_LE(qint64(lead) - heldSamples, pal ? 0 : 4);
            const size_t compared = std::min(expected.size(), sound.size() / 2 - lead);
            EXPECT_GE(compared + 4, expected.size());
            size_t wrong = 0;
            QString first;
            for (size_t i = 0; i < compared; ++i) {
                const auto got =
                    SampleCounter::sampleOf(sound[(lead + i) * 2], sound[(lead + i) * 2 + 1]);
                if (!(got == expected[i]) && wrong++ == 0) {
                    first = QStringLiteral("sample %1: clip %2 sample %3 where clip %4 sample %5")
                                .arg(i)
                                .arg(got.clip)
                                .arg(got.number)
                                .arg(expected[i].clip)
                                .arg(expected[i].number);
                }
            }
            EXPECT_EQ(wrong, 0u) << first.toStdString() << " after " << lead << " silent";
        }
    }
}

TEST_F(VideoOutTest, PicturesKeepTheirShapeInTheProgramsFrame)
{
    // White pictures of other shapes, each played through the DV stream output; the rows and
    // columns of the decoded stream show where each picture lies in the 4:3 frame.
    struct Case
    {
        const char *name;
        QString size;
        QStringList codec;
        QString suffix;
        bool pal;           // for a DV clip: of the program's standard
        double shownWidth;  // of the frame's width
        double shownHeight; // of the frame's height
        const char *displayAspect;
    };

    const QStringList mpeg2 = {"-c:v", "mpeg2video", "-q:v", "2"};
    const Case cases[] = {
        {"16:9 MPEG-2, anamorphic",
         "720x576",
         mpeg2 + QStringList{"-aspect", "16:9"},
         ".mov",
         true,
         1.0,
         0.75,
         "4:3"},
        {"H.264 1280x720",
         "1280x720",
         {"-c:v", "libx264", "-pix_fmt", "yuv420p"},
         ".mkv",
         true,
         1.0,
         0.75,
         "4:3"},
        {"H.264 upright 608x1080",
         "608x1080",
         {"-c:v", "libx264", "-pix_fmt", "yuv420p"},
         ".mkv",
         true,
         0.4222,
         1.0,
         "4:3"},
        {"4:3 MPEG-2",
         "720x576",
         mpeg2 + QStringList{"-aspect", "4:3"},
         ".mov",
         true,
         1.0,
         1.0,
         "4:3"},
        {"16:9 DV of the program, its own frames", "", {}, ".dv", true, 1.0, 1.0, "16:9"},
    };
    for (const bool pal : {true, false}) {
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        const int height = pal ? 576 : 480;
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(c.name, pal ? "PAL" : "NTSC").toStdString());
            QTemporaryDir dir;
            const QString clipPath = dir.filePath(QStringLiteral("clip") + c.suffix);
            const QString size = c.size.isEmpty() ? (pal ? "720x576" : "720x480") : c.size;
            QStringList args{"-f",
                             "lavfi",
                             "-i",
                             QStringLiteral("color=c=white:size=%1:rate=%2:duration=0.5")
                                 .arg(size, pal ? "25" : "30000/1001")};
            if (c.suffix == ".dv") {
                args << "-vf"
                     << "setsar=" + QString(pal ? "64/45" : "32/27") << "-target"
                     << (pal ? "pal-dv" : "ntsc-dv") << "-an";
            } else {
                args << c.codec;
            }
            ASSERT_TRUE(DvFixture::run(args << clipPath));
            auto clip = Movie::open(clipPath);
            ASSERT_TRUE(clip);
            auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), rate);
            ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, rate.secondsFromFrames(5)));
            const QString out = dir.filePath(QStringLiteral("out.dv"));
            renderOffline(movie, out);

            EXPECT_EQ(probe(out, QStringLiteral("stream=display_aspect_ratio")),
                      QStringLiteral("display_aspect_ratio=") + c.displayAspect);
            const QByteArray grey = DvFixture::decodeGrey(out);
            ASSERT_GE(grey.size(), 720 * height);
            const auto *last =
                reinterpret_cast<const uchar *>(grey.constData()) + grey.size() - 720 * height;
            // The white part's extent along the middle row and the middle column.
            int whiteColumns = 0;
            int whiteRows = 0;
            for (int x = 0; x < 720; ++x) {
                whiteColumns += last[(height / 2) * 720 + x] > 128;
            }
            for (int y = 0; y < height; ++y) {
                whiteRows += last[y * 720 + 360] > 128;
            }
            EXPECT_NEAR(whiteColumns, c.shownWidth * 720, 4);
            EXPECT_NEAR(whiteRows, c.shownHeight * height, 4);
            // Bars are black, and centred.
            if (c.shownWidth < 1.0 || c.shownHeight < 1.0) {
                EXPECT_LT(last[4 * 720 + 4], 40);
            }
            EXPECT_EQ(last[(height / 2) * 720 + 360 - whiteColumns / 2 + 2] > 128, true);
            EXPECT_EQ(last[(height / 2 - whiteRows / 2 + 2) * 720 + 360] > 128, true);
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

TEST_F(VideoOutTest, APauseHoldsTheFrameOnAirAndPlayGoesOnWithTheNextOne)
{
    // Paused and resumed twice: the stream, each held frame once, is every frame once in order
    // (never the frame before the one on air), and each frame sounds once (the held one does not
    // play again after it).
    useSystemClock();
    Witness::watch();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mov"));
    const int frames = 75;
    ASSERT_TRUE(FramePattern::writeClipWithTone(path, 1, frames, true));
    auto clip = Movie::open(path);
    ASSERT_TRUE(clip);
    auto movie =
        EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), FrameRate::pal());
    ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
    VideoOut out(VideoOutComponent(), QStringLiteral("TAVRO DV VideoOut"));
    const QString sink = dir.filePath(QStringLiteral("out.dv"));
    LateFrames late;
    play(out, sink, movie);
    for (const qint64 at : {20, 45}) {
        waitUntil([&] { return movie->TimeValue() >= at; });
        QTest::qWait(17); // a fixed wait: the stop placed somewhere inside a frame
        movie->StopMBS();
        waitForFrames(out, out.framesSent() + 8); // stopped: the frame held goes out again
        movie->PlayMBS();
    }
    waitUntil([&] { return movie->TimeValue() >= frames; });
    waitForFrames(out, out.framesSent() + 5); // the last frame held
    out.Cease();

    const std::vector<int> sent = FramePattern::read(sink, 576);
    const std::vector<qint16> sound = DvFixture::decodeSound(sink);
    const size_t frameSamples = 1920 * 2;
    ASSERT_GE(sound.size(), sent.size() * frameSamples);
    std::map<int, int> sounding; // how many frames of each picture went out with sound
    for (size_t i = 0; i < sent.size(); ++i) {
        const auto from = sound.begin() + qsizetype(i * frameSamples);
        sounding[sent[i]] +=
            std::any_of(from, from + qsizetype(frameSamples), [](qint16 s) { return s != 0; });
    }
    for (const auto &[code, times] : sounding) {
        EXPECT_LE(times, 1) << code;
    }
    std::vector<int> played;
    std::unique_copy(sent.begin(), sent.end(), std::back_inserter(played));
    ASSERT_FALSE(played.empty());
    played.erase(played.begin(), std::find(played.begin(), played.end(), FramePattern::code(1, 0)));
    EXPECT_TRUE(std::is_sorted(played.begin(), played.end()))
        << "the picture stepped back; went out: " << FramePattern::describe(sent);
    if (late.reportSkipped() == 0) { // else frames are missing, each a miss
        std::vector<int> expected;
        for (int f = 0; f < frames; ++f) {
            expected.push_back(FramePattern::code(1, f));
        }
        EXPECT_EQ(played, expected);
    }
}

TEST_F(VideoOutTest, AStartFollowsTheFrameOnAirWithItsFirstFrame)
{
    // A program that begins on a large H.264 clip with B-frames (slow to open), stopped, cut back
    // to its first frame with the next clip appended behind it and played, as a start does: the
    // first play airs the clip from its first frame, and the start's first frame follows the
    // frame held on air directly, with no other picture between. A frame skipped to keep time (a
    // large picture decoded on a busy machine) is not what is tested here: then the pictures that
    // went out are each in their place.
    useSystemClock();
    Witness::watch();
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        QTemporaryDir dir;
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        const int height = pal ? 576 : 480;
        std::vector<std::shared_ptr<Movie>> clips;
        for (const int id : {1, 2}) {
            const QString path = dir.filePath(QStringLiteral("clip%1.mov").arg(id));
            ASSERT_TRUE(FramePattern::writeClipAs(path, id, 30, pal, FramePattern::largeH264()));
            clips.push_back(Movie::open(path));
            ASSERT_TRUE(clips.back());
        }
        const QString sink = dir.filePath(QStringLiteral("out.dv"));
        auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), rate);
        ASSERT_TRUE(movie->AppendMovieSegment(*clips[0], 0, clips[0]->DurationMBS()));
        VideoOutComponent component;
        component.UseDefault(0, pal ? 1 : 0);
        VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
        LateFrames lateFrames;
        play(out, sink, movie);
        waitForFrames(out, 1); // the play's clock starts with its first frame on air
        waitUntil([&] { return movie->TimeValue() >= 15; });
        movie->StopMBS();
        waitForFrames(out, out.framesSent() + 5); // stopped: the frame held goes out again
        movie->setSelectionStartFramesMBS(1);
        movie->setSelectionLengthFramesMBS(movie->TimeDuration() - 1);
        ASSERT_EQ(movie->DeleteMovieSelectionMBS(), 0);
        movie->setTimeValue(movie->TimeDuration());
        waitForFrames(out, out.framesSent() + 3); // and cut while the frame held goes out
        ASSERT_TRUE(movie->AppendMovieSegment(*clips[1], 0, clips[1]->DurationMBS()));
        movie->PlayMBS();
        waitUntil([&] { return movie->TimeValue() >= 20; });
        waitForFrames(out, out.framesSent() + 5);
        out.Cease();

        std::vector<int> sent = FramePattern::read(sink, height);
        sent.erase(sent.begin(), std::find(sent.begin(), sent.end(), FramePattern::code(1, 0)));
        std::vector<int> played;
        std::unique_copy(sent.begin(), sent.end(), std::back_inserter(played));
        const std::vector<LateFrames::Late> late = lateFrames.late();
        if (std::any_of(late.begin(), late.end(), [](const auto &l) { return l.frames > 0; })) {
            // Each clip's pictures in order, clip 1's then clip 2's: nothing else between.
            const auto second = std::find_if(
                played.begin(), played.end(), [](int code) { return code / 2048 == 2; });
            EXPECT_TRUE(
                std::is_sorted(played.begin(), played.end())
                && std::all_of(played.begin(), second, [](int code) { return code / 2048 == 1; })
                && std::all_of(second, played.end(), [](int code) { return code / 2048 == 2; }))
                << "went out: " << FramePattern::describe(sent);
            continue;
        }
        // Clip 1 from its first frame to the one held, then clip 2 from its first frame.
        ASSERT_GE(played.size(), 30u) << "went out: " << FramePattern::describe(sent);
        const auto second = std::find(played.begin(), played.end(), FramePattern::code(2, 0));
        ASSERT_TRUE(second != played.end())
            << "clip 2 frame 0 never went out; went out: " << FramePattern::describe(sent);
        const qsizetype held = second - played.begin();
        EXPECT_GE(held, 10) << "pictures of clip 1; went out: " << FramePattern::describe(sent);
        for (qsizetype i = 0; i < played.end() - played.begin(); ++i) {
            const int expected =
                i < held ? FramePattern::code(1, int(i)) : FramePattern::code(2, int(i - held));
            ASSERT_EQ(FramePattern::name(played[size_t(i)]), FramePattern::name(expected))
                << "picture " << i
                << " (each counted once); went out: " << FramePattern::describe(sent);
        }
    }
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

// Each kind of clip is heard at its own pitch and level in the DV stream of either standard: a
// clip's sound resampled from its own rate, its channels 1 and 2 the program's pair, a mono clip
// at unity on both. Measured in the stream as FFmpeg's decoders read it.
TEST_F(VideoOutTest, EveryKindOfClipSoundsAtItsPitchAndLevelInTheStream)
{
    QTemporaryDir dir;
    std::vector<std::shared_ptr<Movie>> clips;
    const std::vector<ToneClips::Kind> kinds = ToneClips::kinds();
    for (const ToneClips::Kind &kind : kinds) {
        clips.push_back(Movie::open(ToneClips::make(dir.path(), kind, 25)));
        ASSERT_TRUE(clips.back()) << kind.name;
    }
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), rate);
        std::vector<qint64> starts;
        for (const auto &clip : clips) {
            starts.push_back(movie->TimeDuration());
            ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, 0.8));
        }
        starts.push_back(movie->TimeDuration());
        const QString out = dir.filePath(QStringLiteral("out.dv"));
        renderOffline(movie, out);
        std::vector<qint16> sound;
        ASSERT_TRUE(SampleCounter::decodeStrictly(out, &sound));
        for (size_t i = 0; i < kinds.size(); ++i) {
            SCOPED_TRACE(kinds[i].name);
            // The clip's span in the stream, but for 10 ms at each end.
            const qint64 first = rate.samplesBefore(starts[i]) + 480;
            const qint64 count = rate.samplesBefore(starts[i + 1]) - 480 - first;
            for (const int channel : {0, 1}) {
                EXPECT_NEAR(ToneClips::pitchHz(sound, first, count, channel),
                            kinds[i].hz,
                            kinds[i].hz / 500.0);
                EXPECT_NEAR(
                    ToneClips::levelDb(sound, first, count, channel), ToneClips::kToneDb, 0.5);
            }
        }
    }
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
    EXPECT_TRUE(player.currentFrame().isNull());

    player.show();
    waitUntil([&] { return !player.currentFrame().isNull(); });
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
    qint64 received = 0;
    char buffer[65536];
    waitUntil([&] {
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        received += n > 0 ? n : 0;
        return received >= 144000;
    });
    ::close(reader);
    EXPECT_GE(received, 144000); // a whole DV frame came through
    const auto reported = [this] {
        return std::count_if(console.begin(), console.end(), [](const QString &line) {
            return line.startsWith(QStringLiteral("DV out: the reader closed the pipe"));
        });
    };
    waitUntil([&] { return reported() > 0; });
    QTest::qWait(200); // nothing more within 200 ms
    EXPECT_EQ(reported(), 1);
    const qint64 position = movie->TimeValue();
    waitUntil([&] { return movie->TimeValue() > position; });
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
    // What the pipe had no room for would be seen after the stop: given up, not a failure.
    EXPECT_TRUE(console.filter(QStringLiteral("DV out: the reader")).isEmpty());
    ::close(reader);
}

// A sink whose writes fail (a full disk) is reported once on the console: by the next frame sent
// after the failure, or, where the failure comes at the last frame, when the output stops.
TEST_F(VideoOutTest, ASinkThatCannotBeWrittenIsReportedOnceAlsoAtTheLastFrame)
{
    const struct
    {
        const char *name;
        int frames;
    } cases[] = {{"the last frame's write fails", 1}, {"frames are sent after the failure", 3}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        QTemporaryDir dir;
        auto movie = palProgram(dir, c.frames);
        ASSERT_TRUE(movie);
        VideoOut out(VideoOutComponent(), QStringLiteral("TAVRO DV VideoOut"));
        out.setRealTime(false);
        play(out, QStringLiteral("/dev/full"), movie);
        waitForFrames(out, c.frames);
        out.Cease();
        const QStringList reported =
            console.filter(QStringLiteral("DV out: cannot write /dev/full: No space left"));
        EXPECT_EQ(reported.size(), 1) << console.join('\n').toStdString();
    }
}

TEST_F(VideoOutTest, APipeTakesEveryDvFrameInOrderWhetherItHasRoomOrFills)
{
    // A clip's own DV frame goes into a pipe with room for it at once, and through the writer's
    // queue while the reader pauses and the pipe fills: the stream holds the frames in order
    // across both ways and the changes between them.
    useSystemClock();
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        QTemporaryDir dir;
        auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), rate);
        std::vector<int> expected;
        for (int c = 1; c <= 2; ++c) {
            const QString path = dir.filePath(QStringLiteral("clip%1.mov").arg(c));
            ASSERT_TRUE(FramePattern::writeClip(path, c, 30, pal));
            auto clip = Movie::open(path);
            ASSERT_TRUE(clip);
            ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
            for (int f = 0; f < 30; ++f) {
                expected.push_back(FramePattern::code(c, f));
            }
        }
        const QString pipe = makePipe(dir);
        const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        // The reader takes all that comes, except for 0.6 s a little way in.
        QByteArray stream;
        std::atomic<bool> done{false};
        std::thread reading([&] {
            QElapsedTimer since;
            since.start();
            std::vector<char> buffer(1 << 16);
            const auto drain = [&] {
                for (ssize_t n; (n = ::read(reader, buffer.data(), buffer.size())) > 0;) {
                    stream.append(buffer.data(), n);
                }
            };
            while (!done) {
                if (since.elapsed() < 800 || since.elapsed() > 1400) {
                    drain();
                }
                // A fixed wait, the reader's pace: it takes what has come every 5 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            drain();
        });
        VideoOutComponent component;
        component.UseDefault(0, pal ? 1 : 0);
        VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
        play(out, pipe, movie);
        waitUntil([&] { return movie->TimeValue() >= movie->TimeDuration(); });
        waitForFrames(out, out.framesSent() + 5); // the last frame held
        out.Cease();
        done = true;
        reading.join();
        ::close(reader);

        QFile kept(dir.filePath(QStringLiteral("out.dv")));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write(stream);
        kept.close();
        std::vector<int> decoded = FramePattern::read(kept.fileName(), pal ? 576 : 480);
        // A held frame (before the play, past the end) goes out again and again: once here.
        decoded.erase(std::unique(decoded.begin(), decoded.end()), decoded.end());
        // The codes of the list rise: what went out is the list in order, less the frames the
        // output counted as skipped to keep time (none on a quiet machine).
        EXPECT_TRUE(std::is_sorted(decoded.begin(), decoded.end()));
        EXPECT_TRUE(
            std::includes(expected.begin(), expected.end(), decoded.begin(), decoded.end()));
        EXPECT_LE(qint64(expected.size() - decoded.size()), out.framesLate());
        EXPECT_GE(decoded.size(), expected.size() / 2);
    }
}

// The meter reads the sound on air: a frame's levels are read once the output presents the frame,
// as the position is, not when the frame is handed over. A clip whose sound steps from quiet to
// loud at frame 50 plays through the DV pipe, read in real time by a reader a second and a half
// behind (the output's queue holds about a second), and through the Screen output (its sound
// stream's lead, a fifth of a second), PAL and NTSC: the first loud level is read with frame 50
// on air, not while the frames before it are.
TEST_F(VideoOutTest, TheMeterReadsEachFramesSoundWhenTheFrameIsPresented)
{
    useSystemClock();
    Witness::watch();
    constexpr qint64 kStep = 50;
    SoundServer server;
    QString noServer;
    const bool sounding = server.start(&noServer);
    for (const bool screen : {false, true}) {
        for (const bool pal : {true, false}) {
            SCOPED_TRACE(std::string(screen ? "Screen " : "DV pipe ") + (pal ? "PAL" : "NTSC"));
            if (screen && !sounding) {
                ADD_FAILURE() << "no sound server for the Screen output: "
                              << noServer.toStdString();
                continue;
            }
            QTemporaryDir dir;
            const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
            const qint64 stepSample = kStep * 48000 * rate.den / rate.num;
            const QString path = dir.filePath(QStringLiteral("step.mov"));
            ASSERT_TRUE(FramePattern::writeClipWithSound(
                path,
                1,
                100,
                pal,
                QStringLiteral("aevalsrc=exprs=if(lt(n\\,%1)\\,0.01\\,0.5)*sin(2*PI*1000*n/48000)"
                               ":s=48000:c=stereo")
                    .arg(stepSample)));
            auto clip = Movie::open(path);
            ASSERT_TRUE(clip);
            auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), rate);
            ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));

            VideoOutComponent component;
            std::atomic<bool> done{false};
            std::atomic<bool> taking{false}; // the reader has taken its first frame
            std::thread reader;
            int fd = -1;
            const auto stopReading = qScopeGuard([&] {
                done = true;
                if (reader.joinable()) {
                    reader.join(); // the output has ended the stream, or the next frame does
                }
                if (fd >= 0) {
                    ::close(fd);
                }
            });
            if (screen) {
                ASSERT_TRUE(ScreenSoundCheck::useScreen(component));
            } else {
                component.UseDefault(0, pal ? 1 : 0);
                const QString pipe = makePipe(dir);
                fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(fcntl(fd, F_SETFL, 0), 0);
                // Reads the stream a frame a period, from a second and a half on.
                reader = std::thread([&, fd, pal] {
                    const auto period = std::chrono::nanoseconds(rate.nsecsOfFrame(1));
                    std::vector<char> frame(pal ? 144000 : 120000);
                    auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
                    while (!done) {
                        std::this_thread::sleep_until(next); // a fixed pace: a frame a period
                        next += period;
                        for (size_t got = 0; got < frame.size();) {
                            const ssize_t n = ::read(fd, frame.data() + got, frame.size() - got);
                            if (n <= 0) {
                                return;
                            }
                            got += size_t(n);
                        }
                        taking = true;
                    }
                });
            }
            VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
            out.setSinkPath(screen ? QString() : dir.filePath(QStringLiteral("dv.pipe")));
            out.setAudioDevice(SoundServer::sinkName());
            ASSERT_TRUE(out.Open());
            out.setMovie(movie);
            ASSERT_TRUE(out.Commence());
            // Held frames fill what the output holds ahead: the pipe's queue until its reader
            // takes from it, the Screen output's sound stream its lead.
            waitUntil(
                [&] { return (screen || taking) && out.framesSent() >= rate.framesInMsecs(1000); });
            movie->PlayMBS();
            (void)movie->audioLevels();
            // The position at the first loud level read, and at the read before it.
            qint64 loudAt = -1;
            qint64 before = -1;
            qint64 readNs = 0;
            qint64 gapNs = 0;
            QElapsedTimer waited;
            waited.start();
            for (qint64 position = 0; position < kStep + 5 && waited.elapsed() < 15000;) {
                QTest::qWait(2); // a poll step: the levels read every 2 ms
                const AudioLevels levels = movie->audioLevels();
                const qint64 nowNs = media::steadyNowNs();
                gapNs = nowNs - readNs;
                readNs = nowNs;
                const qint64 last = std::exchange(position, movie->TimeValue());
                if (loudAt < 0 && std::max(levels.left, levels.right) > 0.25) {
                    loudAt = position;
                    before = last;
                    break;
                }
            }
            out.Cease();
            ASSERT_GE(loudAt, 0) << "no loud level read";
            EXPECT_GE(loudAt, kStep - 1)
                << "the meter ran ahead of the frame on air, read at steady " << readNs
                << " ns with frame " << loudAt << " on air (" << before << " at the read before)";
            if (loudAt > kStep + 1) {
                // Held up since the step went on air, the reads or the output.
                const qint64 periodNs = rate.nsecsOfFrame(1);
                Witness::miss(
                    QStringLiteral("the meter came late, read with frame %1 on air, %2 ms "
                                   "after the read before")
                        .arg(loudAt)
                        .arg(gapNs / 1000000),
                    std::min(readNs - gapNs, readNs - (loudAt - kStep + 1) * periodNs),
                    readNs);
            }
        }
    }
}

// Behind, the Screen output puts a picture late only where it stays up longer than it takes to
// put: one the next would follow at once is passed over, so its drawing does not hold the next
// up. Times in ms from the picture's; a frame is 40 ms and a picture takes 3 ms onto the screen.
TEST(ScreenOutputTest, APictureBehindIsPassedOverOnlyWhereTheNextWouldFollowItAtOnce)
{
    struct Case
    {
        const char *what;
        double nowMs;
        double nextMs;
        double showMs;
        bool passedOver;
    };

    const Case cases[] = {
        {"put in its time", -3.0, 40.0, 3.0, false},
        {"early", -20.0, 40.0, 3.0, false},
        {"late within a frame, up 19 ms", 18.0, 40.0, 3.0, false},
        // After a stall: the picture before drawn 37 ms late, this one would be up 0.2 ms.
        {"up for less than a put", 36.8, 40.0, 3.0, true},
        {"the next's time come too", 38.0, 40.0, 3.0, true},
        {"a slow screen, late and up longer than a put", 5.0, 40.0, 15.0, false},
        // A put of 25 ms: 15 ms late, it would be up 25 ms, most of its frame.
        {"a slow screen, a little late", -10.0, 40.0, 25.0, false},
    };
    const auto ns = [](double ms) { return qint64(ms * 1e6); };
    for (const Case &c : cases) {
        EXPECT_EQ(media::ScreenOutput::passesOver(0, ns(c.nextMs), ns(c.showMs), ns(c.nowMs)),
                  c.passedOver)
            << c.what;
    }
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
    waitForFrames(out, 2);
    EXPECT_GE(out.framesSent(), 2); // the held first frame goes out while the movie stands
    out.Cease();
}

} // namespace

namespace {

// The Screen output's window keeps the program's 4:3 picture whole on any screen: pillarboxed on
// a wide one, letterboxed on a tall one, black around; a screen of its own shape is filled.
TEST(ScreenShapeTest, TheProgramsPictureKeepsItsShapeOnAnyScreen)
{
    struct Case
    {
        QSize screen;
        QRect picture;
    };

    const Case cases[] = {{{1600, 1000}, {133, 0, 1333, 1000}},
                          {{1920, 1080}, {240, 0, 1440, 1080}},
                          {{1024, 1280}, {0, 256, 1024, 768}},
                          {{800, 600}, {0, 0, 800, 600}}};
    QImage white(720, 576, QImage::Format_RGB32);
    white.fill(Qt::white);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen.width());
        MoviePlayer window;
        window.setPictureShape(QSize(4, 3));
        window.resize(c.screen);
        window.show();
        window.showFrame(white);
        const QImage shown = window.grab().toImage();
        ASSERT_EQ(shown.size(), c.screen);
        // White exactly over the picture, black around it.
        for (int y : {0, c.screen.height() / 2, c.screen.height() - 1}) {
            for (int x : {0, c.screen.width() / 2, c.screen.width() - 1}) {
                const bool inside = c.picture.contains(x, y);
                EXPECT_EQ(qGray(shown.pixel(x, y)) > 128, inside) << x << "," << y;
            }
        }
        for (const QPoint edge : {c.picture.topLeft(), c.picture.bottomRight()}) {
            EXPECT_GT(qGray(shown.pixel(edge)), 128) << edge.x() << "," << edge.y();
        }
        const QPoint beyond = c.picture.bottomRight() + QPoint(1, 1);
        if (QRect(QPoint(0, 0), c.screen).contains(beyond)) {
            EXPECT_LT(qGray(shown.pixel(beyond)), 128);
        }
        EXPECT_EQ(window.monitorPort()->shownSize(), c.picture.size())
            << "the output makes its pictures at the size shown";
    }
}

} // namespace
