#include "core/PlayoutMedia.h"
#include "core/VidIdleC.h"
#include "tests/core/RealTimePlayout.h"
#include "tests/media/SampleCounter.h"
#include "tests/support/RelayHub.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Pattern clips whose sound is the sample counter, their DV frames kept as they are.
bool writeCounterClip(const QString &path, int clip, int frames, bool pal)
{
    return SampleCounter::writeClip(
        path, clip, frames, pal, {QStringLiteral("-c:v"), QStringLiteral("copy")});
}

// One frame of the stream as it went out: the code its picture shows and the counter samples it
// carries (none for a silent frame).
struct SentFrame
{
    int code = -1;
    std::vector<SampleCounter::Sample> sound;
};

// The DV stream written to sink, decoded strictly, picture and sound frame by frame.
std::vector<SentFrame> readStream(const QString &sink, int height)
{
    std::vector<qint16> samples;
    EXPECT_TRUE(SampleCounter::decodeStrictly(sink, &samples));
    const std::vector<int> codes = FramePattern::read(sink, height);
    const std::vector<int> perFrame = SampleCounter::samplesPerFrame(sink);
    EXPECT_EQ(codes.size(), perFrame.size());
    std::vector<SentFrame> frames;
    size_t at = 0;
    for (size_t i = 0; i < std::min(codes.size(), perFrame.size()); ++i) {
        SentFrame frame{codes[i], {}};
        for (int s = 0; s < perFrame[i] && at + 1 < samples.size(); ++s, at += 2) {
            const SampleCounter::Sample sample =
                SampleCounter::sampleOf(samples[at], samples[at + 1]);
            if (sample.clip != 0) {
                frame.sound.push_back(sample);
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Checks that every frame of clip (frames long at rate) went out from its first frame on, in
// order, each picture once with its own sound beside it, after its first frame held silent at
// least held times. Frames of other clips before it are passed over.
void expectHeldThenWhole(
    const std::vector<SentFrame> &stream, int clip, int frames, FrameRate rate, int held)
{
    auto frame = std::find_if(
        stream.begin(), stream.end(), [clip](const SentFrame &f) { return f.code / 2048 == clip; });
    ASSERT_NE(frame, stream.end());
    EXPECT_EQ(frame->code, FramePattern::code(clip, 0));
    // The clip's own samples in a frame (NTSC's packing may carry the last samples of the frame
    // before into the first frame of a hold).
    const auto own = [clip](const SentFrame &f) {
        std::vector<SampleCounter::Sample> samples;
        std::copy_if(f.sound.begin(),
                     f.sound.end(),
                     std::back_inserter(samples),
                     [clip](const SampleCounter::Sample &s) { return s.clip == clip; });
        return samples;
    };
    int silent = 0;
    for (; frame != stream.end() && own(*frame).empty(); ++frame) {
        ASSERT_EQ(frame->code, FramePattern::code(clip, 0)) << "held frame " << silent;
        ++silent;
    }
    EXPECT_GE(silent, held);
    // NTSC packs 1600 or 1602 samples a frame over the whole stream: a frame's sound may start a
    // sample or two away from its picture's share.
    const qint64 slack = rate == FrameRate::pal() ? 0 : 4;
    qint64 nextSample = 0;
    for (int f = 0; f < frames; ++f, ++frame) {
        ASSERT_NE(frame, stream.end()) << "frame " << f << " never went out";
        ASSERT_EQ(frame->code, FramePattern::code(clip, f)) << "frame " << f;
        const std::vector<SampleCounter::Sample> sound = own(*frame);
        ASSERT_FALSE(sound.empty()) << "frame " << f;
        EXPECT_LE(std::abs(sound.front().number - rate.samplesBefore(f)), slack) << "frame " << f;
        for (const SampleCounter::Sample &s : sound) {
            ASSERT_EQ(s, (SampleCounter::Sample{clip, nextSample})) << "frame " << f;
            ++nextSample;
        }
    }
    EXPECT_GE(nextSample, rate.samplesBefore(frames) - slack);
}

class CuedAndReplacedClipsTest : public RealTimePlayout
{
};

// Another station cues the next clip while the list plays, and plays it from the selection a
// second and a half later: the output holds the clip's first frame, silent, until the play, which
// goes on from there, every frame with its own sound; the picture never steps back.
TEST_F(CuedAndReplacedClipsTest, ACuedClipHoldsItsFirstFrameAndPlayGoesOnFromIt)
{
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        restart();
        QTemporaryDir dir;
        const FrameRate clipRate = pal ? FrameRate::pal() : FrameRate::ntsc();
        const int longFrames = int(3 * clipRate.timeScale());
        const int cuedFrames = int(2 * clipRate.timeScale());
        const QString longClip = dir.filePath(QStringLiteral("long.mov"));
        const QString cued = dir.filePath(QStringLiteral("c3.mov"));
        ASSERT_TRUE(writeCounterClip(longClip, 1, longFrames, pal));
        ASSERT_TRUE(writeCounterClip(cued, 3, cuedFrames, pal));
        if (!pal) {
            useNtsc(longClip);
        }
        addRow(longClip, 0, longFrames);
        addRow(cued, 0, cuedFrames);
        w->additup(0);
        RelayHub hub;
        ASSERT_TRUE(joinRelay(hub));
        ScriptedStation b(hub);
        const QString sink = dir.filePath(QStringLiteral("out.dv"));
        LateFrames late;
        const std::unique_ptr<VideoOut> out = startOutput(sink);
        ASSERT_TRUE(out);

        w->dostartplay(false);
        waitUntil([&] { return PlayoutMedia::position() >= clipRate.timeScale(); });
        b.send("AIR\t1\tB\tCUE\tc3.mov\n");
        b.roundTrip("B");
        QTest::qWait(1500); // cued a while
        b.send("AIR\t1\tB\tPLAYFROMSELECTION\tc3.mov\n");
        b.roundTrip("B");
        Globals &g = Globals::get();
        waitUntil([&] { return g.mydvidle && !g.mydvidle->isRunning(); });
        waitForFramesSent(*out, 5);
        out->Cease();

        if (late.reportMisses() == 0) { // else not every frame went out
            expectHeldThenWhole(
                readStream(sink, height()), 3, cuedFrames, clipRate, clipRate.timeScale());
        }
        // The cue and the play each name the clip from its first frame, the program's second;
        // the position read as the notice goes out may be a frame or two on.
        EXPECT_EQ(changedTo().mid(1), (QStringList{"c3.mov", "c3.mov"}));
        for (const QString &change : changes().mid(1)) {
            const int at = change.section(u'@', 1).toInt();
            EXPECT_TRUE(at >= 1 && at <= 3) << change.toStdString();
        }
    }
}

// An operator drops a new version of a promo under its name after its item was queued (appended
// behind the item on air). Put in its place as a new file (renamed over it, or the old one removed
// first), the queued version airs whole, every frame with its sound, and is booked "OK" at its own
// length. Written over where it lies, the queued version is gone: the item is passed over like a
// clip that cannot be read, reported, never booked, and the next item plays in its place; written
// over while it airs, it is reported and booked "ERR". The new version never airs in its place.
TEST_F(CuedAndReplacedClipsTest, AClipReplacedAfterItWasQueuedAirsAsQueuedOrIsReported)
{
    enum class How { Renamed, RemovedFirst, Overwritten, OverwrittenOnAir };

    struct Case
    {
        const char *name;
        How how;
        int newFrames; // the new version's length, against the queued version's 40
    };

    const Case cases[] = {{"renamed over it, shorter", How::Renamed, 15},
                          {"renamed over it, longer", How::Renamed, 70},
                          {"removed, then written anew", How::RemovedFirst, 25},
                          {"overwritten where it lies, longer", How::Overwritten, 70},
                          {"overwritten where it lies, shorter", How::Overwritten, 15},
                          {"overwritten where it lies while it airs", How::OverwrittenOnAir, 70}};
    const int frames[] = {30, 40, 10};
    // Each clip written once and copied into each case's folder, where the case spoils its copy.
    QTemporaryDir made;
    const auto copyOfClip = [&made](const QString &path, int clip, int frames, bool pal) {
        const QString original =
            made.filePath(QStringLiteral("%1-%2-%3.mov").arg(clip).arg(frames).arg(pal));
        return (QFile::exists(original) || writeCounterClip(original, clip, frames, pal))
               && QFile::copy(original, path);
    };
    for (const bool pal : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(pal ? "PAL, " : "NTSC, ") + c.name);
            restart();
            QTemporaryDir dir;
            std::vector<QString> paths;
            for (int clip : {1, 2, 3}) {
                paths.push_back(dir.filePath(QStringLiteral("p%1.mov").arg(clip)));
                ASSERT_TRUE(copyOfClip(paths.back(), clip, frames[clip - 1], pal));
            }
            if (!pal) {
                useNtsc(paths[0]);
            }
            for (int clip : {1, 2, 3}) {
                addRow(paths[size_t(clip - 1)], 0, frames[clip - 1]);
            }
            w->additup(0);
            const QString promo = paths[1];
            const QString fresh = dir.filePath(QStringLiteral("new.mov"));
            ASSERT_TRUE(copyOfClip(fresh, 4, c.newFrames, pal));
            const QString sink = dir.filePath(QStringLiteral("out.dv"));
            LateFrames late;
            const std::unique_ptr<VideoOut> out = startOutput(sink);
            ASSERT_TRUE(out);
            Globals &g = Globals::get();

            w->dostartplay(false);
            // p2 is appended at once behind p1 (less than the two seconds' lead).
            waitUntil([&] { return PlayoutMedia::length() >= 1 + frames[0] + frames[1]; });
            if (c.how == How::OverwrittenOnAir) {
                waitUntil([&] { return PlayoutMedia::position() >= 1 + frames[0] + 10; });
            } else {
                ASSERT_LT(PlayoutMedia::position(), 1 + frames[0] - 5);
            }
            switch (c.how) {
            case How::Renamed:
                ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(),
                                      QFile::encodeName(promo).constData()),
                          0);
                break;
            case How::RemovedFirst:
                ASSERT_TRUE(QFile::remove(promo) && QFile::copy(fresh, promo));
                break;
            case How::Overwritten:
            case How::OverwrittenOnAir: {
                QFile source(fresh);
                QFile target(promo);
                ASSERT_TRUE(source.open(QIODevice::ReadOnly)
                            && target.open(QIODevice::ReadWrite | QIODevice::Truncate));
                ASSERT_EQ(target.write(source.readAll()), source.size());
                break;
            }
            }
            waitUntil([&] { return !g.mydvidle->isRunning(); });
            waitForFramesSent(*out, 5);
            out->Cease();

            // Late, not every frame went out: what did is checked, not that all did.
            const bool whole = late.reportMisses() == 0;
            const std::vector<SentFrame> stream = readStream(sink, height());
            EXPECT_TRUE(std::none_of(stream.begin(), stream.end(), [](const SentFrame &f) {
                return f.code / 2048 == 4;
            })) << "the new version aired";
            // The items before and after it air whole either way.
            if (whole) {
                expectHeldThenWhole(stream, 1, frames[0], rate(), 0);
                expectHeldThenWhole(stream, 3, frames[2], rate(), 0);
            }
            const QString errors = reportedErrors().join(u'\n');
            if (c.how == How::OverwrittenOnAir) {
                // Whole up to the change, then never a frame of another version or out of turn.
                if (whole) {
                    expectHeldThenWhole(stream, 2, 10, rate(), 0);
                }
                std::vector<int> promoCodes;
                for (const SentFrame &f : stream) {
                    if (f.code / 2048 == 2) {
                        promoCodes.push_back(f.code);
                    }
                }
                EXPECT_TRUE(std::is_sorted(promoCodes.begin(), promoCodes.end()));
                EXPECT_EQ(changedTo(), (QStringList{"p1.mov", "p2.mov", "p3.mov"}));
                EXPECT_EQ(reportedErrors()
                              .filter(QStringLiteral("Error: p2.mov did not play whole: it was "
                                                     "written over where it lies"))
                              .size(),
                          1)
                    << errors.toStdString();
                EXPECT_EQ(booked().filter(QStringLiteral("p2.mov ERR ")).size(), 1)
                    << booked().join(u',').toStdString();
            } else if (c.how != How::Overwritten) {
                if (whole) {
                    expectHeldThenWhole(stream, 2, frames[1], rate(), 0);
                }
                EXPECT_EQ(changedTo(), (QStringList{"p1.mov", "p2.mov", "p3.mov"}));
                EXPECT_FALSE(errors.contains(QStringLiteral("p2.mov"))) << errors.toStdString();
                EXPECT_EQ(booked().filter(QStringLiteral("p2.mov OK ")).size(), 1)
                    << booked().join(u',').toStdString();
            } else {
                EXPECT_TRUE(std::none_of(stream.begin(), stream.end(), [](const SentFrame &f) {
                    return f.code / 2048 == 2;
                })) << "the overwritten clip aired";
                EXPECT_EQ(changedTo(), (QStringList{"p1.mov", "p3.mov"}));
                EXPECT_EQ(
                    reportedErrors().filter(QStringLiteral("Error: LoadFile ") + promo).size(), 1)
                    << errors.toStdString();
                EXPECT_FALSE(QString::fromUtf8(g.asrunbuffer).contains(QStringLiteral("p2.mov")));
            }
        }
    }
}

} // namespace
