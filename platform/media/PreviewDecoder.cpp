#include "platform/media/PreviewDecoder.h"

#include "platform/media/AudioSink.h"
#include "platform/media/Clip.h"
#include "platform/media/FrameImage.h"
#include "platform/media/MediaRuntime.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <QFile>
#include <mlt++/Mlt.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace media {
namespace {
std::atomic<int> g_live{0};

// Results left untaken (the main thread busy in a long handler) are bounded as requests are.
constexpr size_t kMaxResults = 8;
} // namespace

// The decoder thread's MLT objects. The profile outlives the producer made with it.
struct PreviewDecoder::Mlt
{
    ::Mlt::Profile profile;
    std::unique_ptr<::Mlt::Producer> producer;
    std::unique_ptr<::Mlt::Filter> resample;
    std::unique_ptr<::Mlt::Filter> volume;
    int appliedVolume = -1;
    SwsContext *scaler = nullptr;
    int file = -1; // the clip as opened, held for as long as the producer may read it

    ~Mlt()
    {
        volume.reset();
        producer.reset();
        resample.reset();
        sws_freeContext(scaler);
        if (file >= 0) {
            ::close(file);
        }
    }
};

PreviewDecoder::PreviewDecoder(std::shared_ptr<Clip> clip,
                               FrameRate rate,
                               std::function<void()> notify)
    : m_clip(std::move(clip))
    , m_rate(rate)
    , m_notify(std::move(notify))
{
    ensureRuntime();
    ++g_live;
    m_thread = std::thread([this] { run(); });
}

PreviewDecoder::~PreviewDecoder()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_mlt.reset();
    --g_live;
}

int PreviewDecoder::liveCount()
{
    return g_live;
}

void PreviewDecoder::request(const Request &request)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_requests.size() >= kMaxWaiting) {
            m_requests.pop_front();
            ++m_dropped;
        }
        m_requests.push_back(request);
    }
    m_wake.notify_one();
}

std::vector<PreviewDecoder::Result> PreviewDecoder::take()
{
    std::lock_guard lock(m_mutex);
    m_posted = false;
    return std::exchange(m_results, {});
}

bool PreviewDecoder::waitIdle(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return m_requests.empty() && !m_busy;
    });
}

// Runs on the decoder's thread until the decoder ends.
void PreviewDecoder::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_requests.empty(); });
        if (m_stop) {
            return;
        }
        const Request request = m_requests.front();
        m_requests.pop_front();
        m_busy = true;
        lock.unlock();
        Result result = decode(request);
        lock.lock();
        m_busy = false;
        if (m_results.size() >= kMaxResults) {
            m_results.erase(m_results.begin());
        }
        m_results.push_back(std::move(result));
        const bool post = !m_posted;
        m_posted = true;
        m_idle.notify_all();
        if (post) {
            lock.unlock();
            m_notify();
            lock.lock();
        }
    }
}

// Decoder thread: the producer opens at the first request, so opening never holds up the screen.
PreviewDecoder::Result PreviewDecoder::decode(const Request &request)
{
    Result result;
    result.frame = request.frame;
    result.generation = request.generation;
    result.picture = !request.pictureSize.isEmpty();
    result.sound = request.sound;
    const ClipDescription &d = m_clip->description();
    if (!m_mlt) {
        m_mlt = std::make_unique<Mlt>();
        ::Mlt::Profile &profile = m_mlt->profile;
        profile.set_width(d.width > 0 ? d.width : 720);
        profile.set_height(d.height > 0 ? d.height : 576);
        profile.set_frame_rate(int(m_rate.num), int(m_rate.den));
        profile.set_progressive(0);
        profile.set_colorspace(601);
        profile.set_explicit(1);
        // MLT's avformat producer opens its file twice and crashes when the second open fails,
        // as it does when the clip is removed or replaced in between. It is handed the file
        // we hold open instead, which stays the clip we described whatever becomes of its name.
        m_mlt->file = ::open(QFile::encodeName(m_clip->path()).constData(), O_RDONLY | O_CLOEXEC);
        if (m_mlt->file >= 0) {
            const QByteArray resource = "avformat:/proc/self/fd/" + QByteArray::number(m_mlt->file);
            m_mlt->producer = std::make_unique<::Mlt::Producer>(profile, resource.constData());
        }
        if (m_mlt->producer && !m_mlt->producer->is_valid()) {
            m_mlt->producer.reset();
        }
        if (m_mlt->producer) { // else gone since it was described: black and silence
            m_mlt->producer->set("threads", 1);
            // Sound of another rate or channel count is made 48 kHz stereo.
            m_mlt->resample = std::make_unique<::Mlt::Filter>(profile, "swresample");
            if (m_mlt->resample->is_valid()) {
                m_mlt->producer->attach(*m_mlt->resample);
            } else {
                m_mlt->resample.reset();
            }
        }
        m_mlt->volume = std::make_unique<::Mlt::Filter>(profile, "volume");
        if (!m_mlt->volume->is_valid()) {
            m_mlt->volume.reset();
        }
    }
    ::Mlt::Producer *producer = m_mlt->producer.get();
    if (!producer) {
        result.failed = true;
        return result;
    }
    producer->seek(int(request.frame));
    std::unique_ptr<::Mlt::Frame> frame(producer->get_frame());
    if (!frame || !frame->is_valid()) {
        result.failed = true;
        return result;
    }
    if (result.picture && d.width > 0) {
        mlt_image_format format = mlt_image_yuv420p;
        int w = d.width;
        int h = d.height;
        const auto *image = frame->get_image(format, w, h);
        if (image && format == mlt_image_yuv420p && w > 0 && h > 0) {
            MediaFrame picture;
            picture.width = w;
            picture.height = h;
            picture.yuv420p =
                QByteArray::fromRawData(reinterpret_cast<const char *>(image), w * h * 3 / 2);
            result.image = frameImage(
                picture, request.pictureSize.width(), request.pictureSize.height(), m_mlt->scaler);
        }
    }
    if (result.sound) {
        if (m_mlt->volume) {
            if (request.volume != m_mlt->appliedVolume) {
                m_mlt->volume->set("gain", double(request.volume) / 256.0);
                m_mlt->appliedVolume = request.volume;
            }
            m_mlt->volume->process(*frame);
        }
        const int wanted = int(m_rate.samplesInFrame(request.frame, AudioSink::kSampleRate));
        mlt_audio_format format = mlt_audio_s16;
        int frequency = AudioSink::kSampleRate;
        int channels = AudioSink::kChannels;
        int samples = wanted;
        const auto *audio =
            static_cast<const qint16 *>(frame->get_audio(format, frequency, channels, samples));
        result.samples.assign(size_t(wanted) * AudioSink::kChannels, 0);
        if (audio && format == mlt_audio_s16 && channels == AudioSink::kChannels
            && frequency == AudioSink::kSampleRate) {
            std::copy(audio,
                      audio + size_t(std::min(samples, wanted)) * AudioSink::kChannels,
                      result.samples.begin());
        }
    }
    return result;
}

} // namespace media
