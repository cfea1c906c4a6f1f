#include "platform/media/ProgramRenderer.h"

#include "platform/media/ClipReader.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/Movie.h"
#include "tests/media/FramePattern.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <future>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/packet.h>
}

namespace {

// The renderer on its own, driven frame by frame on the manual clock as an output thread drives
// it, its pictures read back by the codes the pattern clips show.
class ProgramRendererTest : public TavroTest
{
protected:
    static constexpr int kClipFrames = 25;

    std::shared_ptr<EditableMovie> program()
    {
        return EditableMovie::create(home() + QStringLiteral("/program.mov"), FrameRate::pal());
    }

    // Renders position of movie's program and returns the code its picture shows.
    static int codeAt(media::ProgramRenderer &renderer, EditableMovie &movie, qint64 position)
    {
        media::RenderRequest pictures;
        pictures.picture = true;
        media::MediaFrame frame;
        renderer.render(position, movie.timeline()->snapshot().contentGeneration, pictures, frame);
        if (frame.yuv420p.size() < 720 * 576) {
            return -1;
        }
        return FramePattern::codeOf(reinterpret_cast<const uchar *>(frame.yuv420p.constData()),
                                    576);
    }

    static std::shared_ptr<Movie> openClip(const QString &path)
    {
        auto clip = Movie::open(path);
        EXPECT_TRUE(clip) << path.toStdString();
        return clip;
    }
};

TEST_F(ProgramRendererTest, ClipsThatComeRoundAgainKeepABoundedNumberOfReadersOpen)
{
    // 20 files played twice over, each appended anew two seconds ahead as the engine appends, the
    // played segments released as the engine's passes release them.
    const int files = 20;
    QTemporaryDir dir;
    std::vector<QString> paths;
    for (int c = 0; c < files; ++c) {
        paths.push_back(dir.filePath(QStringLiteral("clip%1.mov").arg(c)));
        ASSERT_TRUE(FramePattern::writeClip(paths.back(), c + 1, kClipFrames, true));
    }
    auto movie = program();
    media::ProgramRenderer renderer(movie->timeline(), media::OutputFormat{FrameRate::pal()});
    int appended = 0;
    int wrong = 0;
    int mostReaders = 0;
    for (qint64 position = 0; position < 2 * files * kClipFrames; ++position) {
        while (appended < 2 * files && movie->TimeDuration() - position < 50) {
            auto clip = openClip(paths[size_t(appended++ % files)]);
            ASSERT_TRUE(clip && movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
        }
        movie->PlayMBS();
        ASSERT_EQ(movie->TimeValue(), position);
        const int clipIndex = int(position / kClipFrames) % files;
        wrong += codeAt(renderer, *movie, position)
                 != FramePattern::code(clipIndex + 1, int(position % kClipFrames));
        mostReaders = std::max(mostReaders, renderer.openReaders());
        clock.advance(40);
        movie->MoviePollMBS();
    }
    EXPECT_EQ(wrong, 0);
    // In use: the segments within the two seconds behind and the two ahead; beyond them, the kept.
    EXPECT_LE(mostReaders, media::ProgramRenderer::kKeptReaders + 6);
    EXPECT_LT(mostReaders, files);
}

TEST_F(ProgramRendererTest, EachSegmentPlaysTheVersionOfItsFileThatWasQueued)
{
    // Tonight's news replaces this morning's under the same name while this morning's is queued
    // (its reader opened ahead), and is queued after it. Put in its place as a new file, each
    // segment plays its own version; written over where it lies, the version queued first is gone:
    // its segment is a clip that went bad at its turn (nothing good went out before it: black),
    // and the new one plays.
    struct Case
    {
        const char *name;
        bool inPlace;
    };

    const Case cases[] = {{"renamed over it", false}, {"written over where it lies", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("news.mov"));
        const QString fresh = dir.filePath(QStringLiteral("fresh.mov"));
        ASSERT_TRUE(FramePattern::writeClip(path, 1, 5, true));
        auto movie = program();
        media::ProgramRenderer renderer(movie->timeline(), media::OutputFormat{FrameRate::pal()});
        auto first = openClip(path);
        ASSERT_TRUE(first && movie->AppendMovieSegment(*first, 0, first->DurationMBS()));
        while (renderer.prepare(0, 50)) {
        }

        ASSERT_TRUE(FramePattern::writeClip(fresh, 2, 7, true));
        if (c.inPlace) {
            QFile from(fresh);
            QFile to(path);
            ASSERT_TRUE(from.open(QIODevice::ReadOnly)
                        && to.open(QIODevice::ReadWrite | QIODevice::Truncate));
            ASSERT_EQ(to.write(from.readAll()), from.size());
        } else {
            ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(),
                                  QFile::encodeName(path).constData()),
                      0);
        }
        auto second = openClip(path);
        ASSERT_TRUE(second && movie->AppendMovieSegment(*second, 0, second->DurationMBS()));
        std::vector<int> expected;
        std::vector<int> rendered;
        for (int f = 0; f < 5; ++f) {
            expected.push_back(c.inPlace ? 0 : FramePattern::code(1, f));
        }
        for (int f = 0; f < 7; ++f) {
            expected.push_back(FramePattern::code(2, f));
        }
        for (qint64 position = 0; position < 12; ++position) {
            rendered.push_back(codeAt(renderer, *movie, position));
        }
        EXPECT_EQ(rendered, expected);
        const std::vector<media::ClipFault> faults = movie->timeline()->takeFaults();
        ASSERT_EQ(faults.size(), c.inPlace ? 1u : 0u);
        if (c.inPlace) {
            EXPECT_EQ(faults[0].position, 0);
            EXPECT_TRUE(faults[0].atStart);
            EXPECT_TRUE(faults[0].what.contains(QStringLiteral("written over")));
        }
    }
}

TEST_F(ProgramRendererTest, AClipThatGoesBadAfterItIsQueuedHoldsTheLastGoodFrameAndIsReported)
{
    // The next clip is queued and its file opened ahead; before its turn it is cut to nothing or
    // overwritten where it lies. What goes out is DV of the first clip's last frame, never black
    // or the damaged file's bytes, and the fault is told once, as the clip's turn.
    for (const DvFixture::Spoiling &c : DvFixture::kSpoilings) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.mov"));
        const QString next = dir.filePath(QStringLiteral("next.mov"));
        ASSERT_TRUE(FramePattern::writeClip(first, 1, 10, true));
        ASSERT_TRUE(FramePattern::writeClip(next, 2, 10, true));
        auto movie = program();
        for (const QString &path : {first, next}) {
            auto clip = openClip(path);
            ASSERT_TRUE(clip && movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
        }
        media::ProgramRenderer renderer(movie->timeline(), media::OutputFormat{FrameRate::pal()});
        media::RenderRequest dv;
        dv.dv = true;
        dv.picture = true;
        QFile out(dir.filePath(QStringLiteral("out.dv")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        int withoutDv = 0;
        for (qint64 position = 0; position < 20; ++position) {
            if (position == 2) {
                while (renderer.prepare(position, 50)) {
                }
                ASSERT_TRUE(DvFixture::spoil(next, c));
            }
            media::MediaFrame frame;
            renderer.render(position, movie->timeline()->snapshot().contentGeneration, dv, frame);
            if (!frame.dv) {
                ++withoutDv;
                continue;
            }
            out.write(reinterpret_cast<const char *>(frame.dv->data), frame.dv->size);
        }
        out.close();
        EXPECT_EQ(withoutDv, 0);
        std::vector<int> expected;
        for (int f = 0; f < 20; ++f) {
            expected.push_back(FramePattern::code(1, std::min(f, 9)));
        }
        EXPECT_EQ(FramePattern::read(out.fileName(), 576), expected);
        const std::vector<media::ClipFault> faults = movie->timeline()->takeFaults();
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].path, next);
        EXPECT_EQ(faults[0].position, 10);
        EXPECT_TRUE(faults[0].atStart);
    }
}

TEST_F(ProgramRendererTest, ThePicturesOfADvClipWithDamagedFramesHoldTheLastGoodOne)
{
    // Pictures, as the screen output and the monitor take them, of a DV clip played after a
    // clip of 5 frames: damaged frames are never decoded (the picture before them stands in,
    // the last of the clip before where the clip's first frames are damaged) and every frame
    // after them is its own, at its own place. The damage is told once; the clip can be read, so
    // its row plays on even where its first frame is damaged.
    struct Case
    {
        const char *name;
        const char *file;
        int first; // the first frame damaged
        int count;
    };

    const Case cases[] = {{"raw DV, frames 3 and 4", "clip.dv", 3, 2},
                          {"raw DV, frames 0 and 1", "clip.dv", 0, 2},
                          {"QuickTime DV, frame 0", "clip.mov", 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString before = dir.filePath(QStringLiteral("before.mov"));
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        const bool raw = path.endsWith(QLatin1String(".dv"));
        ASSERT_TRUE(FramePattern::writeClip(before, 1, 5, true));
        if (raw) {
            ASSERT_TRUE(
                FramePattern::writeClipThrough(path, 2, 10, true, {"-c:v", "copy", "-f", "dv"}));
            ASSERT_TRUE(DvFixture::damageFrames(path, true, c.first, c.count));
        } else {
            ASSERT_TRUE(FramePattern::writeClip(path, 2, 10, true));
            const qint64 at = DvFixture::firstPictureAt(path);
            ASSERT_GE(at, 0);
            ASSERT_TRUE(DvFixture::overwriteWithNoise(path, at, c.count * 144000, 30));
        }
        auto movie = program();
        for (const QString &clipPath : {before, path}) {
            auto clip = openClip(clipPath);
            ASSERT_TRUE(clip && movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
        }
        ASSERT_EQ(movie->TimeDuration(), 15);
        media::ProgramRenderer renderer(movie->timeline(), media::OutputFormat{FrameRate::pal()});
        std::vector<int> shown;
        std::vector<int> expected;
        for (int position = 0; position < 15; ++position) {
            shown.push_back(codeAt(renderer, *movie, position));
            const int f = position - 5;
            const int held =
                c.first > 0 ? FramePattern::code(2, c.first - 1) : FramePattern::code(1, 4);
            expected.push_back(f < 0 ? FramePattern::code(1, position)
                               : f >= c.first && f < c.first + c.count ? held
                                                                       : FramePattern::code(2, f));
        }
        EXPECT_EQ(shown, expected) << FramePattern::describe(shown);
        const std::vector<media::ClipFault> faults = movie->timeline()->takeFaults();
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].position, 5 + c.first);
        EXPECT_FALSE(faults[0].atStart);
        EXPECT_EQ(faults[0].what, QStringLiteral("a damaged DV frame at frame %1").arg(c.first));
    }
}

} // namespace

// A clip is only ever read as a file: a named pipe in its place (put there after the clip was
// queued) is refused at once, never waited on for a writer that would hold the output's thread.
TEST_F(ProgramRendererTest, ANamedPipeInAClipsPlaceIsRefusedWithoutWaiting)
{
    const QString pipe = home() + QStringLiteral("/clip.mov");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    auto opening = std::async(std::launch::async, [&] {
        QString error;
        return media::ClipReader::open(pipe, media::OutputFormat{FrameRate::pal()}, &error)
               == nullptr;
    });
    if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        QFile writer(pipe); // a writer that comes and goes ends the wait
        (void)writer.open(QIODevice::WriteOnly);
        writer.close();
        FAIL() << "the opening waited on the pipe";
    }
    EXPECT_TRUE(opening.get());
}
