#include "platform/media/Clip.h"

#include "platform/media/MediaRuntime.h"
#include "platform/media/RawDvInput.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <sys/stat.h>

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

// The QuickTime code of any other picture a file carries without a tag of its own (MPEG-2 in a
// program stream, H.264 in a transport stream): QuickTime's code for the codec, else the codec's
// own short name. Empty only for a codec FFmpeg does not know: a track without a description.
QString videoCode(const AVCodecParameters *par)
{
    if (par->codec_id == AV_CODEC_ID_DVVIDEO && par->codec_tag == 0) {
        return dvCode(par);
    }
    if (par->codec_tag != 0) {
        return fourccText(par->codec_tag);
    }
    const AVCodecTag *const tables[] = {avformat_get_mov_video_tags(), nullptr};
    if (const unsigned tag = av_codec_get_tag(tables, par->codec_id)) {
        return fourccText(tag);
    }
    const AVCodecDescriptor *codec = avcodec_descriptor_get(par->codec_id);
    return codec ? QString::fromLatin1(codec->name).left(4).leftJustified(4) : QString();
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

// The codec maker's code a QuickTime file keeps per description; empty when it has none.
QString vendorCode(const AVStream *stream)
{
    const AVDictionaryEntry *entry = av_dict_get(stream->metadata, "vendor_id", nullptr, 0);
    const QString code = entry ? QString::fromLatin1(entry->value) : QString();
    return code.size() == 4 ? code : QString();
}

// The default style of a timed-text track, from its 3GPP text sample entry (what FFmpeg keeps as
// the stream's extradata): display flags, justification, background colour, text box, one style
// record and the font table. A short or foreign entry leaves the defaults.
void readTextEntry(const AVCodecParameters *par, QTTextSampleDescriptionMBS &d)
{
    const uint8_t *p = par->extradata;
    const int size = par->extradata_size;
    if (!p || size < 30) {
        return;
    }
    auto u16 = [p](int at) { return int((p[at] << 8) | p[at + 1]); };
    auto s16 = [&u16](int at) { return int(int16_t(u16(at))); };
    d.DisplayFlags = int((uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
    d.TextJustification = int(int8_t(p[4]));
    d.BackgroundColor = QColor(p[6], p[7], p[8]);
    d.Top = s16(10);
    d.Left = s16(12);
    d.Height = s16(14) - d.Top;
    d.Width = s16(16) - d.Left;
    d.TextFontID = u16(22);
    d.TextFace = p[24];
    d.TextSize = p[25];
    d.TextColor = QColor(p[26], p[27], p[28]);
    // The font table: "ftab", a count, then (id, name length, name) entries.
    if (size < 40 || memcmp(p + 34, "ftab", 4) != 0) {
        return;
    }
    int at = 40;
    for (int n = u16(38); n > 0 && at + 3 <= size; --n) {
        const int id = u16(at);
        const int length = p[at + 2];
        if (at + 3 + length > size) {
            return;
        }
        if (id == d.TextFontID) {
            d.FontName = QString::fromUtf8(reinterpret_cast<const char *>(p + at + 3), length);
            return;
        }
        at += 3 + length;
    }
}

// The frames up to the last picture, read from the file's last seconds. A container that counts no
// frames states a length from the last times it finds, and the last pictures of an MPEG program
// stream often carry none: its length would fall a frame or two short. Times are made up for
// such pictures (from those after them) as the clip reader makes them. 0 when nothing is found.
qint64 framesToLastPicture(AVFormatContext *context, const AVStream *video, const FrameRate &rate)
{
    constexpr int64_t kTailSeconds = 2;
    context->flags |= AVFMT_FLAG_GENPTS;
    const AVRational timeBase = video->time_base;
    const int64_t start = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
    const int64_t stated =
        video->duration > 0
            ? video->duration
            : av_rescale_q(std::max<int64_t>(context->duration, 0), AV_TIME_BASE_Q, timeBase);
    const int64_t from = start + stated - av_rescale_q(kTailSeconds, {1, 1}, timeBase);
    if (av_seek_frame(context, video->index, std::max(from, start), AVSEEK_FLAG_BACKWARD) < 0) {
        return 0;
    }
    const PacketPtr packet = allocPacket();
    if (!packet) {
        return 0;
    }
    int64_t last = AV_NOPTS_VALUE;
    while (av_read_frame(context, packet.get()) >= 0) {
        const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (packet->stream_index == video->index && time != AV_NOPTS_VALUE
            && (last == AV_NOPTS_VALUE || time > last)) {
            last = time;
        }
        av_packet_unref(packet.get());
    }
    if (last == AV_NOPTS_VALUE || last < start) {
        return 0;
    }
    return rate.framesFromSeconds(double(last - start) * av_q2d(timeBase)) + 1;
}

// The clips described last. The engine opens each item's clip as it loads it, often the same few
// clips all day; reading a long QuickTime file's index every time cost most of playout's CPU. A
// file counts as the same while its size and both its times are: a clip replaced under its name
// is described afresh. Any thread may probe.
class ProbedClips
{
public:
    // Which file a path names, and as it stands: a copy or a save under the name gives a new
    // file or a new change time (to the nanosecond).
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};

        bool operator==(const Stamp &other) const
        {
            return device == other.device && inode == other.inode && size == other.size
                   && same(modified, other.modified) && same(changed, other.changed);
        }
    };

    static std::optional<Stamp> stampOf(const OpenedFile &file)
    {
        struct stat status
        {
        };

        if (fstat(file.descriptor(), &status) != 0) {
            return std::nullopt;
        }
        return Stamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    }

    std::shared_ptr<Clip> find(const QString &path, const Stamp &stamp)
    {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_clips.begin(); it != m_clips.end(); ++it) {
            if (it->path == path) {
                if (!(it->stamp == stamp)) {
                    m_clips.erase(it);
                    return nullptr;
                }
                m_clips.splice(m_clips.begin(), m_clips, it);
                return it->clip;
            }
        }
        return nullptr;
    }

    void add(const QString &path, const Stamp &stamp, std::shared_ptr<Clip> clip)
    {
        const std::lock_guard lock(m_mutex);
        m_clips.push_front({path, stamp, std::move(clip)});
        if (m_clips.size() > kClips) {
            m_clips.pop_back();
        }
    }

private:
    static constexpr size_t kClips = 16;

    static bool same(const timespec &a, const timespec &b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    struct Entry
    {
        QString path;
        Stamp stamp;
        std::shared_ptr<Clip> clip;
    };

    std::mutex m_mutex;
    std::list<Entry> m_clips; // the last used first
};

ProbedClips &probedClips()
{
    static ProbedClips clips;
    return clips;
}

} // namespace

Clip::Clip(ClipDescription description, std::shared_ptr<const OpenedFile> file)
    : m_description(std::move(description))
    , m_file(std::move(file))
{
    const FileIdentity id = m_file->identity();
    m_version = QStringLiteral("%1\n%2:%3:%4:%5")
                    .arg(m_description.path)
                    .arg(id.device)
                    .arg(id.inode)
                    .arg(id.size)
                    .arg(id.modifiedNs);
}

std::shared_ptr<Clip> Clip::probe(const QString &path, QString *error, Use use)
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
    std::shared_ptr<const OpenedFile> file = OpenedFile::open(path);
    if (!file) {
        return fail(QStringLiteral("not a movie"));
    }
    const std::optional<ProbedClips::Stamp> stamp = ProbedClips::stampOf(*file);
    if (std::shared_ptr<Clip> known = stamp ? probedClips().find(path, *stamp) : nullptr) {
        return known;
    }
    // A raw DV file is described as the clip reader reads it: its whole frames from its first,
    // damaged or not (the input it reads through outlives it: declared first).
    std::unique_ptr<RawDvInput> raw;
    InputContextPtr context;
    if (openInputFile(context, *file) < 0) {
        return fail(QStringLiteral("not a movie"));
    }
    raw = RawDvInput::takeOver(context); // context is the input to read, taken over or not
    if (!context) {
        return fail(QStringLiteral("unreadable movie"));
    }
    if (findStreamInfo(context.get(), *file, raw ? raw->standInBytes() : 0) < 0) {
        return fail(QStringLiteral("unreadable movie"));
    }

    ClipDescription d;
    d.path = path;
    const AVStream *video = nullptr;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        const AVCodecParameters *par = stream->codecpar;
        QTTrack track;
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
            track.VideoSampleDescription.CodecType = videoCode(par);
            track.VideoSampleDescription.CodecName = codecName;
            track.VideoSampleDescription.Width = par->width;
            track.VideoSampleDescription.Height = par->height;
            track.VideoSampleDescription.FrameRate = av_q2d(stream->avg_frame_rate);
            track.VideoSampleDescription.CodecVendor = vendorCode(stream);
            if (par->bits_per_coded_sample > 0) {
                track.VideoSampleDescription.Depth = par->bits_per_coded_sample;
            }
            if (!video) {
                video = stream;
            }
            break;
        case AVMEDIA_TYPE_AUDIO:
            track.MediaType = QStringLiteral("soun");
            track.SoundSampleDescription.DataFormat =
                par->codec_tag ? fourccText(par->codec_tag) : soundCode(par);
            track.SoundSampleDescription.CodecType = track.SoundSampleDescription.DataFormat;
            track.SoundSampleDescription.CodecVendor = vendorCode(stream);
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
            track.TextSampleDescription.CodecType = track.TextSampleDescription.DataFormat;
            readTextEntry(par, track.TextSampleDescription);
            break;
        case AVMEDIA_TYPE_DATA:
            track.MediaType = par->codec_tag == MKTAG('t', 'm', 'c', 'd') ? QStringLiteral("tmcd")
                                                                          : QStringLiteral("data");
            track.OtherSampleDescription.CodecType = fourccText(par->codec_tag);
            break;
        default:
            track.MediaType = QStringLiteral("data");
            track.OtherSampleDescription.CodecType = fourccText(par->codec_tag);
            break;
        }
        d.tracks.push_back(track);
    }
    if (!video || video->codecpar->width <= 0) {
        if (use == Use::Play || d.tracks.empty()) {
            return fail(QStringLiteral("no video track"));
        }
        // Sound alone, described: its time counts in frames of 1/25 s.
        d.rate = FrameRate::pal();
        d.lengthSeconds = context->duration > 0 ? double(context->duration) / AV_TIME_BASE : 0;
        d.lengthFrames = d.rate.framesFromSeconds(d.lengthSeconds);
        return std::shared_ptr<Clip>(new Clip(std::move(d), std::move(file)));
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
    } else if (const qint64 frames = std::strcmp(context->iformat->name, "dv") != 0
                                         ? framesToLastPicture(context.get(), video, d.rate)
                                         : 0;
               frames > 0) {
        // A raw DV file's length is its size in frames, exact; others are measured.
        d.lengthFrames = frames;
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
    // Only a clip with a picture is kept: it serves every use.
    std::shared_ptr<Clip> clip(new Clip(std::move(d), std::move(file)));
    if (stamp) {
        probedClips().add(path, *stamp, clip);
    }
    return clip;
}

} // namespace media
