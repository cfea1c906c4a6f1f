#include "platform/media/PreviewDecoder.h"

#include "platform/media/AudioSink.h"
#include "platform/media/Clip.h"
#include "platform/media/ClipReader.h"
#include "platform/media/FrameImage.h"
#include "platform/media/MediaFrame.h"
#include "platform/media/OutputPriority.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>

namespace media {
namespace {
std::atomic<int> g_live{0};

// Results left untaken (the main thread busy in a long handler) are bounded as requests are.
constexpr size_t kMaxResults = 8;

// The sound a play keeps waiting in the stream: its lead, so that each frame is heard a lead after
// it is written, as its picture expects.
constexpr qint64 kLeadSamples = qint64(AudioSink::kLeadMs) * AudioSink::kSampleRate / 1000;

std::chrono::nanoseconds samplesTime(qint64 samples)
{
    return std::chrono::nanoseconds(samples * 1000000000 / AudioSink::kSampleRate);
}
} // namespace

// The decoder thread's reading of the clip.
struct PreviewDecoder::Reading
{
    std::unique_ptr<ClipReader> reader; // null when the clip could not be opened
    ScalerPtr scaler;
};

PreviewDecoder::PreviewDecoder(std::shared_ptr<Clip> clip,
                               FrameRate rate,
                               std::function<void()> notify,
                               SoundHandler sound)
    : m_clip(std::move(clip))
    , m_rate(rate)
    , m_notify(std::move(notify))
    , m_sound(std::move(sound))
{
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
    m_reading.reset();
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
        const auto picture = [](const Request &r) { return !r.pictureSize.isEmpty(); };
        const auto pictures = std::count_if(m_requests.begin(), m_requests.end(), picture);
        if (picture(request) && size_t(pictures) >= kMaxWaiting) {
            // The oldest picture goes; its frame's sound stays to be heard.
            const auto oldest = std::find_if(m_requests.begin(), m_requests.end(), picture);
            oldest->pictureSize = QSize();
            if (!oldest->sound) {
                m_requests.erase(oldest);
            }
            ++m_dropped;
        }
        if (m_requests.size() >= kMostSoundWaiting) {
            m_requests.pop_front();
            ++m_dropped;
        }
        m_requests.push_back(request);
    }
    m_wake.notify_one();
}

void PreviewDecoder::playSound(const SoundPlay &play)
{
    {
        std::lock_guard lock(m_mutex);
        m_soundPlay = play;
        m_soundPeriod = 0;
        m_soundDue = std::chrono::steady_clock::now();
    }
    m_wake.notify_one();
}

void PreviewDecoder::stopSound()
{
    std::lock_guard lock(m_mutex);
    m_soundPlay.reset();
}

void PreviewDecoder::setSoundVolume(int volume)
{
    std::lock_guard lock(m_mutex);
    if (m_soundPlay) {
        m_soundPlay->volume = volume;
    }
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
    (void)useOutputPriority("tavrodv preview"); // without it a preview plays all the same
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto ready = [this] { return m_stop || !m_requests.empty() || soundDue(); };
        if (m_soundPlay && m_soundDue != SteadyTime::max()) {
            m_wake.wait_until(lock, m_soundDue, ready);
        } else {
            m_wake.wait(lock, ready);
        }
        if (m_stop) {
            return;
        }
        if (soundDue()) {
            writeSound(lock);
            continue;
        }
        if (m_requests.empty()) {
            continue;
        }
        const Request request = m_requests.front();
        m_requests.pop_front();
        m_busy = true;
        lock.unlock();
        Result result = decode(request);
        if (result.sound && m_sound) {
            m_sound(std::exchange(result.samples, {}), result.generation);
        }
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

bool PreviewDecoder::soundDue() const
{
    return m_soundPlay && std::chrono::steady_clock::now() >= m_soundDue;
}

// Decoder thread, the lock held: writes the next frame's sound and times the one after from the
// stream's delay, so the stream keeps a lead waiting. A stop or a jump while the lock is let go
// leaves its own play alone: the sink refuses the samples of the play before.
void PreviewDecoder::writeSound(std::unique_lock<std::mutex> &lock)
{
    const SoundPlay play = *m_soundPlay;
    const qint64 frame = play.start + m_soundPeriod;
    if (frame >= play.length || !m_sound) {
        m_soundDue = SteadyTime::max(); // all written: it plays out
        return;
    }
    lock.unlock();
    std::vector<qint16> samples = soundOf(frame, play.volume);
    const qint64 count = qint64(samples.size() / AudioSink::kChannels);
    const qint64 waiting = samples.empty() ? -1 : m_sound(std::move(samples), play.generation);
    lock.lock();
    if (!m_soundPlay || m_soundPlay->generation != play.generation) {
        return;
    }
    ++m_soundPeriod;
    if (count == 0) {
        m_soundDue = SteadyTime::max(); // the clip cannot be read: silence
    } else {
        m_soundDue =
            std::chrono::steady_clock::now()
            + samplesTime(waiting < 0 ? count : std::max<qint64>(waiting - kLeadSamples, 0));
    }
}

ClipReader *PreviewDecoder::reader()
{
    if (!m_reading) {
        const ClipDescription &d = m_clip->description();
        m_reading = std::make_unique<Reading>();
        // Frames are counted at the preview's rate; a file of sound alone plays its sound.
        const OutputFormat format{
            m_rate, d.width > 0 ? d.width : 720, d.height > 0 ? d.height : 576};
        m_reading->reader = ClipReader::open(m_clip->path(), format, nullptr, true);
    }
    return m_reading->reader.get();
}

// Decoder thread: frame's sound at volume, interleaved stereo; empty when the clip cannot be read.
std::vector<qint16> PreviewDecoder::soundOf(qint64 frame, int volume)
{
    ClipReader *clip = reader();
    if (!clip) {
        return {};
    }
    const qint64 wanted = m_rate.programSamplesInFrame(frame, AudioSink::kSampleRate);
    std::vector<qint16> samples(size_t(wanted) * AudioSink::kChannels, 0);
    clip->sound(m_rate.samplesBefore(frame, AudioSink::kSampleRate), int(wanted), samples.data());
    if (volume != 256) {
        for (qint16 &sample : samples) {
            sample = atLevel(sample, volume);
        }
    }
    return samples;
}

// Decoder thread: the clip opens at the first request, so opening never holds up the screen.
PreviewDecoder::Result PreviewDecoder::decode(const Request &request)
{
    Result result;
    result.frame = request.frame;
    result.generation = request.generation;
    result.dueMs = request.dueMs;
    result.picture = !request.pictureSize.isEmpty();
    result.sound = request.sound;
    ClipReader *clip = reader();
    if (!clip) { // gone or changed since it was described: black and silence
        result.failed = true;
        return result;
    }
    const ClipDescription &d = m_clip->description();
    if (result.picture && d.width > 0 && d.height > 0) {
        // Codecs that can (DV) decode at half or a quarter of the size where that still covers
        // the picture shown.
        const QSize shown = request.pictureSize;
        const int reduction = ClipReader::reductionFor(d.width, d.height, shown);
        result.image =
            pictureImage(clip->picture(request.frame, reduction), shown, m_reading->scaler);
    }
    if (result.sound) {
        result.samples = soundOf(request.frame, request.volume);
    }
    return result;
}

} // namespace media
