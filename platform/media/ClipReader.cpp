#include "platform/media/ClipReader.h"

#include "platform/media/DifFrame.h"
#include "platform/media/MediaRuntime.h"
#include "platform/media/RawDvInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <utility>

namespace media {
namespace {

constexpr int kSampleRate = 48000;
// Sound a reader keeps room for between frames (a fifth of a second, stereo). A jump ahead within a
// second decodes the sound on the way; the room that took is given back, so that the readers kept
// open for clips that come round again do not each hold a second of sound.
constexpr size_t kKeptSoundRoom = kSampleRate / 5 * 2;
// Pictures larger than a standard-definition frame decode on a few threads of their own (made by
// the decoding thread, so at its priority); a DV frame decodes in a few milliseconds on one.
constexpr int kDecodingThreadsForLargePictures = 4;
// Seeks ever further back (1 s, 2 s, 4 s ...) before a seek reads from the start of the file.
constexpr int kSeeksBack = 6;

int64_t timestampOf(const AVPacket *packet)
{
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

int64_t timestampOf(const AVFrame *frame)
{
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                          : frame->pts;
}

// Opens file with only the best stream of type kept: its index in stream, or nullptr. A raw DV
// file is read through a RawDvInput, kept in raw, that must outlive the input; with sound given,
// its sound stream is kept too (its index there, or -1 where it has none).
InputContextPtr openInput(const OpenedFile &file,
                          AVMediaType type,
                          int *stream,
                          std::unique_ptr<RawDvInput> *raw,
                          int *sound = nullptr)
{
    InputContextPtr context;
    if (openInputFile(context, file) < 0) {
        return nullptr;
    }
    const bool rawDv = std::strcmp(context->iformat->name, "dv") == 0;
    if (rawDv) {
        *raw = RawDvInput::takeOver(context); // context is the input to read, taken over or not
        if (!context) {
            return nullptr;
        }
    }
    // A picture without a time of its own (the last ones of an MPEG program stream) is given the
    // time its place in the stream says, never taken for one at every time.
    context->flags |= AVFMT_FLAG_GENPTS;
    if (findStreamInfo(context.get(), file, *raw ? (*raw)->standInBytes() : 0) < 0
        || (*stream = av_find_best_stream(context.get(), type, -1, -1, nullptr, 0)) < 0) {
        context.reset(); // closed before the raw input it reads through
        raw->reset();
        return nullptr;
    }
    if (sound) {
        *sound = rawDv && *raw
                     ? av_find_best_stream(context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                     : -1;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const bool kept = int(i) == *stream || (sound && int(i) == *sound);
        context->streams[i]->discard = kept ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    return context;
}

CodecContextPtr openDecoder(const AVStream *stream, int lowres, bool intraOnly)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        return nullptr;
    }
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) {
        return nullptr;
    }
    context->pkt_timebase = stream->time_base;
    context->lowres = lowres;
    const bool large = stream->codecpar->width * stream->codecpar->height > 720 * 576;
    context->thread_count = large ? kDecodingThreadsForLargePictures : 1;
    // A packet decoded on its own must come out at once: no frame threads for those.
    context->thread_type = intraOnly ? FF_THREAD_SLICE : FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    return context;
}

// Whether packet is a DV frame of 25 Mbit/s (by its size) that is not a well-formed one.
bool isDamagedDvFrame(const AVPacket *packet, AVCodecID codec)
{
    const bool pal = packet->size == dif::frameBytes(true);
    return codec == AV_CODEC_ID_DVVIDEO && (pal || packet->size == dif::frameBytes(false))
           && !dif::isWellFormed(packet->data, packet->size, pal);
}

bool sameRate(AVRational rate, const FrameRate &program)
{
    return rate.num > 0 && rate.den > 0 && qint64(rate.num) * program.den == program.num * rate.den;
}

} // namespace

std::unique_ptr<ClipReader>
ClipReader::open(const QString &path, const OutputFormat &program, QString *error, bool soundWillDo)
{
    std::shared_ptr<const OpenedFile> file = OpenedFile::open(path);
    if (!file) {
        if (error) {
            *error = QStringLiteral("no such file to read");
        }
        return nullptr;
    }
    return open(std::move(file), program, error, soundWillDo);
}

std::unique_ptr<ClipReader> ClipReader::open(std::shared_ptr<const OpenedFile> file,
                                             const OutputFormat &program,
                                             QString *error,
                                             bool soundWillDo)
{
    ensureRuntime();
    std::unique_ptr<ClipReader> reader(new ClipReader);
    reader->m_program = program;
    reader->m_file = std::move(file);
    if (!reader->openPictures(error) && !soundWillDo) {
        return nullptr;
    }
    reader->openSound();
    if (!reader->m_pictures && !reader->m_soundDecoder) {
        if (error) {
            *error = QStringLiteral("neither picture nor sound to read");
        }
        return nullptr;
    }
    return reader;
}

ClipReader::~ClipReader() = default;

bool ClipReader::openPictures(QString *error)
{
    int sound = -1;
    m_pictures = openInput(*m_file, AVMEDIA_TYPE_VIDEO, &m_pictureStream, &m_rawPictures, &sound);
    if (!m_pictures) {
        if (error) {
            *error = QStringLiteral("no picture to read");
        }
        return false;
    }
    const AVStream *stream = m_pictures->streams[m_pictureStream];
    const AVCodecParameters *par = stream->codecpar;
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(par->codec_id);
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    m_intraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
    const AVRational sar = av_guess_sample_aspect_ratio(
        m_pictures.get(), m_pictures->streams[m_pictureStream], nullptr);
    if (sar.num > 0 && sar.den > 0) {
        m_sampleAspect = QSize(sar.num, sar.den);
    }
    m_maxReduction = codec && m_intraOnly ? std::min(2, int(codec->max_lowres)) : 0;
    m_pictureOrigin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    const AVRational frame = rate.num > 0 ? av_inv_q(rate) : AVRational{1, 25};
    m_tolerance = av_rescale_q(1, frame, stream->time_base) / 2;
    // Reading on decodes every frame between: a packet of its own is cheaper to seek to.
    m_seekDistance = av_rescale_q(m_intraOnly ? 4 : 50, frame, stream->time_base);
    const bool pal = m_program.rate == FrameRate::pal();
    m_dvOfProgram = par->codec_id == AV_CODEC_ID_DVVIDEO && par->width == m_program.width
                    && par->height == m_program.height
                    && par->format == (pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P)
                    && sameRate(rate, m_program.rate);
    m_readPacket = allocPacket();
    m_shownPacket = allocPacket();
    m_nextPacket = allocPacket();
    m_shownFrame = allocFrame();
    m_nextFrame = allocFrame();
    m_decoded = allocFrame();
    if (sound >= 0 && m_soundFromPictures.allocate() && m_picturesFromSound.allocate()) {
        m_shared = true;
        m_soundStream = sound;
    }
    if (!m_readPacket || !m_shownPacket || !m_nextPacket || !m_shownFrame || !m_nextFrame
        || !m_decoded) {
        m_pictures.reset();
        if (error) {
            *error = QStringLiteral("out of memory");
        }
        return false;
    }
    return true;
}

void ClipReader::openSound()
{
    if (!m_shared) {
        m_sound = openInput(*m_file, AVMEDIA_TYPE_AUDIO, &m_soundStream, &m_rawSound);
    }
    AVFormatContext *input = m_shared ? m_pictures.get() : m_sound.get();
    if (!input) {
        return; // a clip without sound plays silence
    }
    const AVStream *stream = input->streams[m_soundStream];
    m_soundDecoder = openDecoder(stream, 0, true);
    if (!m_soundDecoder) {
        m_sound.reset();
        m_rawSound.reset();
        m_shared = false;
        m_soundStream = -1;
        return;
    }
    if (m_pictures) {
        m_soundOrigin = av_rescale_q(
            m_pictureOrigin, m_pictures->streams[m_pictureStream]->time_base, stream->time_base);
    } else {
        m_soundOrigin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    }
    m_soundPacket = allocPacket();
    m_soundFrame = allocFrame();
    if (!m_soundPacket || !m_soundFrame) {
        m_sound.reset(); // out of memory: the clip plays silence
        m_rawSound.reset();
        m_soundDecoder.reset();
        m_shared = false;
        return;
    }
    // Timestamps of a frame or more: the numbers of the frames the sound lies in.
    m_frameStamped = av_rescale_q(1, stream->time_base, {1, kSampleRate}) >= 1000;
    learnFramePacking();
}

// A raw DV stream stamps its sound with the number of the frame it lies in, which names no sample:
// the file's own NTSC packing (see FrameRate::programSamplesInFrame) has 8008 samples every five
// frames. The sizes of the first five frames' sound give the cycle, so that sound found after a
// jump is placed at its own sample; where the first frames have none (damaged), the five after
// them give it, at their place in the cycle.
void ClipReader::learnFramePacking()
{
    AVFormatContext *input = m_shared ? m_pictures.get() : m_sound.get();
    const AVStream *stream = input->streams[m_soundStream];
    const AVRational timeBase = stream->time_base;
    if (stream->codecpar->sample_rate != kSampleRate || !m_frameStamped) {
        return; // timestamps finer than a frame place the sound themselves
    }
    std::array<qint64, 5> sizes = {};
    size_t counted = 0;
    int64_t firstStamp = AV_NOPTS_VALUE;
    while (counted < sizes.size() && av_read_frame(input, m_soundPacket.get()) >= 0) {
        if (m_soundPacket->stream_index == m_soundStream) {
            const int64_t stamp = timestampOf(m_soundPacket.get());
            firstStamp = counted == 0 ? stamp : firstStamp;
            const bool inTurn = stamp != AV_NOPTS_VALUE && stamp == firstStamp + int64_t(counted);
            sizes[counted++] =
                inTurn ? av_get_audio_frame_duration2(stream->codecpar, m_soundPacket->size) : 0;
        }
        av_packet_unref(m_soundPacket.get());
    }
    const int back = av_seek_frame(input, m_soundStream, m_soundOrigin, AVSEEK_FLAG_BACKWARD);
    if (back < 0) {
        failed(QStringLiteral("its sound could not go back to its start"), back);
    }
    forgetShared();
    const qint64 cycle = std::accumulate(sizes.begin(), sizes.end(), qint64(0));
    const qint64 expectedCycle = av_rescale_q(5, timeBase, {1, kSampleRate});
    if (counted < sizes.size() || firstStamp == AV_NOPTS_VALUE || firstStamp < m_soundOrigin
        || cycle != expectedCycle || std::find(sizes.begin(), sizes.end(), 0) != sizes.end()) {
        return;
    }
    // sizes[0] is that of the frame firstStamp - m_soundOrigin of the cycle, which starts at the
    // clip's first frame.
    std::rotate(sizes.begin(), sizes.end() - (firstStamp - m_soundOrigin) % 5, sizes.end());
    m_framePacking.resize(sizes.size() + 1);
    std::partial_sum(sizes.begin(), sizes.end(), m_framePacking.begin() + 1);
}

int64_t ClipReader::targetOf(qint64 index) const
{
    const AVRational period{int(m_program.rate.den), int(m_program.rate.num)};
    return m_pictureOrigin
           + av_rescale_q(index, period, m_pictures->streams[m_pictureStream]->time_base);
}

void ClipReader::seekPictures(int64_t target)
{
    // Where the container cannot seek to target, its first frame is read on from.
    if (av_seek_frame(m_pictures.get(), m_pictureStream, target, AVSEEK_FLAG_BACKWARD) < 0) {
        const int rc =
            av_seek_frame(m_pictures.get(), m_pictureStream, m_pictureOrigin, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            failed(QStringLiteral("its pictures could not be sought"), rc);
        }
    }
    forgetShared();
    forgetPictures();
}

// The first picture of the file, wherever the container's clock starts: the first key frame its
// index knows, else its first byte.
void ClipReader::seekPicturesToStart()
{
    int rc = avformat_seek_file(
        m_pictures.get(), m_pictureStream, INT64_MIN, INT64_MIN, m_pictureOrigin, 0);
    if (rc < 0 && !(m_pictures->iformat->flags & AVFMT_NO_BYTE_SEEK)) {
        rc = av_seek_frame(m_pictures.get(), m_pictureStream, 0, AVSEEK_FLAG_BYTE);
    }
    if (rc < 0) {
        failed(QStringLiteral("its pictures could not go back to its start"), rc);
    }
    forgetShared();
    forgetPictures();
}

void ClipReader::forgetPictures()
{
    av_packet_unref(m_shownPacket.get());
    av_packet_unref(m_nextPacket.get());
    av_frame_unref(m_shownFrame.get());
    av_frame_unref(m_nextFrame.get());
    m_haveShown = false;
    m_haveNext = false;
    m_picturesEnded = false;
    m_decoderDrained = false;
    m_decodedReduction = -1;
    if (!m_intraOnly && m_decoders[0]) {
        avcodec_flush_buffers(m_decoders[0].get());
    }
}

bool ClipReader::readPicturePacket(AVPacket *packet)
{
    if (!m_picturesFromSound.empty()) {
        m_picturesFromSound.pop(packet);
        return true;
    }
    while (m_shared ? readSharedPacket(packet) : av_read_frame(m_pictures.get(), packet) >= 0) {
        if (packet->stream_index == m_pictureStream) {
            return true;
        }
        if (m_shared && packet->stream_index == m_soundStream) {
            if (m_soundFromPictures.full() && m_soundFollows) {
                followOwnSound(m_soundFrom); // the sound fell behind: it reads on by itself
            }
            m_soundFromPictures.push(packet);
            continue;
        }
        av_packet_unref(packet);
    }
    return false;
}

// Reads the shared input on, keeping track of the frame whose sound it gives next (a frame's sound
// follows its picture).
bool ClipReader::readSharedPacket(AVPacket *packet)
{
    if (av_read_frame(m_pictures.get(), packet) < 0) {
        return false;
    }
    const int64_t stamp = timestampOf(packet);
    if (stamp == AV_NOPTS_VALUE) {
        m_sharedNextSound = -1;
    } else if (packet->stream_index == m_pictureStream) {
        m_sharedNextSound = stamp;
    } else if (packet->stream_index == m_soundStream) {
        m_sharedNextSound = stamp + 1;
    }
    return true;
}

// The shared input was sought: what either side read past is of no use, and the sound side, if it
// followed, reads on by itself.
void ClipReader::forgetShared()
{
    if (!m_shared) {
        return;
    }
    m_soundFromPictures.clear();
    m_picturesFromSound.clear();
    m_sharedNextSound = -1;
    if (m_soundFollows) {
        followOwnSound(m_soundFrom);
    }
}

// The sound side reads on through an input of its own from the sound of frame from, as it would
// had it read apart all along (the sound of each frame of a raw DV file lies in that frame). The
// input is opened and sought at its first read.
void ClipReader::followOwnSound(int64_t from)
{
    m_soundFollows = false;
    m_soundFromPictures.clear();
    m_ownSoundAt = from;
}

// Opens the sound's own input where it has none and seeks it where it was asked to read on from.
bool ClipReader::placeOwnSound()
{
    if (!m_sound) {
        int stream = -1;
        m_sound = openInput(*m_file, AVMEDIA_TYPE_AUDIO, &stream, &m_rawSound);
        if (m_sound && stream != m_soundStream) {
            m_sound.reset(); // closed before the raw input it reads through
            m_rawSound.reset();
        }
        if (!m_sound) {
            m_ownSoundAt = -1;
            failed(QStringLiteral("its sound could not be opened again"), AVERROR(EIO));
            return false;
        }
    }
    // Where it cannot seek there, its first sound is read on from.
    int rc = av_seek_frame(m_sound.get(), m_soundStream, m_ownSoundAt, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        rc = av_seek_frame(m_sound.get(), m_soundStream, m_soundOrigin, AVSEEK_FLAG_BACKWARD);
    }
    m_ownSoundAt = -1;
    if (rc < 0) {
        failed(QStringLiteral("its sound could not be sought"), rc);
    }
    return true;
}

// The next packet of the sound's stream, from whichever input the sound side reads.
bool ClipReader::readSoundPacket(AVPacket *packet)
{
    if (!m_soundFollows) {
        if (m_ownSoundAt >= 0 ? !placeOwnSound() : !m_sound) {
            return false;
        }
        while (av_read_frame(m_sound.get(), packet) >= 0) {
            if (packet->stream_index == m_soundStream) {
                return true;
            }
            av_packet_unref(packet);
        }
        return false;
    }
    if (!m_soundFromPictures.empty()) {
        m_soundFromPictures.pop(packet);
        return true;
    }
    // Read on for it: pictures on the way wait for the picture side, unless the sound has run too
    // far ahead of them.
    while (!m_picturesFromSound.full()) {
        if (!readSharedPacket(packet)) {
            return false;
        }
        if (packet->stream_index == m_soundStream) {
            return true;
        }
        if (packet->stream_index == m_pictureStream) {
            m_picturesFromSound.push(packet);
        } else {
            av_packet_unref(packet);
        }
    }
    followOwnSound(m_soundFrom);
    return readSoundPacket(packet);
}

// Reads the next packet (or decodes the next frame) to come after the shown one; false at the end.
bool ClipReader::fetchNext()
{
    if (!m_haveNext) {
        m_haveNext = m_intraOnly ? !m_picturesEnded && readPicturePacket(m_nextPacket.get())
                                 : decodeNextFrame(m_nextFrame.get());
        m_picturesEnded = m_picturesEnded || !m_haveNext;
    }
    return m_haveNext;
}

int64_t ClipReader::nextTimestamp() const
{
    return m_intraOnly ? timestampOf(m_nextPacket.get()) : timestampOf(m_nextFrame.get());
}

// Seeks so that what comes next is at or before target. A seek can land after it: a frame that
// needs the one before the key frame it lands on is not shown, and a container's clock may start
// before its first picture's time (an MPEG program stream's does), so that seeking to the first
// picture's time finds the second group. It then seeks further back, past the clip's start time if
// need be, and at last reads from the start of the file.
void ClipReader::seekBefore(int64_t target)
{
    const AVRational timeBase = m_pictures->streams[m_pictureStream]->time_base;
    const auto early = [this, target] {
        return !fetchNext() || nextTimestamp() <= target + m_tolerance;
    };
    int64_t at = target;
    int64_t back = av_rescale_q(1, {1, 1}, timeBase);
    for (int tries = 0; tries < kSeeksBack; ++tries) {
        seekPictures(at);
        if (early()) {
            return;
        }
        at -= back;
        back *= 2;
    }
    seekPicturesToStart();
}

// What is shown at target (a packet of a codec whose frames stand alone, else a decoded frame)
// becomes the shown one: the last at or before it (within half a frame), reading on or seeking as
// needed. Past the end, the last one stays shown.
bool ClipReader::advance(int64_t target)
{
    if (!m_haveShown || target < m_shownPts - m_tolerance || target > m_shownPts + m_seekDistance) {
        seekBefore(target);
    }
    while (fetchNext()) {
        const int64_t next = nextTimestamp();
        if (m_haveShown && next > target + m_tolerance) {
            break;
        }
        if (m_intraOnly) {
            av_packet_unref(m_shownPacket.get());
            av_packet_move_ref(m_shownPacket.get(), m_nextPacket.get());
        } else {
            av_frame_unref(m_shownFrame.get());
            av_frame_move_ref(m_shownFrame.get(), m_nextFrame.get());
        }
        m_haveNext = false;
        m_haveShown = true;
        m_shownPts = next;
    }
    return m_haveShown;
}

bool ClipReader::decodeNextFrame(AVFrame *frame)
{
    AVCodecContext *codec = m_decoders[0].get();
    for (;;) {
        const int rc = avcodec_receive_frame(codec, frame);
        if (rc == 0) {
            return true;
        }
        if (rc != AVERROR(EAGAIN) || m_decoderDrained) {
            return false;
        }
        if (!m_picturesEnded && readPicturePacket(m_readPacket.get())) {
            (void)avcodec_send_packet(codec, m_readPacket.get()); // a damaged packet is passed over
            av_packet_unref(m_readPacket.get());
            continue;
        }
        m_picturesEnded = true;
        m_decoderDrained = true;
        // The frames the decoder still holds come out.
        const int drain = avcodec_send_packet(codec, nullptr);
        if (drain < 0 && drain != AVERROR_EOF) {
            failed(QStringLiteral("its picture decoder could not give its last frames"), drain);
            return false;
        }
    }
}

AVCodecContext *ClipReader::decoder(int reduction)
{
    reduction = std::clamp(reduction, 0, m_maxReduction);
    if (!m_decoders[reduction]) {
        m_decoders[reduction] =
            openDecoder(m_pictures->streams[m_pictureStream], reduction, m_intraOnly);
    }
    return m_decoders[reduction].get();
}

const AVFrame *ClipReader::decodeShownPacket(int reduction)
{
    reduction = std::clamp(reduction, 0, m_maxReduction);
    if (m_decodedReduction == reduction && m_decodedPts == m_shownPts) {
        return m_decoded.get();
    }
    AVCodecContext *codec = decoder(reduction);
    // A damaged DV frame is no picture of the clip: never decoded (it could decode as anything).
    if (!codec || isDamagedDvFrame(m_shownPacket.get(), codec->codec_id)) {
        return nullptr;
    }
    av_frame_unref(m_decoded.get());
    m_decodedReduction = -1;
    if (avcodec_send_packet(codec, m_shownPacket.get()) < 0
        || avcodec_receive_frame(codec, m_decoded.get()) < 0) {
        return nullptr;
    }
    m_decodedReduction = reduction;
    m_decodedPts = m_shownPts;
    return m_decoded.get();
}

const AVPacket *ClipReader::dvFrame(qint64 index)
{
    if (!m_dvOfProgram || !advance(targetOf(index))) {
        return nullptr;
    }
    return m_shownPacket.get();
}

bool ClipReader::isDamaged(qint64 index)
{
    return m_pictures && m_intraOnly && advance(targetOf(index))
           && isDamagedDvFrame(m_shownPacket.get(),
                               m_pictures->streams[m_pictureStream]->codecpar->codec_id);
}

int ClipReader::reductionFor(int width, int height, QSize size)
{
    int reduction = 0;
    while (reduction < 2 && (width >> (reduction + 1)) >= size.width()
           && (height >> (reduction + 1)) >= size.height()) {
        ++reduction;
    }
    return reduction;
}

const AVFrame *ClipReader::picture(qint64 index, int reduction)
{
    if (!m_pictures) {
        return nullptr; // sound alone
    }
    if (m_intraOnly) {
        return advance(targetOf(index)) ? decodeShownPacket(reduction) : nullptr;
    }
    if (!decoder(0)) {
        return nullptr;
    }
    return advance(targetOf(index)) ? m_shownFrame.get() : nullptr;
}

int ClipReader::sound(qint64 first, int samples, qint16 *out)
{
    std::fill(out, out + size_t(samples) * 2, qint16(0));
    if (!m_soundDecoder || samples <= 0) {
        return 0;
    }
    const auto end = [this] { return m_soundStart + qint64(m_samples.size() / 2); };
    if (!m_soundPlaced || first < m_soundStart || first > end() + kSampleRate) {
        seekSound(first);
    }
    // What the samples decoded so far hold of the request is taken as they come: sound placed
    // anew (out of turn) starts a new run of samples.
    for (;;) {
        const qint64 from = std::max(first, m_soundStart);
        const qint64 to = std::min(first + samples, end());
        if (m_soundPlaced && to > from) {
            std::memcpy(out + (from - first) * 2,
                        m_samples.data() + (from - m_soundStart) * 2,
                        size_t(to - from) * 2 * sizeof(qint16));
        }
        if ((m_soundPlaced && end() >= first + samples) || m_soundEnded) {
            break;
        }
        decodeSound();
    }
    if (!m_soundPlaced) {
        return 0;
    }
    const int beforeEnd =
        m_soundEnded ? int(std::clamp<qint64>(end() - first, 0, samples)) : samples;
    // What has been taken is dropped; the next frame's sound follows on.
    const qint64 drop = std::clamp<qint64>(first + samples - m_soundStart, 0, end() - m_soundStart);
    m_samples.erase(m_samples.begin(), m_samples.begin() + drop * 2);
    m_soundStart += drop;
    if (m_samples.capacity() > kKeptSoundRoom && m_samples.size() * 4 < kKeptSoundRoom) {
        m_samples.shrink_to_fit();
    }
    return beforeEnd;
}

void ClipReader::seekSound(qint64 first)
{
    const AVStream *stream = soundStream();
    const int64_t target = m_soundOrigin + av_rescale_q(first, {1, kSampleRate}, stream->time_base);
    // Where the shared input's next sound is that of the frame sought, the sound follows it; no
    // seek.
    const int64_t sharedNext =
        m_soundFromPictures.empty() ? m_sharedNextSound : timestampOf(m_soundFromPictures.front());
    if (m_shared && target == sharedNext) {
        m_soundFollows = true;
        m_ownSoundAt = -1;
        m_sound.reset(); // closed before the raw input it reads through
        m_rawSound.reset();
    } else if (m_shared) {
        followOwnSound(target);
    } else {
        // Where the container cannot seek to target, its first sound is read on from.
        if (av_seek_frame(m_sound.get(), m_soundStream, target, AVSEEK_FLAG_BACKWARD) < 0) {
            const int rc =
                av_seek_frame(m_sound.get(), m_soundStream, m_soundOrigin, AVSEEK_FLAG_BACKWARD);
            if (rc < 0) {
                failed(QStringLiteral("its sound could not be sought"), rc);
            }
        }
    }
    m_soundFrom = target;
    avcodec_flush_buffers(m_soundDecoder.get());
    m_resampler.reset();
    m_samples.clear();
    m_soundPlaced = false;
    m_soundEnded = false;
    m_soundDrained = false;
}

void ClipReader::decodeSound()
{
    const int rc = avcodec_receive_frame(m_soundDecoder.get(), m_soundFrame.get());
    if (rc == 0) {
        appendSound(m_soundFrame.get());
        av_frame_unref(m_soundFrame.get());
        return;
    }
    if (rc != AVERROR(EAGAIN) || m_soundDrained) {
        m_soundEnded = true;
        return;
    }
    if (readSoundPacket(m_soundPacket.get())) {
        const int64_t stamp = timestampOf(m_soundPacket.get());
        m_soundFrom = stamp != AV_NOPTS_VALUE ? stamp + 1 : m_soundFrom;
        (void)avcodec_send_packet(m_soundDecoder.get(), m_soundPacket.get());
        av_packet_unref(m_soundPacket.get());
        return;
    }
    m_soundDrained = true;
    const int drain = avcodec_send_packet(m_soundDecoder.get(), nullptr);
    if (drain < 0 && drain != AVERROR_EOF) {
        failed(QStringLiteral("its sound decoder could not give its last sound"), drain);
        m_soundEnded = true;
    }
}

const AVStream *ClipReader::soundStream() const
{
    return (m_shared ? m_pictures : m_sound)->streams[m_soundStream];
}

void ClipReader::failed(const QString &what, int code)
{
    if (!m_failed) {
        m_failed = true;
        m_failure = QStringLiteral("%1: %2").arg(what, avError(code));
    }
}

QString ClipReader::takeFailure()
{
    return std::exchange(m_failure, QString());
}

// The program's pair is the clip's channels 1 and 2 as they are, a mono clip's one channel on both
// at unity: nothing is mixed down, so no channel is lowered by the others, silent or not.
bool ClipReader::openResampler(const AVFrame *frame)
{
    const int channels = frame->ch_layout.nb_channels;
    if (channels < 1) {
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    std::vector<double> matrix(size_t(2 * channels), 0.0); // [output][input]
    matrix[0] = 1.0;
    matrix[size_t(channels) + (channels > 1 ? 1 : 0)] = 1.0;
    SwrContext *made = nullptr;
    const int rc = swr_alloc_set_opts2(&made,
                                       &stereo,
                                       AV_SAMPLE_FMT_S16,
                                       kSampleRate,
                                       const_cast<AVChannelLayout *>(&frame->ch_layout),
                                       AVSampleFormat(frame->format),
                                       frame->sample_rate,
                                       0,
                                       nullptr);
    m_resampler.reset(made);
    if (rc < 0 || swr_set_matrix(m_resampler.get(), matrix.data(), channels) < 0
        || swr_init(m_resampler.get()) < 0) {
        m_resampler.reset();
        return false; // sound that cannot be converted plays as silence
    }
    return true;
}

// The first sample of sound stamped pts.
qint64 ClipReader::sampleOfStamp(int64_t pts) const
{
    if (pts == AV_NOPTS_VALUE) {
        return 0;
    }
    if (!m_framePacking.empty()) {
        const qint64 frame = pts - m_soundOrigin;
        const qint64 cycles = frame >= 0 ? frame / 5 : (frame - 4) / 5;
        return cycles * m_framePacking.back() + m_framePacking[size_t(frame - cycles * 5)];
    }
    return av_rescale_q(pts - m_soundOrigin, soundStream()->time_base, {1, kSampleRate});
}

void ClipReader::appendSound(const AVFrame *frame)
{
    // Sound is placed at its stamp after a seek. Sound stamped with frame numbers is placed anew
    // where its stamp is out of turn: frames that carry none (damaged ones) are skipped over, and
    // the sound after them lies beside its own frames, not beside theirs.
    const int64_t pts = timestampOf(frame);
    const bool outOfTurn = m_frameStamped && pts != AV_NOPTS_VALUE && pts != m_nextSoundStamp;
    if (outOfTurn) {
        m_resampler.reset(); // what it still holds lies before the frames skipped
    }
    if (!m_soundPlaced || outOfTurn) {
        m_samples.clear();
        m_soundStart = sampleOfStamp(pts);
        m_soundPlaced = true;
    }
    m_nextSoundStamp = pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : pts + 1;
    const size_t at = m_samples.size();
    if (frame->format == AV_SAMPLE_FMT_S16 && frame->sample_rate == kSampleRate
        && frame->ch_layout.nb_channels == 2) {
        // The clip's sound is what goes out: copied as it is.
        const auto *data = reinterpret_cast<const qint16 *>(frame->data[0]);
        m_samples.insert(m_samples.end(), data, data + size_t(frame->nb_samples) * 2);
        return;
    }
    if (!m_resampler && !openResampler(frame)) {
        return;
    }
    const int room = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
    if (room <= 0) {
        return;
    }
    m_samples.resize(at + size_t(room) * 2);
    auto *target = reinterpret_cast<uint8_t *>(m_samples.data() + at);
    const int made = swr_convert(m_resampler.get(),
                                 &target,
                                 room,
                                 const_cast<const uint8_t **>(frame->extended_data),
                                 frame->nb_samples);
    m_samples.resize(at + size_t(std::max(0, made)) * 2);
}

} // namespace media
