#include "platform/media/ProgramRenderer.h"

#include "platform/media/Clip.h"
#include "platform/media/MediaRuntime.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <QFile>
#include <mlt++/Mlt.h>

#include <algorithm>
#include <cstring>

namespace media {

ProgramRenderer::ProgramRenderer(std::shared_ptr<ProgramTimeline> timeline, OutputFormat format)
    : m_timeline(std::move(timeline))
    , m_format(format)
{
    ensureRuntime();
    Mlt::Profile &profile = profileFor(m_format.rate);
    // A filter MLT cannot make is left out: the program then plays at unity, without levels.
    m_volume = std::make_unique<Mlt::Filter>(profile, "volume");
    if (!m_volume->is_valid()) {
        m_volume.reset();
    }
    m_levels = std::make_unique<Mlt::Filter>(profile, "audiolevel");
    if (m_levels->is_valid()) {
        m_levels->set("iec_scale", 0);
    } else {
        m_levels.reset();
    }
}

ProgramRenderer::~ProgramRenderer()
{
    sws_freeContext(m_scaler);
}

Mlt::Producer *ProgramRenderer::producerFor(const std::shared_ptr<Clip> &clip)
{
    auto it = m_sources.find(clip.get());
    if (it != m_sources.end()) {
        return it->second.producer.get();
    }
    const QByteArray resource = "avformat:" + QFile::encodeName(clip->path());
    auto producer =
        std::make_unique<Mlt::Producer>(profileFor(m_format.rate), resource.constData());
    if (!producer->is_valid()) {
        producer.reset(); // gone or unreadable since it was appended: black, and not tried again
    } else {
        // A DV frame decodes in a few milliseconds: one decoding thread a clip is plenty, and each
        // further thread would hold buffers of its own.
        producer->set("threads", 1);
    }
    Mlt::Producer *raw = producer.get();
    m_sources.emplace(clip.get(), Source{clip, std::move(producer)});
    return raw;
}

void ProgramRenderer::update(quint64 contentGeneration)
{
    m_segments = m_timeline->segments();
    m_generation = contentGeneration;
    // Producers no segment uses any more are closed.
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        const bool used = std::any_of(m_segments.begin(), m_segments.end(), [&](const Segment &s) {
            return s.clip.get() == it->first;
        });
        it = used ? std::next(it) : m_sources.erase(it);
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

void ProgramRenderer::prepare(qint64 position, qint64 aheadFrames)
{
    for (const Segment &s : m_segments) {
        if (s.start + s.length <= position || !s.clip) {
            continue;
        }
        if (s.start >= position + aheadFrames) {
            return;
        }
        if (!m_sources.count(s.clip.get())) {
            // Open it and decode its first frame, so the decoder is ready when the segment airs.
            if (Mlt::Producer *producer = producerFor(s.clip)) {
                producer->seek(int(s.inFrame));
                std::unique_ptr<Mlt::Frame> frame(producer->get_frame());
                mlt_image_format format = mlt_image_yuv420p;
                int w = m_format.width;
                int h = m_format.height;
                if (frame && frame->is_valid()) {
                    frame->get_image(format, w, h);
                }
            }
            return;
        }
    }
}

void ProgramRenderer::scaleToProgram(const uint8_t *image, int w, int h, MediaFrame &frame)
{
    const int W = m_format.width;
    const int H = m_format.height;
    m_scaler = sws_getCachedContext(m_scaler,
                                    w,
                                    h,
                                    AV_PIX_FMT_YUV420P,
                                    W,
                                    H,
                                    AV_PIX_FMT_YUV420P,
                                    SWS_BILINEAR,
                                    nullptr,
                                    nullptr,
                                    nullptr);
    if (!m_scaler) {
        fillBlack(frame);
        return;
    }
    frame.width = W;
    frame.height = H;
    frame.yuv420p.resize(W * H * 3 / 2);
    const uint8_t *const source[] = {image, image + w * h, image + w * h + (w / 2) * (h / 2)};
    const int sourceStride[] = {w, w / 2, w / 2};
    auto *out = reinterpret_cast<uint8_t *>(frame.yuv420p.data());
    uint8_t *const target[] = {out, out + W * H, out + W * H + (W / 2) * (H / 2)};
    const int targetStride[] = {W, W / 2, W / 2};
    sws_scale(m_scaler, source, sourceStride, 0, h, target, targetStride);
}

void ProgramRenderer::fillBlack(MediaFrame &frame) const
{
    const int w = m_format.width;
    const int h = m_format.height;
    frame.width = w;
    frame.height = h;
    frame.yuv420p.resize(w * h * 3 / 2);
    std::memset(frame.yuv420p.data(), 16, size_t(w * h));
    std::memset(frame.yuv420p.data() + w * h, 128, size_t(w * h / 2));
    std::fill(frame.audio.begin(), frame.audio.end(), qint16(0));
    frame.levels = {};
}

void ProgramRenderer::render(qint64 position, quint64 contentGeneration, MediaFrame &frame)
{
    if (contentGeneration != m_generation) {
        update(contentGeneration);
    }
    const int volume = m_timeline->volume();
    if (volume != m_appliedVolume && m_volume) {
        m_volume->set("gain", double(volume) / 256.0);
        m_appliedVolume = volume;
    }
    frame.position = position;
    frame.samples = int(m_format.rate.samplesInFrame(position));
    frame.audio.assign(size_t(frame.samples) * 2, 0);

    const Segment *segment = segmentAt(position);
    Mlt::Producer *producer = segment && segment->clip ? producerFor(segment->clip) : nullptr;
    if (!producer) {
        fillBlack(frame);
        return;
    }
    producer->seek(int(segment->inFrame + (position - segment->start)));
    std::unique_ptr<Mlt::Frame> mltFrame(producer->get_frame());
    if (!mltFrame || !mltFrame->is_valid()) {
        fillBlack(frame);
        return;
    }
    if (m_volume) {
        m_volume->process(*mltFrame);
    }
    if (m_levels) {
        m_levels->process(*mltFrame);
    }
    mlt_image_format imageFormat = mlt_image_yuv420p;
    int w = m_format.width;
    int h = m_format.height;
    mltFrame->set("consumer.progressive", 0);
    const uint8_t *image = mltFrame->get_image(imageFormat, w, h);
    if (image && imageFormat == mlt_image_yuv420p && w == m_format.width && h == m_format.height) {
        frame.width = w;
        frame.height = h;
        frame.yuv420p = QByteArray(reinterpret_cast<const char *>(image), w * h * 3 / 2);
    } else if (image && imageFormat == mlt_image_yuv420p && w > 0 && h > 0) {
        scaleToProgram(image, w, h, frame);
    } else {
        fillBlack(frame);
    }

    mlt_audio_format audioFormat = mlt_audio_s16;
    int frequency = 48000;
    int channels = 2;
    int samples = frame.samples;
    const auto *audio =
        static_cast<const qint16 *>(mltFrame->get_audio(audioFormat, frequency, channels, samples));
    if (audio && audioFormat == mlt_audio_s16 && channels == 2 && frequency == 48000) {
        std::copy(audio, audio + size_t(std::min(samples, frame.samples)) * 2, frame.audio.begin());
    }
    frame.levels = AudioLevels{mltFrame->get_double("meta.media.audio_level.0"),
                               mltFrame->get_double("meta.media.audio_level.1")};
}

} // namespace media
