#include "platform/media/ClipReader.h"

#include "platform/media/Clip.h"
#include "platform/media/FrameRate.h"
#include "tests/media/DvFixture.h"
#include "tests/media/FramePattern.h"
#include "tests/media/SampleCounter.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/packet.h>
}

#include <vector>

namespace {

using media::ClipReader;
using media::OutputFormat;

// A raw DV file's sound as a reader gives it beside its pictures (where it comes from the frames
// read for the pictures) and as one that reads only sound gives it (an input of its own): the
// same samples, through plays in order, jumps of both sides and sound read ahead of the pictures.
class ClipReaderTest : public TavroTest
{
protected:
    struct Step
    {
        qint64 from;     // the first program frame of a run
        qint64 frames;   // frames played on from it
        qint64 soundLag; // frames the sound is read ahead of (-) or behind (+) the pictures
    };

    // The sound of each frame of each run, in order, the pictures read first (when asked).
    static std::vector<qint16> play(const QString &path,
                                    const OutputFormat &format,
                                    const std::vector<Step> &steps,
                                    bool pictures)
    {
        QString error;
        std::unique_ptr<ClipReader> reader = ClipReader::open(path, format, &error);
        EXPECT_TRUE(reader) << error.toStdString();
        std::vector<qint16> sound;
        if (!reader) {
            return sound;
        }
        for (const Step &step : steps) {
            for (qint64 i = step.from; i < step.from + step.frames; ++i) {
                if (pictures) {
                    EXPECT_TRUE(reader->dvFrame(i + step.soundLag) || i + step.soundLag >= 100);
                }
                const int samples = int(format.rate.programSamplesInFrame(i));
                std::vector<qint16> out(size_t(samples) * 2);
                const int got = reader->sound(format.rate.samplesBefore(i), samples, out.data());
                sound.insert(sound.end(), out.begin(), out.end());
                sound.push_back(qint16(got)); // how many lay before the end, as a mark
            }
        }
        EXPECT_EQ(reader->takeFailure(), QString());
        return sound;
    }
};

TEST_F(ClipReaderTest, ARawDvClipsSoundReadWithItsPicturesIsTheSoundReadApart)
{
    struct Case
    {
        const char *name;
        bool pal;
        int sampleRate;
        bool damaged; // frames 40 to 44 random bytes
    };

    const Case cases[] = {{"PAL 48 kHz", true, 48000, false},
                          {"NTSC 48 kHz", false, 48000, false},
                          {"PAL 32 kHz", true, 32000, false},
                          {"PAL, damaged frames", true, 48000, true},
                          {"NTSC, damaged frames", false, 48000, true}};
    // In order from the start; a jump ahead within a second and one back; sound read ahead of the
    // pictures and behind them; to the end of the clip.
    const std::vector<Step> steps = {
        {0, 30, 0}, {36, 20, 0}, {10, 8, 0}, {20, 12, -9}, {33, 5, 0}, {50, 12, 3}, {80, 20, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = DvFixture::make(dir.path(),
                                             QStringLiteral("clip.dv"),
                                             c.pal,
                                             100,
                                             QStringLiteral("testsrc"),
                                             c.sampleRate);
        ASSERT_FALSE(path.isEmpty());
        if (c.damaged) {
            ASSERT_TRUE(DvFixture::damageFrames(path, c.pal, 40, 5));
        }
        const OutputFormat format = c.pal ? OutputFormat{FrameRate::pal(), 720, 576}
                                          : OutputFormat{FrameRate::ntsc(), 720, 480};
        const std::vector<qint16> beside = play(path, format, steps, true);
        const std::vector<qint16> apart = play(path, format, steps, false);
        ASSERT_EQ(beside.size(), apart.size());
        EXPECT_TRUE(beside == apart);

        if (c.sampleRate == 48000 && !c.damaged) {
            // Played in order from its first frame, the sound is the file's, sample for sample, as
            // the ffmpeg tool decodes it.
            const std::vector<qint16> whole = play(path, format, {{0, 100, 0}}, true);
            const std::vector<qint16> reference = DvFixture::decodeSound(path);
            std::vector<qint16> samples;
            for (qint64 i = 0, at = 0; i < 100; ++i) {
                const qint64 n = format.rate.programSamplesInFrame(i) * 2;
                samples.insert(samples.end(), whole.begin() + at, whole.begin() + at + n);
                at += n + 1;
            }
            ASSERT_GE(reference.size(), samples.size() - 8);
            const size_t common = std::min(samples.size(), reference.size());
            EXPECT_TRUE(std::equal(
                samples.begin(), samples.begin() + qsizetype(common), reference.begin()));
        }
    }
}

TEST_F(ClipReaderTest, ARawDvClipsFramesKeepTheirPlacesPastDamagedFirstFramesAndAPartLastOne)
{
    // A counter clip of raw DV whose first 2 frames are random bytes and whose file ends half-way
    // through its 31st frame: it is 30 frames long. Read in jumps, each frame is its own (the
    // first two damaged) with its own samples beside it (none of their own beside the damaged), and
    // the part frame is no frame. NTSC's sound is placed by the file's own packing, learned from
    // frames 2 to 6.
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const OutputFormat format = pal ? OutputFormat{FrameRate::pal(), 720, 576}
                                        : OutputFormat{FrameRate::ntsc(), 720, 480};
        const int frameBytes = pal ? 144000 : 120000;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.dv"));
        ASSERT_TRUE(SampleCounter::writeClip(path, 2, 31, pal, {"-c:v", "copy"}, {"-f", "dv"}));
        ASSERT_TRUE(DvFixture::damageFrames(path, pal, 0, 2));
        ASSERT_TRUE(QFile::resize(path, 30 * frameBytes + frameBytes / 2));
        QString error;
        const auto clip = media::Clip::probe(path, &error);
        ASSERT_TRUE(clip) << error.toStdString();
        EXPECT_EQ(clip->description().lengthFrames, 30);
        std::unique_ptr<ClipReader> reader = ClipReader::open(path, format, &error);
        ASSERT_TRUE(reader) << error.toStdString();

        const qint64 order[] = {23, 2, 7, 29, 0, 1, 3, 18};
        QFile frames(dir.filePath(QStringLiteral("frames.dv")));
        ASSERT_TRUE(frames.open(QIODevice::WriteOnly));
        std::vector<int> expected;
        for (const qint64 i : order) {
            SCOPED_TRACE(i);
            EXPECT_EQ(reader->isDamaged(i), i < 2);
            const AVPacket *packet = reader->dvFrame(i);
            ASSERT_TRUE(packet);
            if (i >= 2) {
                frames.write(reinterpret_cast<const char *>(packet->data), packet->size);
                expected.push_back(FramePattern::code(2, int(i)));
            }
            const qint64 first = format.rate.samplesBefore(i);
            const int samples = int(format.rate.programSamplesInFrame(i));
            std::vector<qint16> out(size_t(samples) * 2);
            EXPECT_EQ(reader->sound(first, samples, out.data()), samples);
            int wrong = 0;
            for (int n = 0; n < samples; ++n) {
                const SampleCounter::Sample s = SampleCounter::sampleOf(out[n * 2], out[n * 2 + 1]);
                const SampleCounter::Sample own{2, first + n};
                // NTSC: the last samples of frame 1's share may lie in frame 2 of the file.
                wrong += s == own || (i < 2 && s == SampleCounter::Sample{}) ? 0 : 1;
            }
            EXPECT_EQ(wrong, 0) << "samples not the clip's own at their place";
        }
        frames.close();
        EXPECT_EQ(FramePattern::read(frames.fileName(), format.height), expected);
        // The part frame: nothing of it is read, picture or sound.
        const AVPacket *last = reader->dvFrame(30);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->pos, 29 * frameBytes);
        std::vector<qint16> out(2000 * 2);
        EXPECT_EQ(reader->sound(format.rate.samplesBefore(30), 1000, out.data()), 0);
        EXPECT_EQ(reader->takeFailure(), QString());
    }
}

} // namespace
