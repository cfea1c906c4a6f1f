#include "platform/media/Clip.h"

#include "platform/media/MediaRuntime.h"

#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace media {
namespace {

QString fourccText(uint32_t tag)
{
    if (tag == 0) {
        return {};
    }
    QString text;
    for (int i = 0; i < 4; ++i) {
        text.append(QChar(char((tag >> (8 * i)) & 0xff)));
    }
    return text;
}

// The QuickTime code of a DV picture: raw .dv and .dif files carry none.
QString dvCode(const AVCodecParameters *par)
{
    const bool pal = par->height == 576;
    if (!pal) {
        return QStringLiteral("dvc ");
    }
    return par->format == AV_PIX_FMT_YUV411P ? QStringLiteral("dvpp") : QStringLiteral("dvcp");
}

QString soundCode(const AVCodecParameters *par)
{
    switch (par->codec_id) {
    case AV_CODEC_ID_PCM_S16BE:
        return QStringLiteral("twos");
    case AV_CODEC_ID_PCM_S16LE:
        return QStringLiteral("sowt");
    default:
        return QStringLiteral("lpcm");
    }
}

struct InputCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};

} // namespace

std::shared_ptr<Clip> Clip::probe(const QString &path, QString *error)
{
    ensureRuntime();
    auto fail = [error](const QString &why) -> std::shared_ptr<Clip> {
        if (error) {
            *error = why;
        }
        return nullptr;
    };
    const QFileInfo info(path);
    if (!info.isFile()) {
        return fail(QStringLiteral("no such file"));
    }
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        return fail(QStringLiteral("not a movie"));
    }
    std::unique_ptr<AVFormatContext, InputCloser> context(raw);
    if (avformat_find_stream_info(context.get(), nullptr) < 0) {
        return fail(QStringLiteral("unreadable movie"));
    }

    ClipDescription d;
    d.path = path;
    d.formatName = QString::fromUtf8(context->iformat->name);
    d.fileSize = info.size();
    const AVStream *video = nullptr;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        const AVCodecParameters *par = stream->codecpar;
        QTTrack track({}, int(d.tracks.size()) + 1);
        if (stream->duration > 0) {
            track.DurationSeconds = double(stream->duration) * av_q2d(stream->time_base);
        }
        const AVCodecDescriptor *codec = avcodec_descriptor_get(par->codec_id);
        const QString codecName = codec ? QString::fromUtf8(codec->long_name) : QString();
        switch (par->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
                continue;
            }
            track.MediaType = QStringLiteral("vide");
            track.VideoSampleDescription.CodecType =
                par->codec_id == AV_CODEC_ID_DVVIDEO && par->codec_tag == 0
                    ? dvCode(par)
                    : fourccText(par->codec_tag);
            track.VideoSampleDescription.CodecName = codecName;
            track.VideoSampleDescription.Width = par->width;
            track.VideoSampleDescription.Height = par->height;
            track.VideoSampleDescription.FrameRate = av_q2d(stream->avg_frame_rate);
            if (!video) {
                video = stream;
            }
            break;
        case AVMEDIA_TYPE_AUDIO:
            track.MediaType = QStringLiteral("soun");
            track.SoundSampleDescription.DataFormat =
                par->codec_tag ? fourccText(par->codec_tag) : soundCode(par);
            track.SoundSampleDescription.CodecName = codecName;
            track.SoundSampleDescription.SampleRate = par->sample_rate;
            track.SoundSampleDescription.SampleSize =
                par->bits_per_coded_sample > 0 ? par->bits_per_coded_sample : 16;
            track.SoundSampleDescription.NumberOfChannels = par->ch_layout.nb_channels;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            track.MediaType = QStringLiteral("text");
            track.TextSampleDescription.DataFormat =
                par->codec_tag ? fourccText(par->codec_tag) : QStringLiteral("text");
            break;
        case AVMEDIA_TYPE_DATA:
            track.MediaType = par->codec_tag == MKTAG('t', 'm', 'c', 'd') ? QStringLiteral("tmcd")
                                                                          : QStringLiteral("data");
            break;
        default:
            track.MediaType = QStringLiteral("data");
            break;
        }
        d.tracks.push_back(track);
    }
    if (!video || video->codecpar->width <= 0) {
        return fail(QStringLiteral("no video track"));
    }
    AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
        return fail(QStringLiteral("no frame rate"));
    }
    // NTSC DV and friends: 29.97 as the exact fraction.
    if (std::abs(av_q2d(rate) - 30000.0 / 1001.0) < 0.001) {
        rate = AVRational{30000, 1001};
    }
    d.rate = FrameRate{rate.num, rate.den};
    d.width = video->codecpar->width;
    d.height = video->codecpar->height;

    if (video->nb_frames > 0) {
        d.lengthFrames = video->nb_frames;
    } else if (video->duration > 0) {
        d.lengthFrames =
            d.rate.framesFromSeconds(double(video->duration) * av_q2d(video->time_base));
    } else if (context->duration > 0) {
        d.lengthFrames = d.rate.framesFromSeconds(double(context->duration) / AV_TIME_BASE);
    }
    if (d.lengthFrames <= 0) {
        return fail(QStringLiteral("no frames"));
    }
    d.lengthSeconds = d.rate.secondsFromFrames(d.lengthFrames);
    return std::shared_ptr<Clip>(new Clip(std::move(d)));
}

} // namespace media
