#include "platform/media/DvWriter.h"

#include "platform/media/DifFrame.h"
#include "platform/media/DifPacker.h"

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
#include <sys/uio.h>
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
    iovec part{buf, size_t(size)};
    return self->writeParts(&part, 1) ? size : AVERROR(self->m_errno);
}

// Writes the parts whole to the fd, in order; false, with the fd's error kept, when it fails.
bool DvWriter::writeParts(iovec *parts, int count)
{
    while (count > 0) {
        const ssize_t n = ::writev(m_fd, parts, std::min(count, IOV_MAX));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN && !(m_interrupt && *m_interrupt)) {
                // A full pipe: wait for the reader, or for a stop (without a wake fd, looked for
                // a little at a time).
                pollfd waits[2] = {{m_fd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
                ::poll(waits, m_wakeFd >= 0 ? 2 : 1, m_wakeFd >= 0 ? -1 : 50);
                continue;
            }
            m_errno = errno;
            return false;
        }
        // What was written of the parts is passed over.
        size_t done = size_t(n);
        while (count > 0 && done >= parts->iov_len) {
            done -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char *>(parts->iov_base) + done;
            parts->iov_len -= done;
        }
    }
    return true;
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
    const bool pal = rate == FrameRate::pal();
    m_packer.reset();
    if (container == Container::DvStream) {
        m_packer = std::make_unique<DifPacker>(pal);
        m_own.resize(size_t(m_packer->ownBytes()));
        m_parts.reserve(size_t(m_packer->sequences()) * 20);
    }
    m_share.assign(size_t(std::max(rate.dvSamplesInFrame(0), rate.dvSamplesInFrame(1))) * 2, 0);
    if (!(container == Container::QuickTime ? openMovie(rate, error) : openEncoder(rate, error))) {
        close();
        return false;
    }
    return true;
}

// The DV encoder, for pictures that are not a clip's own DV frames.
bool DvWriter::openEncoder(FrameRate rate, QString *error)
{
    const bool pal = rate == FrameRate::pal();
    const AVCodec *dv = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    if (!dv) {
        return failWith(error, QStringLiteral("no DV encoder"));
    }
    m_video.reset(avcodec_alloc_context3(dv));
    m_picture = allocFrame();
    m_packet = allocPacket();
    m_lastVideo = allocPacket();
    if (!m_video || !m_picture || !m_packet || !m_lastVideo) {
        return failWith(error, QStringLiteral("out of memory"));
    }
    m_video->width = 720;
    m_video->height = pal ? 576 : 480;
    m_video->pix_fmt = pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
    m_video->time_base = AVRational{int(rate.den), int(rate.num)};
    m_video->framerate = AVRational{int(rate.num), int(rate.den)};
    m_video->sample_aspect_ratio = pal ? AVRational{16, 15} : AVRational{8, 9};
    m_video->field_order = AV_FIELD_BB;
    m_video->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    if (m_format && (m_format->oformat->flags & AVFMT_GLOBALHEADER)) {
        m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int rc = avcodec_open2(m_video.get(), dv, nullptr);
    if (rc < 0) {
        return failWith(error, QStringLiteral("DV encoder: %1").arg(avError(rc)));
    }
    m_picture->format = m_video->pix_fmt;
    m_picture->width = m_video->width;
    m_picture->height = m_video->height;
    rc = av_frame_get_buffer(m_picture.get(), 0);
    return rc >= 0 || failWith(error, avError(rc));
}

// A QuickTime movie: FFmpeg's muxer, writing through the fd, with the sound as big-endian PCM.
bool DvWriter::openMovie(FrameRate rate, QString *error)
{
    const bool pal = rate == FrameRate::pal();
    const QString outOfMemory = QStringLiteral("out of memory");
    AVFormatContext *format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mov", nullptr) < 0 || !format) {
        return failWith(error, QStringLiteral("no mov writer"));
    }
    m_format.reset(format);
    m_io = allocIo(kIoBufferSize, this, nullptr, &DvWriter::writeBytes, &DvWriter::seek);
    if (!m_io) {
        return failWith(error, outOfMemory);
    }
    m_format->pb = m_io.get();
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (!openEncoder(rate, error)) {
        return false;
    }
    const AVCodec *pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16BE);
    if (!pcm) {
        return failWith(error, QStringLiteral("no sound encoder"));
    }
    m_audio.reset(avcodec_alloc_context3(pcm));
    m_sound = allocFrame();
    if (!m_audio || !m_sound) {
        return failWith(error, outOfMemory);
    }
    m_audio->sample_fmt = AV_SAMPLE_FMT_S16;
    m_audio->sample_rate = 48000;
    av_channel_layout_default(&m_audio->ch_layout, 2);
    m_audio->time_base = AVRational{1, 48000};
    int rc = avcodec_open2(m_audio.get(), pcm, nullptr);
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
    m_videoStream->codecpar->codec_tag =
        pal ? MKTAG('d', 'v', 'c', 'p') : MKTAG('d', 'v', 'c', ' ');
    rc = avformat_write_header(m_format.get(), nullptr);
    if (rc < 0) {
        return failWith(error, writeError(rc));
    }
    m_sound->format = AV_SAMPLE_FMT_S16;
    m_sound->sample_rate = 48000;
    av_channel_layout_default(&m_sound->ch_layout, 2);
    m_sound->nb_samples = std::max(rate.dvSamplesInFrame(0), rate.dvSamplesInFrame(1));
    rc = av_frame_get_buffer(m_sound.get(), 0);
    return rc >= 0 || failWith(error, avError(rc));
}

bool DvWriter::encode(AVCodecContext *codec, AVFrame *frame, QString *error)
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
        if (codec == m_video.get()) {
            // FFmpeg's encoder gives NTSC frames the professional variant's application IDs
            // (001); the frames we make are consumer DV, as a deck or converter takes it.
            if (av_packet_make_writable(m_packet.get()) < 0) {
                return failWith(error, QStringLiteral("out of memory"));
            }
            dif::setConsumerApplicationIds(
                m_packet->data, m_packet->size, m_rate == FrameRate::pal());
            if (!keepAsLast(m_packet.get(), error) || !putPicture(m_packet.get(), error)) {
                return false;
            }
            continue;
        }
        av_packet_rescale_ts(m_packet.get(), codec->time_base, m_audioStream->time_base);
        m_packet->stream_index = m_audioStream->index;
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
    const int rc = av_interleaved_write_frame(m_format.get(), packet);
    av_packet_unref(packet);
    return rc >= 0 || failWith(error, writeError(rc));
}

// The frame's DV picture (packet, whose reference is let go) goes out as frame m_frames: into
// the stream with the frame's share of sound, or to the movie's muxer after that sound.
bool DvWriter::putPicture(AVPacket *packet, QString *error)
{
    if (m_packer) {
        const bool ok = writeStreamFrame(packet, error);
        av_packet_unref(packet);
        return ok;
    }
    packet->pts = packet->dts =
        av_rescale_q(m_frames, m_video->time_base, m_videoStream->time_base);
    packet->duration = av_rescale_q(1, m_video->time_base, m_videoStream->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = m_videoStream->index;
    return writePacket(packet, error);
}

// A frame of the stream: the picture's blocks as they lie in picture, the stream's own (time
// code, dates, sound) from the packer, handed over whole or written in parts.
bool DvWriter::writeStreamFrame(const AVPacket *picture, QString *error)
{
    const int bytes = dif::frameBytes(m_rate == FrameRate::pal());
    if (!picture->data || picture->size != bytes) {
        return failWith(error, QStringLiteral("a DV frame of the wrong size"));
    }
    const int share = m_rate.dvSamplesInFrame(m_frames);
    m_packer->pack(picture->data, m_frames, m_share.data(), share, m_own.data());
    constexpr size_t kSequenceBytes = 150 * 80;
    constexpr size_t kOwnSequenceBytes = DifPacker::kOwnBlocks * 80;
    if (m_take) {
        m_frameBytes.resize(size_t(bytes));
        std::memcpy(m_frameBytes.data(), picture->data, size_t(bytes));
        for (int s = 0; s < m_packer->sequences(); ++s) {
            for (int b = 0; b < DifPacker::kOwnBlocks; ++b) {
                std::memcpy(m_frameBytes.data() + s * kSequenceBytes
                                + DifPacker::blockInSequence(b) * 80,
                            m_own.data() + s * kOwnSequenceBytes + b * 80,
                            80);
            }
        }
        m_take(reinterpret_cast<const char *>(m_frameBytes.data()), bytes);
        return true;
    }
    // Each sequence: the header block, the subcode and auxiliary blocks, then nine times an audio
    // block and fifteen picture blocks.
    m_parts.clear();
    auto *from = const_cast<uint8_t *>(picture->data);
    for (int s = 0; s < m_packer->sequences(); ++s) {
        uint8_t *sequence = from + s * kSequenceBytes;
        uint8_t *own = m_own.data() + s * kOwnSequenceBytes;
        m_parts.push_back({sequence, 80});
        m_parts.push_back({own, 5 * 80});
        for (int j = 0; j < 9; ++j) {
            m_parts.push_back({own + (5 + j) * 80, 80});
            m_parts.push_back({sequence + DifPacker::blockInSequence(5 + j) * 80 + 80, 15 * 80});
        }
    }
    return writeParts(m_parts.data(), int(m_parts.size()))
           || failWith(error, writeError(AVERROR(m_errno)));
}

// The frame's share of sound for the stream, into m_share.
void DvWriter::takeShare(const MediaFrame &frame)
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

    const size_t taken = std::min(m_carry.size(), size_t(share) * 2);
    std::copy(m_carry.begin(), m_carry.begin() + qsizetype(taken), m_share.begin());
    std::fill(m_share.begin() + qsizetype(taken), m_share.begin() + share * 2, qint16(0));
    m_carry.erase(m_carry.begin(), m_carry.begin() + qsizetype(taken));
}

// The frame's share of sound, taken, to the movie's sound track; a stream packs it with the
// picture.
bool DvWriter::writeSound(const MediaFrame &frame, QString *error)
{
    takeShare(frame);
    if (!m_audio) {
        return true;
    }
    // The buffer taken at open holds the largest share; the encoder copies what it is given.
    if (const int rc = av_frame_make_writable(m_sound.get()); rc < 0) {
        return failWith(error, avError(rc));
    }
    const int share = m_rate.dvSamplesInFrame(m_frames);
    m_sound->nb_samples = share;
    std::memcpy(m_sound->data[0], m_share.data(), size_t(share) * 2 * sizeof(qint16));
    m_sound->pts = m_samples;
    m_samples += share;
    return encode(m_audio.get(), m_sound.get(), error);
}

bool DvWriter::repeatLast(QString *error)
{
    if (!m_video || !m_lastVideo->data) {
        return failWith(error, QStringLiteral("no picture to repeat"));
    }
    if (!writeSound(MediaFrame{}, error)) {
        return false;
    }
    if (const int rc = av_packet_ref(m_packet.get(), m_lastVideo.get()); rc < 0) {
        return failWith(error, avError(rc));
    }
    if (!putPicture(m_packet.get(), error)) {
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
    if (!keepAsLast(m_packet.get(), error) || !putPicture(m_packet.get(), error)) {
        return false;
    }
    ++m_frames;
    return true;
}

bool DvWriter::write(const MediaFrame &frame, QString *error)
{
    if (!m_video) {
        return failWith(error, QStringLiteral("not open"));
    }
    const int dvBytes = dif::frameBytes(m_rate == FrameRate::pal());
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
    if (!encode(m_video.get(), m_picture.get(), error)) {
        return false;
    }
    ++m_frames;
    return true;
}

bool DvWriter::finish(QString *error)
{
    if (!m_video) {
        return failWith(error, QStringLiteral("not open"));
    }
    bool ok = encode(m_video.get(), nullptr, error)
              && (!m_audio || encode(m_audio.get(), nullptr, error));
    if (ok && m_format) {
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
    m_packer.reset();
}

} // namespace media
