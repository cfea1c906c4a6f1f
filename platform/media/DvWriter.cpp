#include "platform/media/DvWriter.h"

#include "platform/media/DifFrame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace media {
namespace {

constexpr int kIoBufferSize = 144000; // one PAL DIF frame
// Samples the carry keeps ahead of NTSC's packing: the program's shares of 1601 or 1602 samples a
// frame fall at most 2 behind the stream's 1600 or 1602 over any run of frames, whatever the
// phases of the two. PAL's shares are the stream's own: no lead.
constexpr int kNtscSoundLead = 2;

bool failWith(QString *error, const QString &why)
{
    if (error) {
        *error = why;
    }
    return false;
}

} // namespace

DvWriter::~DvWriter()
{
    close();
}

int DvWriter::writeBytes(void *opaque, uint8_t *buf, int size)
{
    auto *self = static_cast<DvWriter *>(opaque);
    if (self->m_take) {
        self->takeBytes(buf, size);
        return size;
    }
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(self->m_fd, buf + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN && !(self->m_interrupt && *self->m_interrupt)) {
                // A full pipe: wait for the reader, or for a stop (without a wake fd, looked for
                // a little at a time).
                pollfd waits[2] = {{self->m_fd, POLLOUT, 0}, {self->m_wakeFd, POLLIN, 0}};
                ::poll(waits, self->m_wakeFd >= 0 ? 2 : 1, self->m_wakeFd >= 0 ? -1 : 50);
                continue;
            }
            self->m_errno = errno;
            return AVERROR(errno);
        }
        done += int(n);
    }
    return size;
}

// Cuts what the muxer writes into whole DIF frames. It writes each frame at once, handed on as it
// lies in the muxer's buffer; a frame in parts is put together first.
void DvWriter::takeBytes(const uint8_t *buf, int size)
{
    const int frameBytes = m_rate == FrameRate::pal() ? 144000 : 120000;
    const auto *bytes = reinterpret_cast<const char *>(buf);
    while (size > 0) {
        if (m_frameBytes.empty() && size >= frameBytes) {
            m_take(bytes, frameBytes);
            bytes += frameBytes;
            size -= frameBytes;
            continue;
        }
        const int part = std::min(size, frameBytes - int(m_frameBytes.size()));
        m_frameBytes.insert(m_frameBytes.end(), bytes, bytes + part);
        bytes += part;
        size -= part;
        if (int(m_frameBytes.size()) == frameBytes) {
            m_take(m_frameBytes.data(), frameBytes);
            m_frameBytes.clear();
        }
    }
}

int64_t DvWriter::seek(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<DvWriter *>(opaque);
    if (whence == AVSEEK_SIZE) {
        const off_t here = lseek(self->m_fd, 0, SEEK_CUR);
        const off_t end = lseek(self->m_fd, 0, SEEK_END);
        lseek(self->m_fd, here, SEEK_SET);
        return end;
    }
    return lseek(self->m_fd, offset, whence & ~AVSEEK_FORCE);
}

bool DvWriter::open(int fd, Container container, FrameRate rate, QString *error)
{
    close();
    m_fd = fd;
    m_take = nullptr;
    return begin(container, rate, error);
}

bool DvWriter::openFrames(FrameRate rate,
                          std::function<void(const char *frame, int bytes)> take,
                          QString *error)
{
    close();
    m_fd = -1;
    m_take = std::move(take);
    return begin(Container::DvStream, rate, error);
}

bool DvWriter::begin(Container container, FrameRate rate, QString *error)
{
    m_frameBytes.clear();
    m_errno = 0;
    m_container = container;
    m_rate = rate;
    m_frames = 0;
    m_samples = 0;
    m_carry.clear();
    m_lastSounding = false;
    m_lastPosition = -1;
    m_soundLead = rate == FrameRate::pal() ? 0 : kNtscSoundLead;
    if (!start(container, rate, error)) {
        close();
        return false;
    }
    return true;
}

bool DvWriter::start(Container container, FrameRate rate, QString *error)
{
    const bool pal = rate == FrameRate::pal();
    const int width = 720;
    const int height = pal ? 576 : 480;
    const QString outOfMemory = QStringLiteral("out of memory");

    const char *formatName = container == Container::DvStream ? "dv" : "mov";
    AVFormatContext *format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, formatName, nullptr) < 0 || !format) {
        return failWith(error, QStringLiteral("no %1 writer").arg(QLatin1String(formatName)));
    }
    m_format.reset(format);
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
    if (!buffer) {
        return failWith(error, outOfMemory);
    }
    m_io.reset(avio_alloc_context(buffer,
                                  kIoBufferSize,
                                  1,
                                  this,
                                  nullptr,
                                  &DvWriter::writeBytes,
                                  container == Container::QuickTime ? &DvWriter::seek : nullptr));
    if (!m_io) {
        av_free(buffer);
        return failWith(error, outOfMemory);
    }
    if (container == Container::DvStream) {
        // A stream's frames go to the sink as the muxer makes them, not copied through a buffer.
        m_io->seekable = 0;
        m_io->direct = 1;
    }
    m_format->pb = m_io.get();
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;

    const AVCodec *dv = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    const AVCodec *pcm = avcodec_find_encoder(
        container == Container::QuickTime ? AV_CODEC_ID_PCM_S16BE : AV_CODEC_ID_PCM_S16LE);
    if (!dv || !pcm) {
        return failWith(error, QStringLiteral("no DV encoder"));
    }
    m_video.reset(avcodec_alloc_context3(dv));
    m_audio.reset(avcodec_alloc_context3(pcm));
    if (!m_video || !m_audio) {
        return failWith(error, outOfMemory);
    }
    m_video->width = width;
    m_video->height = height;
    m_video->pix_fmt = pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
    m_video->time_base = AVRational{int(rate.den), int(rate.num)};
    m_video->framerate = AVRational{int(rate.num), int(rate.den)};
    m_video->sample_aspect_ratio = pal ? AVRational{16, 15} : AVRational{8, 9};
    m_video->field_order = AV_FIELD_BB;
    m_video->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER) {
        m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int rc = avcodec_open2(m_video.get(), dv, nullptr);
    if (rc < 0) {
        return failWith(error, QStringLiteral("DV encoder: %1").arg(avError(rc)));
    }
    m_audio->sample_fmt = AV_SAMPLE_FMT_S16;
    m_audio->sample_rate = 48000;
    av_channel_layout_default(&m_audio->ch_layout, 2);
    m_audio->time_base = AVRational{1, 48000};
    rc = avcodec_open2(m_audio.get(), pcm, nullptr);
    if (rc < 0) {
        return failWith(error, QStringLiteral("sound encoder: %1").arg(avError(rc)));
    }
    m_videoStream = avformat_new_stream(m_format.get(), nullptr);
    m_audioStream = avformat_new_stream(m_format.get(), nullptr);
    if (!m_videoStream || !m_audioStream) {
        return failWith(error, outOfMemory);
    }
    rc = avcodec_parameters_from_context(m_videoStream->codecpar, m_video.get());
    if (rc >= 0) {
        rc = avcodec_parameters_from_context(m_audioStream->codecpar, m_audio.get());
    }
    if (rc < 0) {
        return failWith(error, QStringLiteral("stream parameters: %1").arg(avError(rc)));
    }
    m_videoStream->time_base = m_video->time_base;
    m_videoStream->avg_frame_rate = m_video->framerate;
    m_videoStream->sample_aspect_ratio = m_video->sample_aspect_ratio;
    m_audioStream->time_base = m_audio->time_base;
    if (container == Container::QuickTime) {
        m_videoStream->codecpar->codec_tag =
            pal ? MKTAG('d', 'v', 'c', 'p') : MKTAG('d', 'v', 'c', ' ');
    }

    rc = avformat_write_header(m_format.get(), nullptr);
    if (rc < 0) {
        return failWith(error, writeError(rc));
    }
    m_picture = allocFrame();
    m_sound = allocFrame();
    m_packet = allocPacket();
    m_lastVideo = allocPacket();
    if (!m_picture || !m_sound || !m_packet || !m_lastVideo) {
        return failWith(error, outOfMemory);
    }
    m_picture->format = m_video->pix_fmt;
    m_picture->width = width;
    m_picture->height = height;
    rc = av_frame_get_buffer(m_picture.get(), 0);
    if (rc < 0) {
        return failWith(error, avError(rc));
    }
    m_sound->format = AV_SAMPLE_FMT_S16;
    m_sound->sample_rate = 48000;
    av_channel_layout_default(&m_sound->ch_layout, 2);
    m_sound->nb_samples = std::max(rate.dvSamplesInFrame(0), rate.dvSamplesInFrame(1));
    rc = av_frame_get_buffer(m_sound.get(), 0);
    if (rc < 0) {
        return failWith(error, avError(rc));
    }
    return true;
}

bool DvWriter::encode(AVCodecContext *codec, AVStream *stream, AVFrame *frame, QString *error)
{
    int rc = avcodec_send_frame(codec, frame);
    while (rc >= 0) {
        rc = avcodec_receive_packet(codec, m_packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return true;
        }
        if (rc < 0) {
            break;
        }
        av_packet_rescale_ts(m_packet.get(), codec->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        if (codec == m_video.get()) {
            // FFmpeg's encoder gives NTSC frames the professional variant's application IDs
            // (001); the frames we make are consumer DV, as a deck or converter takes it.
            if (av_packet_make_writable(m_packet.get()) < 0) {
                return failWith(error, QStringLiteral("out of memory"));
            }
            dif::setConsumerApplicationIds(
                m_packet->data, m_packet->size, m_rate == FrameRate::pal());
            if (!keepAsLast(m_packet.get(), error)) {
                return false;
            }
        }
        if (!writePacket(m_packet.get(), error)) {
            return false;
        }
    }
    return failWith(error, avError(rc));
}

bool DvWriter::keepAsLast(const AVPacket *packet, QString *error)
{
    av_packet_unref(m_lastVideo.get());
    const int rc = av_packet_ref(m_lastVideo.get(), packet);
    return rc >= 0 || failWith(error, avError(rc));
}

QString DvWriter::writeError(int rc) const
{
    return m_errno ? QString::fromLocal8Bit(std::strerror(m_errno)) : avError(rc);
}

bool DvWriter::writePacket(AVPacket *packet, QString *error)
{
    const int rc = m_container == Container::DvStream
                       ? av_write_frame(m_format.get(), packet)
                       : av_interleaved_write_frame(m_format.get(), packet);
    av_packet_unref(packet);
    return rc >= 0 || failWith(error, writeError(rc));
}

bool DvWriter::writeSound(const MediaFrame &frame, QString *error)
{
    // The frame's sound joins the samples carried over from the frames before it, and the stream
    // takes its own share of them. Sound that follows on (the next position, playing) is carried
    // whole; where it does not (a jump, a held frame's silence), the carry is set back to its lead
    // first: a few samples of the broken-off sound dropped, or silence added, at the break.
    const int share = m_rate.dvSamplesInFrame(m_frames);
    const size_t lead = size_t(m_soundLead) * 2;
    const bool followsOn = frame.sounding && m_lastSounding && frame.position == m_lastPosition + 1;
    if (frame.sounding) {
        if (!followsOn) {
            m_carry.resize(lead, 0);
        }
        const int own = std::min(frame.samples, int(frame.audio.size() / 2));
        m_carry.insert(m_carry.end(), frame.audio.begin(), frame.audio.begin() + own * 2);
    } else if (m_carry.size() < (size_t(share) * 2 + lead)) {
        m_carry.resize(size_t(share) * 2 + lead, 0); // as much silence as the stream needs
    }
    m_lastSounding = frame.sounding;
    m_lastPosition = frame.position;

    // The buffer taken at open holds the largest share; the encoder copies what it is given.
    if (const int rc = av_frame_make_writable(m_sound.get()); rc < 0) {
        return failWith(error, avError(rc));
    }
    m_sound->nb_samples = share;
    const size_t taken = std::min(m_carry.size(), size_t(share) * 2);
    std::memcpy(m_sound->data[0], m_carry.data(), taken * sizeof(qint16));
    std::memset(reinterpret_cast<qint16 *>(m_sound->data[0]) + taken,
                0,
                (size_t(share) * 2 - taken) * sizeof(qint16));
    m_carry.erase(m_carry.begin(), m_carry.begin() + qsizetype(taken));
    m_sound->pts = m_samples;
    m_samples += share;
    return encode(m_audio.get(), m_audioStream, m_sound.get(), error);
}

bool DvWriter::repeatLast(QString *error)
{
    if (!m_format || !m_lastVideo->data) {
        return failWith(error, QStringLiteral("no picture to repeat"));
    }
    if (!writeSound(MediaFrame{}, error)) {
        return false;
    }
    if (const int rc = av_packet_ref(m_packet.get(), m_lastVideo.get()); rc < 0) {
        return failWith(error, avError(rc));
    }
    m_packet->pts = m_packet->dts =
        av_rescale_q(m_frames, m_video->time_base, m_videoStream->time_base);
    if (!writePacket(m_packet.get(), error)) {
        return false;
    }
    ++m_frames;
    return true;
}

bool DvWriter::writeDv(const MediaFrame &frame, QString *error)
{
    if (!writeSound(frame, error)) {
        return false;
    }
    if (const int rc = av_packet_ref(m_packet.get(), frame.dv.get()); rc < 0) {
        return failWith(error, avError(rc));
    }
    m_packet->pts = m_packet->dts =
        av_rescale_q(m_frames, m_video->time_base, m_videoStream->time_base);
    m_packet->duration = av_rescale_q(1, m_video->time_base, m_videoStream->time_base);
    m_packet->flags |= AV_PKT_FLAG_KEY;
    m_packet->stream_index = m_videoStream->index;
    if (!keepAsLast(m_packet.get(), error) || !writePacket(m_packet.get(), error)) {
        return false;
    }
    ++m_frames;
    return true;
}

bool DvWriter::write(const MediaFrame &frame, QString *error)
{
    if (!m_format) {
        return failWith(error, QStringLiteral("not open"));
    }
    const int dvBytes = m_rate == FrameRate::pal() ? 144000 : 120000;
    if (frame.dv && frame.dv->size == dvBytes) {
        return writeDv(frame, error); // the clip's own frame: only its sound is packed anew
    }
    const int w = m_video->width;
    const int h = m_video->height;
    if (frame.width != w || frame.height != h || frame.yuv420p.size() < w * h * 3 / 2) {
        return failWith(error, QStringLiteral("a frame of the wrong size"));
    }
    if (const int rc = av_frame_make_writable(m_picture.get()); rc < 0) {
        return failWith(error, avError(rc));
    }
    const auto *y = reinterpret_cast<const uint8_t *>(frame.yuv420p.constData());
    const uint8_t *planes[3] = {y, y + w * h, y + w * h * 5 / 4};
    const int strides[3] = {w, w / 2, w / 2};
    if (m_video->pix_fmt == AV_PIX_FMT_YUV420P) {
        av_image_copy(
            m_picture->data, m_picture->linesize, planes, strides, AV_PIX_FMT_YUV420P, w, h);
    } else {
        m_convert.reset(sws_getCachedContext(m_convert.release(),
                                             w,
                                             h,
                                             AV_PIX_FMT_YUV420P,
                                             w,
                                             h,
                                             m_video->pix_fmt,
                                             SWS_POINT,
                                             nullptr,
                                             nullptr,
                                             nullptr));
        if (!m_convert
            || sws_scale(
                   m_convert.get(), planes, strides, 0, h, m_picture->data, m_picture->linesize)
                   != h) {
            return failWith(error, QStringLiteral("the picture could not be converted to 4:1:1"));
        }
    }
    m_picture->pts = m_frames;
    m_picture->interlaced_frame = 1;
    m_picture->top_field_first = 0;

    if (!writeSound(frame, error)) {
        return false;
    }
    if (!encode(m_video.get(), m_videoStream, m_picture.get(), error)) {
        return false;
    }
    ++m_frames;
    return true;
}

bool DvWriter::finish(QString *error)
{
    if (!m_format) {
        return failWith(error, QStringLiteral("not open"));
    }
    bool ok = encode(m_video.get(), m_videoStream, nullptr, error)
              && encode(m_audio.get(), m_audioStream, nullptr, error);
    if (ok) {
        const int rc = av_write_trailer(m_format.get());
        avio_flush(m_io.get());
        if (rc < 0 || m_errno) {
            ok = failWith(error, writeError(rc));
        }
    }
    close();
    return ok;
}

void DvWriter::close()
{
    m_format.reset(); // before its writer, which it does not own
    m_io.reset();
    m_video.reset();
    m_audio.reset();
    m_picture.reset();
    m_sound.reset();
    m_packet.reset();
    m_lastVideo.reset();
    m_convert.reset();
    m_videoStream = nullptr;
    m_audioStream = nullptr;
}

} // namespace media
