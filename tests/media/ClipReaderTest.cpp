#include "platform/media/ClipReader.h"

#include "platform/media/FrameRate.h"
#include "tests/media/DvFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QTemporaryDir>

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

} // namespace
