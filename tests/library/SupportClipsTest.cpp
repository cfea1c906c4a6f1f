/*
 * Tests building the four support clips, black block and countdown in PAL and NTSC, in
 * Documents/TAVRODV under the test home. checkonclips builds whichever clips are absent, while
 * makecountdown and makeblackmovie each write one clip and step BuildProgressWin's progress bar.
 * countdownPictureForFrame and countdownPicture give the number and the picture for a frame. Built
 * clips are read back through Movie to check frame counts, size, codec code and sound format.
 * Decoded frames are compared with the drawn pictures by their share of bright pixels. Other cases
 * cover skipping clips already present, a support folder that cannot be made and a file-size limit
 * hit mid-write.
 */
#include "library/SupportClips.h"

#include "core/Globals.h"
#include "library/BuildProgressWin.h"
#include "platform/media/Movie.h"
#include "tests/media/DvFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <csignal>
#include <sys/resource.h>
#include <vector>

namespace {

class SupportClipsTest : public TavroTest
{
protected:
    // The support folder; the last test makes Documents a plain file so that this path cannot be
    // created.
    QString folder() const { return home() + QStringLiteral("/Documents/TAVRODV"); }

    // Frames (from 0) of a movie as grey 720 x height pictures, decoded by the ffmpeg tool in one
    // go.
    static std::vector<QImage>
    framesOf(const QString &path, const std::vector<int> &frames, int height)
    {
        // Builds one ffmpeg select expression such as eq(n\,0)+eq(n\,24), so every wanted frame
        // comes from a single decode. The backslash keeps the comma from being read as a filter
        // separator.
        QStringList select;
        for (int n : frames) {
            select << QStringLiteral("eq(n\\,%1)").arg(n);
        }
        const QByteArray bytes = DvFixture::decodeGrey(path, select.join(QLatin1Char('+')));
        std::vector<QImage> images;
        // One grey byte per pixel, so a 576-line frame is 414720 bytes. Only whole frames are cut,
        // so a short decode yields fewer images, which callers catch with a size assert.
        const int size = 720 * height;
        for (qsizetype offset = 0; offset + size <= bytes.size(); offset += size) {
            // The QImage only wraps the buffer of bytes; copy() gives each image its own pixels
            // before bytes is freed.
            images.push_back(QImage(reinterpret_cast<const uchar *>(bytes.constData() + offset),
                                    720,
                                    height,
                                    720,
                                    QImage::Format_Grayscale8)
                                 .copy());
        }
        return images;
    }

    // The share of bright pixels in a picture: 0 for black, some for a number.
    static double brightShare(const QImage &image)
    {
        qint64 bright = 0;
        for (int y = 0; y < image.height(); ++y) {
            const uchar *line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                // A pixel counts as bright above 128 of 255, which separates white figures from
                // black in the grey decode.
                bright += line[x] > 128 ? 1 : 0;
            }
        }
        return double(bright) / double(image.width() * image.height());
    }
};

// With nothing present, all four clips are built. PAL uses 25 frames a second: 1500 frames is 60 s
// and 250 is 10 s. NTSC uses 30: 1800 and 300. Track 1 is DV video tagged "dvcp" (PAL) or "dvc "
// (NTSC, with a trailing space); track 2 is 48 kHz, 16-bit, two-channel sound.
TEST_F(SupportClipsTest, BuildsTheFourClipsWithTheirFramesAndCodes)
{
    Globals::get().checkonclips();
    EXPECT_FALSE(BuildProgressWin::exists());

    struct Case
    {
        QString name;
        qint64 frames;
        QString code;
        int height;
        double minimumSeconds;
    };

    const Case cases[] = {
        {QStringLiteral("blackblockPAL.mov"), 1500, QStringLiteral("dvcp"), 576, 60.0},
        {QStringLiteral("blackblockNTSC.mov"), 1800, QStringLiteral("dvc "), 480, 60.0},
        {QStringLiteral("countdownPAL.mov"), 250, QStringLiteral("dvcp"), 576, 10.0},
        {QStringLiteral("countdownNTSC.mov"), 300, QStringLiteral("dvc "), 480, 10.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString error;
        auto movie = Movie::open(folder() + QLatin1Char('/') + c.name, &error);
        ASSERT_TRUE(movie) << error.toStdString();
        EXPECT_EQ(movie->DurationFramesMBS(), c.frames);
        EXPECT_GE(movie->DurationMBS(), c.minimumSeconds);
        EXPECT_EQ(movie->MovieWidth(), 720);
        EXPECT_EQ(movie->MovieHeight(), c.height);
        ASSERT_EQ(movie->TrackCount(), 2);
        EXPECT_EQ(movie->Track(1)->VideoSampleDescription.CodecType, c.code);
        EXPECT_EQ(movie->Track(2)->SoundSampleDescription.SampleRate, 48000);
        EXPECT_EQ(movie->Track(2)->SoundSampleDescription.SampleSize, 16);
        EXPECT_EQ(movie->Track(2)->SoundSampleDescription.NumberOfChannels, 2);
    }
    // Nothing is left under a temporary name.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 4);
}

TEST_F(SupportClipsTest, TheCountdownCountsFromTenIntoBlack)
{
    struct Case
    {
        bool pal;
        int frame; // counted from 1
        int shows; // the number shown, 0 for black
    };

    // Frames count from 1. PAL frames 1–24 show 10 and frame 25 shows 9, so each number after the
    // first holds one second. Frame 199 still shows 3, and from frame 200 (240 in NTSC) the clip
    // is black.
    const Case cases[] = {{true, 1, 10},
                          {true, 24, 10},
                          {true, 25, 9},
                          {true, 175, 3},
                          {true, 199, 3},
                          {true, 200, 0},
                          {true, 250, 0},
                          {false, 29, 10},
                          {false, 30, 9},
                          {false, 210, 3},
                          {false, 240, 0},
                          {false, 300, 0}};
    QDir().mkpath(folder());
    const QString pal = folder() + QStringLiteral("/countdownPAL.mov");
    const QString ntsc = folder() + QStringLiteral("/countdownNTSC.mov");
    // The standard is given as "pal" and "NTSC"; decoding the first at 576 lines shows the
    // lower-case name still builds PAL.
    Globals::get().makecountdown(pal, QStringLiteral("pal"));
    Globals::get().makecountdown(ntsc, QStringLiteral("NTSC"));
    std::vector<int> palFrames;
    std::vector<int> ntscFrames;
    for (const Case &c : cases) {
        (c.pal ? palFrames : ntscFrames).push_back(c.frame - 1);
    }
    const auto palDecoded = framesOf(pal, palFrames, 576);
    const auto ntscDecoded = framesOf(ntsc, ntscFrames, 480);
    // Asserted before indexing, so a short decode fails here instead of reading past the vectors.
    ASSERT_EQ(palDecoded.size(), palFrames.size());
    ASSERT_EQ(ntscDecoded.size(), ntscFrames.size());
    size_t palIndex = 0;
    size_t ntscIndex = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame);
        const int fps = c.pal ? 25 : 30;
        const int picture = SupportClips::countdownPictureForFrame(c.frame, fps);
        // Picture 7 shows 3, while picture 8 and above count as black, as frame 200 in PAL gives.
        EXPECT_EQ(picture <= 7 ? 10 - picture : 0, c.shows);
        const QImage &decoded = c.pal ? palDecoded[palIndex++] : ntscDecoded[ntscIndex++];
        const QImage drawn = SupportClips::countdownPicture(picture, c.pal)
                                 .convertToFormat(QImage::Format_Grayscale8);
        if (c.shows == 0) {
            EXPECT_LT(brightShare(decoded), 0.001);
        } else {
            EXPECT_GT(brightShare(decoded), 0.01);
            // A shown number must match the drawn picture's bright share to within 0.01, which
            // ties the encoded clip to countdownPicture.
            EXPECT_NEAR(brightShare(decoded), brightShare(drawn), 0.01);
        }
    }
}

// Each valueChanged records the value and the label text and checks the maximum. Values must be
// exactly 30, 60, … up to the maximum, so 1500 frames give 50 steps and 300 give 10. The window
// must be gone once the build returns.
TEST_F(SupportClipsTest, TheProgressWindowCountsEveryThirtyFrames)
{
    struct Case
    {
        bool countdown;
        QString standard;
        int maximum;
        QString text;
    };

    const Case cases[] = {
        {false, QStringLiteral("PAL"), 1500, QStringLiteral("Creating Live Block File for PAL")},
        {true, QStringLiteral("NTSC"), 300, QStringLiteral("Creating Countdown File for NTSC")},
    };
    QDir().mkpath(folder());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        BuildProgressWin &win = BuildProgressWin::get(); // the build takes this instance
        std::vector<int> values;
        QString text;
        QObject::connect(win.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
            values.push_back(value);
            text = win.StaticText2->text();
            EXPECT_EQ(win.ProgressBar1->maximum(), c.maximum);
        });
        const QString file = folder() + QStringLiteral("/clip.mov");
        if (c.countdown) {
            Globals::get().makecountdown(file, c.standard);
        } else {
            Globals::get().makeblackmovie(file, c.standard);
        }
        EXPECT_FALSE(BuildProgressWin::exists());
        std::vector<int> expected;
        for (int v = 30; v <= c.maximum; v += 30) {
            expected.push_back(v);
        }
        EXPECT_EQ(values, expected);
        EXPECT_EQ(text, c.text);
        // Removed so that the next case writes a fresh file at the same path.
        QFile::remove(file);
    }
}

TEST_F(SupportClipsTest, NtscPicturesAreCutFromTheSystemsCanvas)
{
    const QImage ntsc = SupportClips::countdownPicture(0, false);
    EXPECT_EQ(ntsc.size(), QSize(720, 480));
    EXPECT_EQ(SupportClips::countdownPicture(0, true).size(), QSize(720, 576));
    // The figures sit around the drawn baseline 318 of 486 lines, 4 lines higher in DV's 480.
    int lowest = 0;
    // Keeps the last row holding any bright pixel, which is the bottom of the figure.
    for (int y = 0; y < ntsc.height(); ++y) {
        for (int x = 0; x < ntsc.width(); ++x) {
            if (qGray(ntsc.pixel(x, y)) > 128) {
                lowest = y;
            }
        }
    }
    EXPECT_NEAR(lowest, 318 - 4, 5);
    // Pictures 8 to 10, which the countdown treats as black, must draw the same as picture 9.
    // Converting to RGB32 makes the comparison pixel by pixel whatever format each image holds.
    for (int n = 8; n <= 10; ++n) {
        EXPECT_EQ(SupportClips::countdownPicture(n, false).convertToFormat(QImage::Format_RGB32),
                  SupportClips::countdownPicture(9, false).convertToFormat(QImage::Format_RGB32));
    }
}

// Names differing only in letter case, and empty files, count as present, so only
// countdownNTSC.mov is built and exactly one progress window is made. The blackblockPAL check
// tolerates file systems where both spellings are one file.
TEST_F(SupportClipsTest, OnlyMissingClipsAreBuilt)
{
    QDir().mkpath(folder());
    // Present in another letter case, or present but empty: not rebuilt.
    for (const char *name : {"blackblockpal.mov", "BLACKBLOCKNTSC.MOV", "countdownPAL.mov"}) {
        QFile file(folder() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
    }
    const int before = BuildProgressWin::instancesMade();
    Globals::get().checkonclips();
    EXPECT_EQ(BuildProgressWin::instancesMade(), before + 1);
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/countdownNTSC.mov")).size() > 0);
    EXPECT_EQ(QFileInfo(folder() + QStringLiteral("/blackblockpal.mov")).size(), 0);
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/blackblockPAL.mov"))
                 && QFileInfo(folder() + QStringLiteral("/blackblockPAL.mov")).size() > 0);

    // All present: nothing built, no window.
    Globals::get().checkonclips();
    // A second check with all four present makes no window and shows no dialog.
    EXPECT_EQ(BuildProgressWin::instancesMade(), before + 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SupportClipsTest, AFolderThatCannotBeMadeOrADiskThatFillsUp)
{
    // Documents is a file: the support folder cannot be made.
    QFile blocker(home() + QStringLiteral("/Documents"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Globals::get().checkonclips();
    // Making the folder fails because Documents is a file; exactly one dialog message is expected.
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Error: Cannot Create Support Directory")});
    QFile::remove(home() + QStringLiteral("/Documents"));

    // A disk that fills up while a clip is written (a file-size limit stands in for it): each
    // build is reported, and nothing is left, under its name or a temporary one.
    QDir().mkpath(folder());
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // A limit of 1000000 bytes, set below the size each clip's build reaches, since all four
    // builds are expected to fail.
    small.rlim_cur = 1000000;
    setrlimit(RLIMIT_FSIZE, &small);
    Globals::get().checkonclips();
    // Restored right after the call, so the later checks and tests write without the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    // Hidden files are listed too, so a leftover temporary file from a failed build would be
    // found.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    int reported = 0;
    for (const QString &line : console) {
        reported += line.startsWith(QStringLiteral("TAVRO DV Error: Cannot create ")) ? 1 : 0;
    }
    // One "Cannot create" line for each of the four clips.
    EXPECT_EQ(reported, 4);
    EXPECT_FALSE(BuildProgressWin::exists());
}

} // namespace
