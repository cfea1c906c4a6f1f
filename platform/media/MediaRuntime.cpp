#include "platform/media/MediaRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mlt++/Mlt.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace media {
namespace {

// The modules the program uses; MLT's Qt module (Qt 5) must never load into this Qt 6 program.
const char *const kModules[] = {
    "libmltcore.so",
    "libmltavformat.so",
    "libmltresample.so",
    "libmltnormalize.so", // volume and audio levels
    "libmltdecklink.so",
};

// A folder of links to the modules we use, made once a process in the temporary folder.
QString moduleFolder()
{
    const QString source = QStringLiteral(TAVRODV_MLT_MODULEDIR);
    const QString folder =
        QDir::temp().filePath(QStringLiteral("tavrodv-mlt-modules-%1").arg(getuid()));
    QDir().mkpath(folder);
    for (const char *module : kModules) {
        const QString target = source + QLatin1Char('/') + QLatin1String(module);
        const QString link = folder + QLatin1Char('/') + QLatin1String(module);
        if (!QFileInfo::exists(target)) {
            continue;
        }
        if (QFileInfo(link).symLinkTarget() != target) {
            QFile::remove(link);
            QFile::link(target, link);
        }
    }
    return folder;
}

struct Runtime
{
    Runtime()
    {
        av_log_set_level(AV_LOG_FATAL);
        // A DV sink that is a pipe whose reader went away must fail the write, not end the program.
        std::signal(SIGPIPE, SIG_IGN);
        const QByteArray folder = QFile::encodeName(moduleFolder());
        repository = Mlt::Factory::init(folder.constData());
        mlt_log_set_level(MLT_LOG_ERROR);
        // The factory resets FFmpeg's level when its avformat module loads.
        av_log_set_level(AV_LOG_FATAL);
        pal = std::make_unique<Mlt::Profile>();
        ntsc = std::make_unique<Mlt::Profile>();
        setUp(*pal, FrameRate::pal(), 576);
        setUp(*ntsc, FrameRate::ntsc(), 480);
    }

    static void setUp(Mlt::Profile &profile, FrameRate rate, int height)
    {
        profile.set_width(720);
        profile.set_height(height);
        profile.set_frame_rate(int(rate.num), int(rate.den));
        profile.set_progressive(0);
        profile.set_sample_aspect(height == 576 ? 16 : 8, height == 576 ? 15 : 9);
        profile.set_display_aspect(4, 3);
        profile.set_colorspace(601);
        profile.set_explicit(1);
    }

    Mlt::Repository *repository = nullptr; // the factory's, kept for the process
    std::unique_ptr<Mlt::Profile> pal;
    std::unique_ptr<Mlt::Profile> ntsc;
};

Runtime &runtime()
{
    // Never destroyed: an output thread may still render while the process ends.
    static Runtime *instance = new Runtime;
    return *instance;
}

} // namespace

void ensureRuntime()
{
    runtime();
}

Mlt::Profile &profileFor(FrameRate rate)
{
    Runtime &r = runtime();
    return rate == FrameRate::pal() ? *r.pal : *r.ntsc;
}

int findStreamInfo(AVFormatContext *context)
{
    if (std::strcmp(context->iformat->name, "dv") == 0) {
        context->probesize = 3 * 144000; // three frames of PAL DV, more of NTSC
    }
    return avformat_find_stream_info(context, nullptr);
}

} // namespace media
