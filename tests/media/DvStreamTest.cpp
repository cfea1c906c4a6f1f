#include "platform/media/EditableMovie.h"
#include "platform/media/Movie.h"
#include "platform/media/ProgramTimeline.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "tests/media/DvFixture.h"
#include "tests/media/FramePattern.h"
#include "tests/media/SampleCounter.h"
#include "tests/media/StreamCheck.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The DV stream as it leaves the program, read from outside: pictures and sound by FFmpeg's
// strict decoders, frame by frame and sample by sample, from counter clips (pictures that name
// their clip and frame, sound that numbers its samples).
class DvStreamTest : public TavroTest
{
protected:
    using Expected = StreamCheck::Expected;

    // Plays movie through the DV stream output to sink, every frame once, as fast as it goes.
    static void renderOffline(const std::shared_ptr<EditableMovie> &movie, const QString &sink)
    {
        VideoOutComponent component;
        component.UseDefault(0, movie->frameRate() == FrameRate::pal() ? 1 : 0);
        VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
        out.setRealTime(false);
        out.setSinkPath(sink);
        ASSERT_TRUE(out.Open());
        out.setMovie(movie);
        ASSERT_TRUE(out.Commence());
        movie->PlayMBS();
        (void)QTest::qWaitFor([&] { return out.framesSent() >= movie->TimeDuration(); }, 60000);
        out.Cease();
    }

    // Plays frames of a clip the program decodes and encodes (MPEG-2, made.mov), then frames of
    // a raw DV clip whose own frames go out as they are (own.dv), both made in folder, to sink.
    static void renderMadeThenOwn(const QString &folder, bool pal, int frames, const QString &sink)
    {
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        const QString made = QDir(folder).filePath(QStringLiteral("made.mov"));
        ASSERT_TRUE(FramePattern::writeClipAs(made, 1, frames, pal, {"-c:v", "mpeg2video"}));
        const QString own = DvFixture::make(folder, QStringLiteral("own.dv"), pal, frames);
        ASSERT_FALSE(own.isEmpty());
        auto movie =
            EditableMovie::create(QDir(folder).filePath(QStringLiteral("program.mov")), rate);
        for (const QString &path : {made, own}) {
            auto clip = Movie::open(path);
            ASSERT_TRUE(clip);
            ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, rate.secondsFromFrames(frames)));
        }
        renderOffline(movie, sink);
    }

    // Checks the whole stream at path against expected, frame by frame and sample by sample.
    static void checkFrames(const QString &path, bool pal, const std::vector<Expected> &expected)
    {
        StreamCheck::Sent sent;
        ASSERT_TRUE(StreamCheck::read(path, pal, &sent));
        ASSERT_EQ(sent.pictures.size(), expected.size());
        StreamCheck::check(sent, 0, pal, expected);
    }
};

TEST_F(DvStreamTest, AfterDamagedFramesEveryPictureGoesOutWithItsOwnSound)
{
    // A raw DV clip of 100 frames whose frames 40 to 44 are random bytes, between two good clips:
    // frame 39 is held, silent, for the five, then frame 45 and every one after it goes out with
    // its own sound, and the clip after it as well.
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        const int second = rate.timeScale();
        QTemporaryDir dir;
        const int lengths[] = {2 * second, 100, 2 * second};
        auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), rate);
        std::vector<Expected> expected;
        for (int clip = 1; clip <= 3; ++clip) {
            const QString path = dir.filePath(QStringLiteral("clip%1.dv").arg(clip));
            const int frames = lengths[clip - 1];
            ASSERT_TRUE(
                SampleCounter::writeClip(path, clip, frames, pal, {"-c:v", "copy"}, {"-f", "dv"}));
            if (clip == 2) {
                ASSERT_TRUE(DvFixture::damageFrames(path, pal, 40, 5));
            }
            auto movieClip = Movie::open(path);
            ASSERT_TRUE(movieClip);
            ASSERT_TRUE(movie->AppendMovieSegment(*movieClip, 0, rate.secondsFromFrames(frames)));
            for (int f = 0; f < frames; ++f) {
                const bool damaged = clip == 2 && f >= 40 && f < 45;
                expected.push_back(damaged ? Expected{2, 39, false} : Expected{clip, f});
            }
        }
        ASSERT_EQ(movie->TimeDuration(), qint64(expected.size()));
        const QString out = dir.filePath(QStringLiteral("out.dv"));
        renderOffline(movie, out);
        checkFrames(out, pal, expected);
        const std::vector<media::ClipFault> faults = movie->timeline()->takeFaults();
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].position, 2 * second + 40);
    }
}

TEST_F(DvStreamTest, AfterDamagedFramesA32kHzClipsSoundStaysBesideItsPictures)
{
    // Consumer DV's 32 kHz sound, resampled to 48 kHz: with frames 40 to 44 of 100 damaged, the
    // five are held silent and every frame after them sounds, to the clip's last (sound that came
    // five frames early left the last five silent). PAL: the ffmpeg tool makes no 32 kHz NTSC DV.
    QTemporaryDir dir;
    const QString path =
        DvFixture::make(dir.path(), QStringLiteral("clip.dv"), true, 100, "testsrc", 32000);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(DvFixture::damageFrames(path, true, 40, 5));
    auto clip = Movie::open(path);
    ASSERT_TRUE(clip);
    auto movie =
        EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), FrameRate::pal());
    ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, 4.0));
    const QString out = dir.filePath(QStringLiteral("out.dv"));
    renderOffline(movie, out);

    std::vector<qint16> sound;
    ASSERT_TRUE(SampleCounter::decodeStrictly(out, &sound));
    ASSERT_EQ(sound.size(), size_t(100 * 1920 * 2));
    std::vector<int> silent; // the frames without a sound
    for (int f = 0; f < 100; ++f) {
        const auto from = sound.begin() + qsizetype(f) * 1920 * 2;
        if (std::all_of(from, from + 1920 * 2, [](qint16 s) { return s == 0; })) {
            silent.push_back(f);
        }
    }
    EXPECT_EQ(silent, (std::vector<int>{40, 41, 42, 43, 44}));
}

TEST_F(DvStreamTest, EverySampleGoesOutInOrderAfterVeryShortRawDvClips)
{
    // Raw DV clips of 1 and 3 frames, whose own sound (the DV packing of their frames) is a
    // sample or two shorter than the program's share of samples for them at some positions,
    // played whole between others at every phase of NTSC's cycle of five frames: the stream's
    // sound is each clip's samples from its first on, one clip after the other, with no sample
    // made up between them, every sample of the short ones, and each clip's sound beside its
    // first frame.
    struct Source
    {
        const char *name;
        int frames;
    };

    const Source sources[] = {{"a.dv", 17}, {"b.dv", 1}, {"c.dv", 3}, {"d.mov", 12}};
    const int rows[] = {0, 1, 2, 1, 3, 2, 1, 1, 2, 0, 1, 2, 2, 1, 3, 1, 2, 1, 1, 1, 2, 0};
    for (const bool pal : {false, true}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
        QTemporaryDir dir;
        std::vector<std::shared_ptr<Movie>> clips;
        std::vector<qint64> ownSamples; // the samples each clip holds
        for (int c = 0; c < 4; ++c) {
            const QString path = dir.filePath(QString::fromLatin1(sources[c].name));
            const bool raw = path.endsWith(QLatin1String(".dv"));
            ASSERT_TRUE(SampleCounter::writeClip(path,
                                                 c + 1,
                                                 sources[c].frames,
                                                 pal,
                                                 {"-c:v", "copy"},
                                                 raw ? QStringList{"-f", "dv"} : QStringList{}));
            clips.push_back(Movie::open(path));
            ASSERT_TRUE(clips.back());
            std::vector<qint16> own;
            ASSERT_TRUE(SampleCounter::decodeStrictly(path, &own));
            ownSamples.push_back(qint64(own.size() / 2));
        }
        auto movie = EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), rate);
        std::vector<Expected> pictures;
        std::vector<qint64> starts; // each row's first frame
        for (const int c : rows) {
            starts.push_back(qint64(pictures.size()));
            ASSERT_TRUE(movie->AppendMovieSegment(
                *clips[size_t(c)], 0, rate.secondsFromFrames(sources[c].frames)));
            for (int f = 0; f < sources[c].frames; ++f) {
                pictures.push_back({c + 1, f});
            }
        }
        ASSERT_EQ(movie->TimeDuration(), qint64(pictures.size()));
        const QString out = dir.filePath(QStringLiteral("out.dv"));
        renderOffline(movie, out);
        EXPECT_EQ(FramePattern::read(out, pal ? 576 : 480).size(), pictures.size());

        // The stream's sound cut into runs of samples that follow on: one run a row.
        std::vector<qint16> sound;
        ASSERT_TRUE(SampleCounter::decodeStrictly(out, &sound));

        struct Run
        {
            qint64 at;
            SampleCounter::Sample first;
            qint64 length;
        };

        std::vector<Run> runs;
        qint64 zeros = 0; // zero samples between the first run and the last
        qint64 silent = 0;
        for (qint64 i = 0; i < qint64(sound.size() / 2); ++i) {
            const SampleCounter::Sample s = SampleCounter::sampleOf(sound[i * 2], sound[i * 2 + 1]);
            if (s.clip == 0) {
                ++silent;
                continue;
            }
            if (!runs.empty()) {
                zeros += silent;
            }
            silent = 0;
            const Run *last = runs.empty() ? nullptr : &runs.back();
            if (last
                && s
                       == SampleCounter::Sample{last->first.clip,
                                                last->first.number + last->length}) {
                ++runs.back().length;
            } else {
                runs.push_back({i, s, 1});
            }
        }
        EXPECT_EQ(zeros, 0) << "zero samples made up between clips";
        ASSERT_EQ(runs.size(), std::size(rows));
        for (size_t r = 0; r < runs.size(); ++r) {
            const int c = rows[r];
            SCOPED_TRACE(QStringLiteral("row %1 (%2 at frame %3)")
                             .arg(r)
                             .arg(QString::fromLatin1(sources[c].name))
                             .arg(starts[r])
                             .toStdString());
            EXPECT_EQ(runs[r].first, (SampleCounter::Sample{c + 1, 0}));
            // Beside its first frame: NTSC's sound may run up to a millisecond ahead after a row
            // of short clips, and the stream's packing holds it back by a sample or two.
            const qint64 late = runs[r].at - rate.samplesBefore(starts[r]);
            EXPECT_GE(late, pal ? 0 : -48);
            EXPECT_LE(late, pal ? 0 : 4);
            if (sources[c].frames <= 3) {
                EXPECT_EQ(runs[r].length, ownSamples[size_t(c)]); // every sample of it
            }
        }
    }
}

TEST_F(DvStreamTest, FramesTheProgramMakesCarryConsumerDvHeadersAndAClipsOwnFramesTheirs)
{
    // A clip the program decodes and encodes (MPEG-2), then a raw DV clip whose own frames go out
    // as they are (made by the ffmpeg tool, whose NTSC frames name the professional variant,
    // 001): the header block of every DIF sequence of the frames the program made names consumer
    // DV (APT, AP1, AP2 and AP3 all 000), and the clip's frames keep their own headers.
    const int frames = 6;
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const int frameBytes = pal ? 144000 : 120000;
        const int sequences = pal ? 12 : 10;
        QTemporaryDir dir;
        const QString own = dir.filePath(QStringLiteral("own.dv"));
        const QString out = dir.filePath(QStringLiteral("out.dv"));
        ASSERT_NO_FATAL_FAILURE(renderMadeThenOwn(dir.path(), pal, frames, out));

        QFile stream(out);
        QFile source(own);
        ASSERT_TRUE(stream.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        const QByteArray sent = stream.readAll();
        const QByteArray ownFrames = source.readAll();
        ASSERT_EQ(sent.size(), 2 * frames * frameBytes);
        ASSERT_GE(ownFrames.size(), frames * frameBytes);
        EXPECT_EQ(ownFrames[4] & 0x07, pal ? 0 : 1); // the clip's own application ID
        for (int f = 0; f < 2 * frames; ++f) {
            for (int q = 0; q < sequences; ++q) {
                const qsizetype at = qsizetype(f) * frameBytes + qsizetype(q) * 12000;
                const QByteArray header = sent.mid(at, 8);
                SCOPED_TRACE(QStringLiteral("frame %1 sequence %2: %3")
                                 .arg(f)
                                 .arg(q)
                                 .arg(QString::fromLatin1(header.toHex(' ')))
                                 .toStdString());
                ASSERT_EQ(header[0] & 0xE0, 0); // a header block
                ASSERT_EQ(uchar(header[1]) >> 4, q);
                if (f < frames) {
                    // APT (3 bits of byte 4), then AP1 to AP3 under their transmitting flags.
                    EXPECT_EQ(uchar(header[4]), 0xF8);
                    for (int i = 5; i < 8; ++i) {
                        EXPECT_EQ(header[i] & 0x07, 0) << i;
                    }
                } else {
                    const qsizetype mine =
                        qsizetype(f - frames) * frameBytes + qsizetype(q) * 12000;
                    EXPECT_EQ(header, ownFrames.mid(mine, 8));
                }
            }
        }
        // The frames made are whole DV of the standard, read strictly.
        EXPECT_EQ(FramePattern::read(out, pal ? 576 : 480).size(), size_t(2 * frames));
    }
}

TEST_F(DvStreamTest, EachFrameIsWhatFFmpegsDvMuxerMakesOfItsPictureAndSound)
{
    // A clip the program encodes, then a raw DV clip whose own frames go out, each longer than a
    // second: the ffmpeg tool's DV muxer, given the stream's pictures and sound again, writes the
    // very same bytes (time codes, recording dates and times, the sound's packs and its samples).
    const int frames = 40;
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        QTemporaryDir dir;
        const QString own = dir.filePath(QStringLiteral("own.dv"));
        const QString out = dir.filePath(QStringLiteral("out.dv"));
        ASSERT_NO_FATAL_FAILURE(renderMadeThenOwn(dir.path(), pal, frames, out));
        const QString again = dir.filePath(QStringLiteral("again.dv"));
        ASSERT_TRUE(DvFixture::run({QStringLiteral("-i"),
                                    out,
                                    QStringLiteral("-c"),
                                    QStringLiteral("copy"),
                                    QStringLiteral("-f"),
                                    QStringLiteral("dv"),
                                    again}));
        QFile sent(out);
        QFile muxed(again);
        ASSERT_TRUE(sent.open(QIODevice::ReadOnly) && muxed.open(QIODevice::ReadOnly));
        const QByteArray a = sent.readAll();
        const QByteArray b = muxed.readAll();
        const int frameBytes = pal ? 144000 : 120000;
        ASSERT_EQ(a.size(), 2 * frames * frameBytes);
        ASSERT_EQ(b.size(), a.size());
        int differing = 0;
        for (qsizetype i = 0; i < a.size() && differing < 5; ++i) {
            if (a[i] != b[i]) {
                ++differing;
                ADD_FAILURE() << "frame " << i / frameBytes << " byte " << i % frameBytes << ": "
                              << int(uchar(a[i])) << " where the muxer writes " << int(uchar(b[i]));
                i = (i / frameBytes + 1) * frameBytes - 1; // one a frame
            }
        }
    }
}

} // namespace
