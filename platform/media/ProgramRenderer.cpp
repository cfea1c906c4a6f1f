#include "platform/media/ProgramRenderer.h"

#include "platform/media/Clip.h"
#include "platform/media/ClipReader.h"
#include "platform/media/DifFrame.h"
#include "platform/media/FrameImage.h"

#include <QScopeGuard>
#include <QSet>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace media {
namespace {

// The most samples a clip's own DV packing of NTSC (1600, 1602, 1602, 1602, 1602 from its first
// frame) falls short of the program's shares over any run of its frames.
constexpr int kPackingShortfall = 2;
// The most a segment's sound runs ahead of its pictures for the shortfalls of those before it (a
// millisecond: a row of very short clips adds a sample or two each). Beyond it a shortfall is
// silence, and the sound is beside its pictures again.
constexpr int kMostSoundAhead = 48;

// Whether packet is a whole, well-formed DV frame of the format's standard.
bool isDifFrameOf(const AVPacket *packet, const OutputFormat &format)
{
    return packet && dif::isWellFormed(packet->data, packet->size, format.rate == FrameRate::pal());
}

// What is told of a clip's damaged DV frame index (held over; the clip plays on).
QString damagedFrame(qint64 index)
{
    return QStringLiteral("a damaged DV frame at frame %1").arg(index);
}

// Another reference to packet's data, for as long as the frame is held.
std::shared_ptr<const AVPacket> sharedPacket(const AVPacket *packet)
{
    return PacketPtr(av_packet_clone(packet));
}

// Rounds to an even number, as 4:2:0 chroma needs of a picture's edges.
int even(double value)
{
    return int(std::lround(value / 2)) * 2;
}

// Where a picture of width x height whose samples have the shape sar (width / height of one)
// shows in the program's frame, which is 4:3: the whole frame where the picture is 4:3 too, else
// centred at its own shape, letterboxed or pillarboxed. A picture that states no shape is 4:3 at a
// standard-definition size, else of square samples.
QRect placement(int width, int height, AVRational sar, QSize frame)
{
    const QRect whole(QPoint(0, 0), frame);
    if (sar.num <= 0 || sar.den <= 0) {
        const bool standard =
            (width == 720 || width == 704) && (height == 576 || height == 480 || height == 486);
        if (standard) {
            return whole;
        }
        sar = AVRational{1, 1};
    }
    const double shape = double(width) * sar.num / (double(height) * sar.den);
    const double frameShape = 4.0 / 3.0;
    if (width <= 0 || height <= 0 || std::abs(shape / frameShape - 1.0) < 0.02) {
        return whole;
    }
    if (shape > frameShape) {
        const int h = even(frame.height() * frameShape / shape);
        return QRect(0, even((frame.height() - h) / 2.0), frame.width(), h);
    }
    const int w = even(frame.width() * shape / frameShape);
    return QRect(even((frame.width() - w) / 2.0), 0, w, frame.height());
}

// Paints black the planes of a w x h 4:2:0 picture outside area.
void blackOutside(uint8_t *out, int w, int h, const QRect &area)
{
    const int widths[] = {w, w / 2, w / 2};
    const int heights[] = {h, h / 2, h / 2};
    const uint8_t black[] = {16, 128, 128};
    uint8_t *plane = out;
    for (int p = 0; p < 3; ++p) {
        const int shift = p == 0 ? 0 : 1;
        const int left = area.x() >> shift;
        const int right = (area.x() + area.width()) >> shift;
        const int top = area.y() >> shift;
        const int bottom = (area.y() + area.height()) >> shift;
        for (int y = 0; y < heights[p]; ++y) {
            uint8_t *line = plane + size_t(y) * size_t(widths[p]);
            if (y < top || y >= bottom) {
                std::memset(line, black[p], size_t(widths[p]));
                continue;
            }
            std::memset(line, black[p], size_t(left));
            std::memset(line + right, black[p], size_t(widths[p] - right));
        }
        plane += size_t(widths[p]) * size_t(heights[p]);
    }
}

} // namespace

ProgramRenderer::ProgramRenderer(std::shared_ptr<ProgramTimeline> timeline, OutputFormat format)
    : m_timeline(std::move(timeline))
    , m_format(format)
{}

ProgramRenderer::~ProgramRenderer() = default;

ClipReader *ProgramRenderer::readerFor(const std::shared_ptr<Clip> &clip, bool recheck)
{
    if (clip.get() == m_lastClip && !recheck) {
        return m_lastReader;
    }
    Reader &entry = m_readers[clip->version()];
    if (entry.clip.lock() != clip || recheck) {
        // A clip appended anew, or at its turn: the reader kept for that version of its file
        // serves it; one that could not be opened is tried again.
        if (!entry.reader) {
            entry.reader = ClipReader::open(clip->file(), m_format, &entry.error);
        }
        entry.clip = clip;
    }
    entry.lastUsed = ++m_uses;
    m_lastClip = clip.get();
    m_lastReader = entry.reader.get();
    return m_lastReader;
}

void ProgramRenderer::update(quint64 contentGeneration)
{
    m_segments = m_timeline->segments();
    m_generation = contentGeneration;
    m_lastClip = nullptr;
    m_lastReader = nullptr;
    // Readers no segment uses are kept, the most recently used first, up to the bound; one whose
    // version is no longer at its path never serves again.
    QSet<QString> used;
    for (const Segment &s : m_segments) {
        if (s.clip) {
            used.insert(s.clip->version());
        }
    }
    std::vector<std::pair<quint64, QString>> unused;
    for (auto it = m_readers.begin(); it != m_readers.end();) {
        if (used.contains(it->first)) {
            ++it;
        } else if (it->second.reader && !it->second.reader->isUnchanged()) {
            it = m_readers.erase(it);
        } else {
            unused.emplace_back(it->second.lastUsed, it->first);
            ++it;
        }
    }
    if (int(unused.size()) <= kKeptReaders) {
        return;
    }
    std::sort(unused.begin(), unused.end(), std::greater<>());
    for (size_t i = kKeptReaders; i < unused.size(); ++i) {
        m_readers.erase(unused[i].second);
    }
}

const Segment *ProgramRenderer::segmentAt(qint64 position) const
{
    // Segments are in order and back to back: the last one starting at or before position.
    auto it = std::upper_bound(m_segments.begin(),
                               m_segments.end(),
                               position,
                               [](qint64 p, const Segment &s) { return p < s.start; });
    if (it == m_segments.begin()) {
        return nullptr;
    }
    --it;
    return position < it->start + it->length ? &*it : nullptr;
}

bool ProgramRenderer::prepare(qint64 position, qint64 aheadFrames)
{
    for (const Segment &s : m_segments) {
        if (s.start + s.length <= position || !s.clip) {
            continue;
        }
        if (s.start >= position + aheadFrames) {
            return false;
        }
        if (!m_readers.count(s.clip->version())) {
            readerFor(s.clip);
            return true;
        }
    }
    return false;
}

void ProgramRenderer::putPicture(const AVFrame *picture, QSize fileAspect, MediaFrame &frame)
{
    const int w = m_format.width;
    const int h = m_format.height;
    frame.width = w;
    frame.height = h;
    frame.yuv420p.reserve(w * h * 3 / 2 + kScalerSlackBytes);
    frame.yuv420p.resize(w * h * 3 / 2);
    auto *out = reinterpret_cast<uint8_t *>(frame.yuv420p.data());
    const AVRational sar = fileAspect.width() > 0
                               ? AVRational{fileAspect.width(), fileAspect.height()}
                               : picture->sample_aspect_ratio;
    const QRect area = placement(picture->width, picture->height, sar, QSize(w, h));
    const bool whole = area == QRect(0, 0, w, h);
    if (whole && picture->format == AV_PIX_FMT_YUV420P && picture->width == w
        && picture->height == h) {
        if (av_image_copy_to_buffer(out,
                                    int(frame.yuv420p.size()),
                                    picture->data,
                                    picture->linesize,
                                    AV_PIX_FMT_YUV420P,
                                    w,
                                    h,
                                    1)
            < 0) {
            putBlack(RenderRequest{false, true, {}, false}, frame); // a picture that cannot be read
        }
        return;
    }
    // Another sampling (NTSC DV is 4:1:1), another size or another shape: converted, into the
    // part of the frame the picture's shape takes.
    m_toProgram.reset(sws_getCachedContext(m_toProgram.release(),
                                           picture->width,
                                           picture->height,
                                           AVPixelFormat(picture->format),
                                           area.width(),
                                           area.height(),
                                           AV_PIX_FMT_YUV420P,
                                           SWS_BILINEAR,
                                           nullptr,
                                           nullptr,
                                           nullptr));
    const int chroma = (area.y() / 2) * (w / 2) + area.x() / 2;
    uint8_t *const target[] = {out + area.y() * w + area.x(),
                               out + w * h + chroma,
                               out + w * h + (w / 2) * (h / 2) + chroma};
    const int targetStride[] = {w, w / 2, w / 2};
    if (!m_toProgram
        || sws_scale(m_toProgram.get(),
                     picture->data,
                     picture->linesize,
                     0,
                     picture->height,
                     target,
                     targetStride)
               != area.height()) {
        putBlack(RenderRequest{false, true, {}, false}, frame); // a picture that cannot be scaled
        return;
    }
    if (!whole) {
        blackOutside(out, w, h, area); // after scaling: the scaler may write past a line's end
    }
}

void ProgramRenderer::putMonitor(const AVFrame *picture,
                                 QSize size,
                                 QImage reuse,
                                 MediaFrame &frame)
{
    frame.monitor =
        picture ? pictureImage(picture, size, m_toMonitor, std::move(reuse))
                : frameImage(frame, size.width(), size.height(), m_toMonitor, std::move(reuse));
    if (frame.monitor.isNull()) {
        putBlack(RenderRequest{false, false, size, false}, frame);
    }
}

void ProgramRenderer::putBlack(const RenderRequest &request, MediaFrame &frame) const
{
    if (request.picture || request.dv) {
        const int w = m_format.width;
        const int h = m_format.height;
        frame.width = w;
        frame.height = h;
        frame.yuv420p.resize(w * h * 3 / 2);
        std::memset(frame.yuv420p.data(), 16, size_t(w * h));
        std::memset(frame.yuv420p.data() + w * h, 128, size_t(w * h / 2));
    }
    if (!request.monitor.isEmpty()) {
        frame.monitor = scalerTargetImage(request.monitor); // to be scaled into again
        frame.monitor.fill(Qt::black);
    }
}

// The level applies to the sound (256 leaves it as it is); the meter reads each channel's peak.
void ProgramRenderer::putLevel(MediaFrame &frame) const
{
    const int volume = m_timeline->volume();
    int peak[2] = {0, 0};
    for (size_t i = 0; i < frame.audio.size(); ++i) {
        qint16 &sample = frame.audio[i];
        if (volume != 256) {
            sample = atLevel(sample, volume);
        }
        peak[i % 2] = std::max(peak[i % 2], std::abs(int(sample)));
    }
    frame.levels = AudioLevels{std::min(1.0, peak[0] / 32767.0), std::min(1.0, peak[1] / 32767.0)};
}

// A frame of segment that could not be made: the last good frame again, silent, and the fault
// told to the main thread once a segment.
void ProgramRenderer::putLastGood(const Segment &segment,
                                  qint64 position,
                                  const QString &what,
                                  bool unreadable,
                                  const RenderRequest &request,
                                  MediaFrame &frame)
{
    if (request.dv && m_lastGood.dv) {
        frame.dv = m_lastGood.dv;
    } else if ((request.picture || request.dv) && !m_lastGood.yuv420p.isEmpty()) {
        frame.width = m_lastGood.width;
        frame.height = m_lastGood.height;
        frame.yuv420p = m_lastGood.yuv420p;
    } else {
        putBlack(RenderRequest{request.dv, request.picture, {}, false}, frame);
    }
    if (!request.monitor.isEmpty()) {
        if (m_lastGood.monitor.size() == request.monitor) {
            frame.monitor = m_lastGood.monitor;
        } else {
            putBlack(RenderRequest{false, false, request.monitor, false}, frame);
        }
    }
    if (m_faultClip == segment.clip.get() && m_faultStart == segment.start) {
        return;
    }
    m_faultClip = segment.clip.get();
    m_faultStart = segment.start;
    m_timeline->reportFault(
        ClipFault{segment.clip->path(), position, unreadable && position == segment.start, what});
}

void ProgramRenderer::tellFailure(const Segment &segment, ClipReader *reader, qint64 position)
{
    const QString failure = reader->takeFailure();
    if (!failure.isEmpty()) {
        m_timeline->reportFault(ClipFault{segment.clip->path(), position, false, failure});
    }
}

void ProgramRenderer::render(qint64 position,
                             quint64 contentGeneration,
                             const RenderRequest &request,
                             MediaFrame &frame)
{
    if (contentGeneration != m_generation) {
        update(contentGeneration);
    }
    frame.position = position;
    frame.width = 0;
    frame.height = 0;
    frame.yuv420p.resize(0); // its room stays for the next picture
    frame.dv.reset();
    QImage spareMonitor = std::exchange(frame.monitor, QImage());
    frame.samples = int(m_format.rate.programSamplesInFrame(position));
    frame.audio.assign(size_t(frame.samples) * 2, 0);
    frame.sounding = request.sound;
    frame.levels = {};

    const Segment *segment = segmentAt(position);
    if (!segment || !segment->clip) {
        putBlack(request, frame);
        return;
    }
    // The version queued plays, kept open; one written over where it lies is that version no
    // more.
    if (!segment->clip->file()->isUnchanged()) {
        putLastGood(*segment,
                    position,
                    QStringLiteral("it was written over where it lies after it was queued"),
                    true,
                    request,
                    frame);
        return;
    }
    ClipReader *reader = readerFor(segment->clip, position == segment->start);
    if (!reader) {
        putLastGood(
            *segment,
            position,
            QStringLiteral("it cannot be read: %1").arg(m_readers[segment->clip->version()].error),
            true,
            request,
            frame);
        return;
    }
    const auto tell = qScopeGuard([&] { tellFailure(*segment, reader, position); });
    const qint64 index = segment->inFrame + (position - segment->start);
    bool asItIs = false;
    if (request.dv && reader->isDvOfProgram()) {
        // Only a well-formed DV frame goes out as it is; a damaged one is never decoded either.
        const AVPacket *packet = reader->dvFrame(index);
        if (!isDifFrameOf(packet, m_format)) {
            putLastGood(*segment,
                        position,
                        packet ? damagedFrame(index)
                               : QStringLiteral("nothing to read at frame %1").arg(index),
                        !packet,
                        request,
                        frame);
            return;
        }
        frame.dv = sharedPacket(packet);
        asItIs = true;
    }
    // A picture that is not the clip's own DV frame is scaled once, into the program's frame, and
    // the monitor shows that frame (as it goes out); the monitor alone shows a DV clip of the
    // program decoded no larger than shown.
    const bool monitor = !request.monitor.isEmpty();
    const bool programPicture =
        !asItIs && (request.picture || (monitor && !reader->isDvOfProgram()));
    if (programPicture) {
        const AVFrame *full = reader->picture(index);
        if (!full) {
            const bool damaged = reader->isDamaged(index);
            putLastGood(*segment,
                        position,
                        damaged
                            ? damagedFrame(index)
                            : QStringLiteral("no picture could be decoded at frame %1").arg(index),
                        !damaged,
                        request,
                        frame);
            return;
        }
        putPicture(full, reader->sampleAspect(), frame);
    }
    if (monitor) {
        const ClipDescription &d = segment->clip->description();
        putMonitor(programPicture
                       ? nullptr
                       : reader->picture(
                           index, ClipReader::reductionFor(d.width, d.height, request.monitor)),
                   request.monitor,
                   std::move(spareMonitor),
                   frame);
    }
    m_lastGood.dv = frame.dv;
    m_lastGood.width = frame.width;
    m_lastGood.height = frame.height;
    m_lastGood.yuv420p = frame.yuv420p;
    m_lastGood.monitor = frame.monitor;
    if (request.sound) {
        putSound(*segment, reader, position, frame);
        putLevel(frame);
    }
}

// The segment's sound runs on from its in point's sample: each frame takes the program position's
// share, so consecutive frames read consecutive samples whatever the phase of the in point against
// NTSC's five-frame cycle (their pictures and sound stay within a sample of each other).
qint64 ProgramRenderer::soundOf(const Segment &segment, qint64 position) const
{
    const FrameRate &rate = m_format.rate;
    return rate.samplesBefore(segment.inFrame) + rate.samplesBefore(position)
           - rate.samplesBefore(segment.start);
}

// The frame's share of the segment's sound. A clip's sound that ends a few samples short of its
// last frame's share (a raw DV clip packs NTSC's 1600 or 1602 samples a frame, the program shares
// out 1601 or 1602) is followed at once by the next segment's: the samples go on in order with
// none made up, and the next segment's sound runs those few samples ahead of its pictures.
void ProgramRenderer::putSound(const Segment &segment,
                               ClipReader *reader,
                               qint64 position,
                               MediaFrame &frame)
{
    if (position != m_lastSoundPosition + 1) {
        m_soundAhead = {}; // a jump: what went ahead of the next segment is passed over
    }
    m_lastSoundPosition = position;
    const qint64 ahead =
        m_soundAhead.start == segment.start && m_soundAhead.clip == segment.clip.get()
            ? m_soundAhead.samples
            : 0;
    const int own =
        reader->sound(soundOf(segment, position) + ahead, frame.samples, frame.audio.data());
    const int missing = frame.samples - own;
    const Segment *next = segmentAt(segment.start + segment.length);
    if (position != segment.start + segment.length - 1 || missing <= 0
        || missing > ahead + kPackingShortfall || missing > kMostSoundAhead || !next
        || !next->clip) {
        return;
    }
    ClipReader *nextReader = readerFor(next->clip);
    if (nextReader) {
        nextReader->sound(
            soundOf(*next, next->start), missing, frame.audio.data() + size_t(own) * 2);
        tellFailure(*next, nextReader, next->start);
        m_soundAhead = {next->clip.get(), next->start, missing};
    }
}

} // namespace media
