#include "platform/media/MediaRuntime.h"
#include "tests/media/DvFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// What a file's picture stream is said to be: sampling, size and sample shape.
struct Description
{
    int format = -1;
    int width = 0;
    int height = 0;
    AVRational sampleAspect{0, 1};

    bool operator==(const Description &o) const
    {
        return format == o.format && width == o.width && height == o.height
               && av_cmp_q(sampleAspect, o.sampleAspect) == 0;
    }
};

std::ostream &operator<<(std::ostream &out, const Description &d)
{
    return out << "format " << d.format << ", " << d.width << "x" << d.height << ", sample "
               << d.sampleAspect.num << ":" << d.sampleAspect.den;
}

Description pictureOf(const AVFormatContext *context)
{
    const int i = av_find_best_stream(
        const_cast<AVFormatContext *>(context), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (i < 0) {
        return {};
    }
    const AVCodecParameters *par = context->streams[i]->codecpar;
    return {par->format, par->width, par->height, par->sample_aspect_ratio};
}

// As this program describes it: the DV picture from its first frame's header.
Description ours(const QString &path)
{
    const auto file = media::OpenedFile::open(path);
    media::InputContextPtr context;
    if (!file || media::openInputFile(context, *file) < 0
        || media::findStreamInfo(context.get(), *file) < 0) {
        return {};
    }
    return pictureOf(context.get());
}

// As FFmpeg describes it on its own, decoding a picture to learn it.
Description ffmpegs(const QString &path)
{
    AVFormatContext *context = nullptr;
    Description d;
    if (avformat_open_input(&context, path.toUtf8().constData(), nullptr, nullptr) >= 0) {
        if (avformat_find_stream_info(context, nullptr) >= 0) {
            d = pictureOf(context);
        }
        avformat_close_input(&context);
    }
    return d;
}

// Raw DV and QuickTime movies of DV, PAL (4:2:0) and NTSC (4:1:1), 4:3 and 16:9, and a file whose
// first frame is noise: each described as FFmpeg's decoder describes it.
TEST(StreamDescriptionTest, ADvPictureIsDescribedAsItsDecoderDescribesIt)
{
    media::ensureRuntime();
    QTemporaryDir dir;

    const struct
    {
        const char *name;
        bool pal;
        bool wide;
        bool firstDamaged = false;
    } cases[] = {{"pal.dv", true, false},
                 {"ntsc.dv", false, false},
                 {"pal.mov", true, false},
                 {"ntsc.mov", false, false},
                 {"wide-pal.dv", true, true},
                 {"wide-ntsc.mov", false, true},
                 {"damaged-ntsc.dv", false, false, true}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString pattern = c.wide ? QStringLiteral("testsrc") : QStringLiteral("testsrc2");
        QString path = DvFixture::make(dir.path(), QString::fromLatin1(c.name), c.pal, 3, pattern);
        if (c.wide) {
            // The same frames, flagged 16:9 in their headers as a widescreen camera flags them.
            const QString wide = dir.filePath(QStringLiteral("flagged-") + QLatin1String(c.name));
            ASSERT_TRUE(DvFixture::run({QStringLiteral("-i"),
                                        path,
                                        QStringLiteral("-aspect"),
                                        QStringLiteral("16:9"),
                                        QStringLiteral("-c:v"),
                                        QStringLiteral("dvvideo"),
                                        QStringLiteral("-c:a"),
                                        QStringLiteral("copy"),
                                        wide}));
            path = wide;
        }
        ASSERT_FALSE(path.isEmpty());
        if (c.firstDamaged) {
            ASSERT_TRUE(DvFixture::damageFrames(path, c.pal, 0, 1));
        }
        const Description reference = ffmpegs(path);
        EXPECT_EQ(reference.width, 720);
        EXPECT_EQ(ours(path), reference);
    }
}

} // namespace
