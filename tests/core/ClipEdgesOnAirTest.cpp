#include "core/VidIdleC.h"
#include "schedule/RowTimes.h"
#include "tests/core/RealTimePlayout.h"
#include "tests/media/SampleCounter.h"
#include "tests/media/StreamCheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using namespace PlaylistColumn;

namespace {

// Counter clips on air through the controller, the loader and the engine to the DV stream output,
// the stream read back strictly: a clip with damaged edges between two good ones.
class ClipEdgesOnAirTest : public RealTimePlayout
{
protected:
    static constexpr int kOuterFrames = 20; // p1 and p3
    static constexpr int kMiddleFrames = 40;

    // Plays p1 (clip 1), middle (clip 2, made and spoiled by the caller) and p3 (clip 3) in real
    // time on a fresh station; middle's row plays the clip to its end as its probe says, as a row
    // the clip browser adds does. The stream sent is read into sent; from is where clip 1's first
    // frame went; whole as playListOnAir says.
    void playBetweenGoodClips(const QTemporaryDir &dir,
                              const QString &middle,
                              bool pal,
                              StreamCheck::Sent *sent,
                              size_t *from,
                              bool *whole)
    {
        QStringList outer;
        for (int clip : {1, 3}) {
            outer << dir.filePath(QStringLiteral("p%1.dv").arg(clip));
            ASSERT_TRUE(SampleCounter::writeClip(
                outer.back(), clip, kOuterFrames, pal, {"-c:v", "copy"}, {"-f", "dv"}));
        }
        restart();
        if (!pal) {
            ASSERT_NO_FATAL_FAILURE(useNtsc(outer[0]));
        }
        addRow(outer[0], 0, kOuterFrames);
        addRow(middle, 0, kMiddleFrames);
        w->CSchedList->setCell(1, OutPoint, QStringLiteral("0"));
        addRow(outer[1], 0, kOuterFrames);
        w->additup(0);
        const QString sink = dir.filePath(QStringLiteral("out.dv"));
        ASSERT_NO_FATAL_FAILURE(playListOnAir(sink, whole));
        ASSERT_TRUE(StreamCheck::read(sink, pal, sent));
        // The NTSC station's program movie is headed by clip 1's first frame, held before the
        // play: clip 1 begins where its second frame follows its first.
        const auto second =
            std::find(sent->pictures.begin(), sent->pictures.end(), FramePattern::code(1, 1));
        ASSERT_TRUE(second != sent->pictures.end() && second != sent->pictures.begin())
            << "clip 1 never went out: " << FramePattern::describe(sent->pictures);
        *from = size_t(second - sent->pictures.begin()) - 1;
    }

    // Checks the stream from frame from on against expected; where it is not whole, only that
    // what went out went out in order.
    static void checkSent(const StreamCheck::Sent &sent,
                          size_t from,
                          bool pal,
                          bool whole,
                          const std::vector<StreamCheck::Expected> &expected)
    {
        if (whole) {
            StreamCheck::check(sent, from, pal, expected);
            return;
        }
        const std::vector<int> played(sent.pictures.begin() + long(from), sent.pictures.end());
        EXPECT_TRUE(std::is_sorted(played.begin(), played.end()))
            << "pictures out of order; went out: " << FramePattern::describe(played);
    }
};

// A clip whose first frames are damaged (random bytes, or zeros as a disk that lost them leaves
// them): the item starts at its turn and takes its whole length, the picture before it (p1's last)
// held silent in place of each damaged frame, then every good frame at its own place with its own
// sound, to the clip's last. The damage is told once and the item booked "ERR". A QuickTime movie
// of DV whose first picture is damaged plays the same way.
TEST_F(ClipEdgesOnAirTest, AClipsDamagedFirstFramesAreHeldAndEveryGoodFrameAirsInItsPlace)
{
    struct Case
    {
        const char *name;
        const char *file;
        int damaged; // the first frames damaged
        bool zeros;  // zeros, else random bytes
    };

    const Case cases[] = {{"raw DV, the first 2 frames random bytes", "p2.dv", 2, false},
                          {"raw DV, the first frame zeros", "p2.dv", 1, true},
                          {"raw DV, the first 3 frames zeros", "p2.dv", 3, true},
                          {"QuickTime DV, the first frame random bytes", "p2.mov", 1, false}};
    for (const bool pal : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(pal ? "PAL, " : "NTSC, ") + c.name);
            QTemporaryDir dir;
            const QString name = QString::fromLatin1(c.file);
            const QString middle = dir.filePath(name);
            const bool raw = name.endsWith(QLatin1String(".dv"));
            ASSERT_TRUE(SampleCounter::writeClip(middle,
                                                 2,
                                                 kMiddleFrames,
                                                 pal,
                                                 {"-c:v", "copy"},
                                                 raw ? QStringList{"-f", "dv"} : QStringList{}));
            if (raw) {
                ASSERT_TRUE(c.zeros ? DvFixture::zeroFrames(middle, pal, 0, c.damaged)
                                    : DvFixture::damageFrames(middle, pal, 0, c.damaged));
            } else {
                const qint64 at = DvFixture::firstPictureAt(middle);
                ASSERT_GE(at, 0);
                ASSERT_TRUE(DvFixture::overwriteWithNoise(
                    middle, at, c.damaged * (pal ? 144000 : 120000), 30));
            }
            StreamCheck::Sent sent;
            size_t from = 0;
            bool whole = true;
            ASSERT_NO_FATAL_FAILURE(playBetweenGoodClips(dir, middle, pal, &sent, &from, &whole));

            std::vector<StreamCheck::Expected> expected;
            for (int f = 0; f < kOuterFrames; ++f) {
                expected.push_back({1, f});
            }
            for (int f = 0; f < kMiddleFrames; ++f) {
                expected.push_back(f < c.damaged ? StreamCheck::Expected{1, kOuterFrames - 1, false}
                                                 : StreamCheck::Expected{2, f});
            }
            for (int f = 0; f < kOuterFrames; ++f) {
                expected.push_back({3, f});
            }
            checkSent(sent, from, pal, whole, expected);
            EXPECT_EQ(changedTo(), (QStringList{"p1.dv", name, "p3.dv"}));
            const QStringList damage =
                reportedErrors().filter(QStringLiteral("did not play whole"));
            EXPECT_EQ(damage,
                      QStringList{QStringLiteral("Error: %1 did not play whole: a damaged DV frame "
                                                 "at frame 0")
                                      .arg(name)})
                << reportedErrors().join(u'\n').toStdString();
            QStringList status;
            for (const QString &record : booked()) {
                status << record.section(u' ', 0, 1);
            }
            EXPECT_EQ(status, (QStringList{"p1.dv OK", name + QStringLiteral(" ERR"), "p3.dv OK"}));
        }
    }
}

// A raw DV clip whose file ends half-way through a frame (a capture stopped early): the clip is
// its whole frames. Every one airs in its place with its own sound, the part frame never does,
// the next item follows at once, nothing is reported and the item is booked "OK".
TEST_F(ClipEdgesOnAirTest, ARawDvClipCutShortInItsLastFrameIsItsWholeFrames)
{
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        QTemporaryDir dir;
        const QString middle = dir.filePath(QStringLiteral("p2.dv"));
        const int frameBytes = pal ? 144000 : 120000;
        ASSERT_TRUE(SampleCounter::writeClip(
            middle, 2, kMiddleFrames + 1, pal, {"-c:v", "copy"}, {"-f", "dv"}));
        ASSERT_TRUE(QFile::resize(middle, qint64(kMiddleFrames) * frameBytes + frameBytes / 2));
        StreamCheck::Sent sent;
        size_t from = 0;
        bool whole = true;
        ASSERT_NO_FATAL_FAILURE(playBetweenGoodClips(dir, middle, pal, &sent, &from, &whole));

        std::vector<StreamCheck::Expected> expected;
        for (int clip : {1, 2, 3}) {
            for (int f = 0; f < (clip == 2 ? kMiddleFrames : kOuterFrames); ++f) {
                expected.push_back({clip, f});
            }
        }
        checkSent(sent, from, pal, whole, expected);
        EXPECT_EQ(changedTo(), (QStringList{"p1.dv", "p2.dv", "p3.dv"}));
        EXPECT_EQ(reportedErrors(), QStringList());
        QStringList status;
        for (const QString &record : booked()) {
            status << record.section(u' ', 0, 1);
        }
        EXPECT_EQ(status, (QStringList{"p1.dv OK", "p2.dv OK", "p3.dv OK"}));
    }
}

} // namespace
