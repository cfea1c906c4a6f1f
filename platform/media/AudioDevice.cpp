#include "platform/media/AudioDevice.h"

#include "platform/media/OutputPriority.h"
#include "platform/media/ProgramTimeline.h"

#include <QByteArray>
#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <pulse/pulseaudio.h>
#include <utility>

namespace media {

namespace {

// A time of the sound server's clock (the reports' timestamps and pa_gettimeofday), in us.
qint64 microseconds(const timeval &t)
{
    return qint64(t.tv_sec) * 1000000 + t.tv_usec;
}

} // namespace

// The server's callbacks, on the loop's thread: each wakes whoever waits under the lock.
struct AudioDeviceCallbacks
{
    static void signal(pa_threaded_mainloop *loop) { pa_threaded_mainloop_signal(loop, 0); }

    static void contextState(pa_context *, void *loop)
    {
        signal(static_cast<pa_threaded_mainloop *>(loop));
    }

    static void streamState(pa_stream *, void *loop)
    {
        signal(static_cast<pa_threaded_mainloop *>(loop));
    }

    static void done(::pa_operation *, void *loop)
    {
        signal(static_cast<pa_threaded_mainloop *>(loop));
    }

    static void success(pa_stream *, int, void *loop)
    {
        signal(static_cast<pa_threaded_mainloop *>(loop));
    }

    // The loop's thread hands the samples written to the server: it keeps the output's priority.
    static void raisePriority(pa_mainloop_api *, void *)
    {
        (void)useOutputPriority("tavrodv sound");
    }

    static void started(pa_stream *, void *device)
    {
        static_cast<AudioDevice *>(device)->m_started = true;
    }

    // The device ran dry: the next write is a new start and takes a lead again, and what it has
    // played is known anew from the reports after this (it fell back by as long as it stood dry:
    // no catch-up to set aside). Dry while it sounded what was written (not after a flush, nor at
    // the end of the silence of open), a break was heard.
    static void underflow(pa_stream *, void *device)
    {
        auto *d = static_cast<AudioDevice *>(device);
        timeval now{};
        pa_gettimeofday(&now);
        d->m_played.restart(microseconds(now));
        if (!std::exchange(d->m_needLead, true)) {
            d->m_breaks.fetch_add(1, std::memory_order_relaxed);
        }
    }

    struct Listing
    {
        pa_threaded_mainloop *loop;
        std::vector<AudioDevice::Output> outputs;
        QString description;
    };

    static void sinkInfo(pa_context *, const pa_sink_info *info, int eol, void *listing)
    {
        auto *l = static_cast<Listing *>(listing);
        if (eol != 0 || !info) {
            signal(l->loop);
            return;
        }
        l->outputs.push_back({QString::fromUtf8(info->name), QString::fromUtf8(info->description)});
        l->description = QString::fromUtf8(info->description);
    }
};

namespace {

using Callbacks = AudioDeviceCallbacks;
constexpr size_t kBytesPerSample = AudioDevice::kChannels * sizeof(qint16);
// The server's smallest request for sound, in ms.
constexpr int kRequestMs = 10;

// A loop and a context connected to the server; false when none answers.
bool connectContext(pa_threaded_mainloop *&loop, pa_context *&context, QString *error)
{
    loop = pa_threaded_mainloop_new();
    if (!loop) {
        *error = QStringLiteral("no sound server");
        return false;
    }
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "TAVRO DV");
    if (!context) {
        *error = QStringLiteral("no sound server");
        return false;
    }
    pa_context_set_state_callback(context, &Callbacks::contextState, loop);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || pa_threaded_mainloop_start(loop) < 0) {
        *error = QStringLiteral("no sound server");
        return false;
    }
    pa_threaded_mainloop_lock(loop);
    pa_context_state_t state;
    while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY
           && PA_CONTEXT_IS_GOOD(state)) {
        pa_threaded_mainloop_wait(loop);
    }
    pa_threaded_mainloop_unlock(loop);
    if (state != PA_CONTEXT_READY) {
        *error = QStringLiteral("no sound server: %1")
                     .arg(QString::fromUtf8(pa_strerror(pa_context_errno(context))));
        return false;
    }
    return true;
}

void disconnectContext(pa_threaded_mainloop *loop, pa_context *context, pa_stream *stream)
{
    if (loop) {
        pa_threaded_mainloop_stop(loop);
    }
    if (stream) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    if (loop) {
        pa_threaded_mainloop_free(loop);
    }
}

} // namespace

std::vector<AudioDevice::Output> AudioDevice::outputs()
{
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    QString error;
    Callbacks::Listing listing{nullptr, {}, {}};
    if (connectContext(loop, context, &error)) {
        listing.loop = loop;
        pa_threaded_mainloop_lock(loop);
        if (pa_operation *op =
                pa_context_get_sink_info_list(context, &Callbacks::sinkInfo, &listing)) {
            while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
                pa_threaded_mainloop_wait(loop);
            }
            pa_operation_unref(op);
        }
        pa_threaded_mainloop_unlock(loop);
    }
    disconnectContext(loop, context, nullptr);
    return listing.outputs;
}

std::unique_ptr<AudioDevice> AudioDevice::open(const QString &name, int leadMs, QString *error)
{
    std::unique_ptr<AudioDevice> device(new AudioDevice);
    QString why;
    if (!device->connect(name, leadMs, &why)) {
        if (error) {
            *error = why;
        }
        return nullptr;
    }
    return device;
}

bool AudioDevice::connect(const QString &name, int leadMs, QString *error)
{
    if (!connectContext(m_loop, m_context, error)) {
        return false;
    }
    m_leadSamples = qint64(leadMs) * kSampleRate / 1000;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, kChannels};
    pa_threaded_mainloop_lock(m_loop);
    m_stream = pa_stream_new(m_context, "TAVRO DV", &spec, nullptr);
    if (!m_stream) {
        pa_threaded_mainloop_unlock(m_loop);
        *error = QStringLiteral("the sound server refuses a stream");
        return false;
    }
    pa_mainloop_api_once(pa_threaded_mainloop_get_api(m_loop), &Callbacks::raisePriority, nullptr);
    pa_stream_set_state_callback(m_stream, &Callbacks::streamState, m_loop);
    pa_stream_set_underflow_callback(m_stream, &Callbacks::underflow, this);
    // The stream's buffer is the program's, not the server's default: its target is the lead,
    // play starts once a lead waits, and the server asks for sound in steps of kRequestMs, so it
    // holds the lead topped up instead of letting a quarter of it drain before it asks.
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(m_leadSamples * kBytesPerSample);
    attr.prebuf = attr.tlength;
    attr.minreq = uint32_t(kSampleRate * kRequestMs / 1000 * kBytesPerSample);
    attr.fragsize = uint32_t(-1);
    const QByteArray device = name.toUtf8();
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    pa_stream_state_t state = PA_STREAM_FAILED;
    if (pa_stream_connect_playback(
            m_stream, name.isEmpty() ? nullptr : device.constData(), &attr, flags, nullptr, nullptr)
        == 0) {
        while ((state = pa_stream_get_state(m_stream)) == PA_STREAM_CREATING) {
            pa_threaded_mainloop_wait(m_loop);
        }
    }
    if (state != PA_STREAM_READY) {
        *error = QStringLiteral("the sound server cannot play on %1: %2")
                     .arg(name.isEmpty() ? QStringLiteral("its default device") : name,
                          QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
        pa_threaded_mainloop_unlock(m_loop);
        return false;
    }
    Callbacks::Listing listing{m_loop, {}, {}};
    waitFor(pa_context_get_sink_info_by_index(
        m_context, pa_stream_get_device_index(m_stream), &Callbacks::sinkInfo, &listing));
    m_description = listing.description.isEmpty()
                        ? QString::fromUtf8(pa_stream_get_device_name(m_stream))
                        : listing.description;
    // A lead of silence played before the first sound: the device sets its own buffer to the
    // stream as it starts, so the delays measured after are those the sound will have.
    m_scratch.assign(size_t(m_leadSamples) * kChannels, 0);
    m_started = false;
    pa_stream_set_started_callback(m_stream, &Callbacks::started, this);
    pa_stream_write(m_stream,
                    m_scratch.data(),
                    m_scratch.size() * sizeof(qint16),
                    nullptr,
                    0,
                    PA_SEEK_RELATIVE);
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 2000;
    while (!m_started && QDateTime::currentMSecsSinceEpoch() < until) {
        pa_threaded_mainloop_unlock(m_loop);
        QThread::msleep(5);
        pa_threaded_mainloop_lock(m_loop);
    }
    pa_threaded_mainloop_unlock(m_loop);
    QThread::msleep(2 * leadMs);
    return true;
}

AudioDevice::~AudioDevice()
{
    if (m_dropping || m_reporting) {
        pa_threaded_mainloop_lock(m_loop);
        for (pa_operation *operation : {m_dropping, m_reporting}) {
            if (operation) {
                pa_operation_unref(operation);
            }
        }
        pa_threaded_mainloop_unlock(m_loop);
    }
    disconnectContext(m_loop, m_context, m_stream);
}

// Under the lock.
void AudioDevice::waitFor(pa_operation *operation)
{
    if (!operation) {
        return;
    }
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        pa_threaded_mainloop_wait(m_loop);
    }
    pa_operation_unref(operation);
}

// The delay from the server's last report, carried forward by the time since the server took it:
// what waits is what was written less what the device had played then, less what it has played
// since at its rate. Not the library's smoothed interpolation: after a glitch (a report come late)
// that strays by a frame for seconds, and the pictures would follow it. A fresh report is asked
// for at each write, so the one used is at most a write old; one taken while the device catches
// up after a stall is set aside (PlayedReports).
qint64 AudioDevice::delayLocked()
{
    const pa_timing_info *info = pa_stream_get_timing_info(m_stream);
    if (!info || info->write_index_corrupt || info->read_index_corrupt) {
        return -1;
    }
    const qint64 reportUs = microseconds(info->timestamp);
    const qint64 reported = qint64(info->read_index) / qint64(kBytesPerSample)
                            - qint64(info->sink_usec) * kSampleRate / 1000000;
    timeval now{};
    pa_gettimeofday(&now);
    const qint64 played =
        m_played.playedBy(microseconds(now), reported, reportUs, info->playing != 0);
    const qint64 written = qint64(info->write_index) / qint64(kBytesPerSample);
    if (pa_operation *update = pa_stream_update_timing_info(m_stream, nullptr, nullptr)) {
        pa_operation_unref(update);
    }
    return std::max<qint64>(0, written - played);
}

qint64 AudioDevice::write(const qint16 *samples, qint64 count, Content content)
{
    if (count <= 0) {
        return 0;
    }
    pa_threaded_mainloop_lock(m_loop);
    settleLocked({}); // a drop asked since the writer's settle(): rare
    qint64 delay = delayLocked();
    qint64 correction = 0; // samples a channel dropped (positive) or repeated (negative)
    if (m_needLead || delay < 0) {
        const qint64 silence = std::max<qint64>(0, m_leadSamples - std::max<qint64>(delay, 0));
        m_scratch.assign(size_t(silence) * kChannels, 0);
        if (silence > 0) {
            pa_stream_write(m_stream,
                            m_scratch.data(),
                            size_t(silence) * kBytesPerSample,
                            nullptr,
                            0,
                            PA_SEEK_RELATIVE);
        }
        m_streamed += silence;
        m_silence += silence;
        delay = std::max<qint64>(delay, 0) + silence;
        m_needLead = false;
        m_follower.restart();
    } else if (m_holdDelay) {
        correction = m_follower.correction(steadyNowNs(), delay, count, content == Content::Sound);
    }

    const qint64 out = count - correction;
    m_scratch.resize(size_t(out) * kChannels);
    // Dropped or repeated samples are spread over the write, one every count / |correction|.
    const qint64 every = correction != 0 ? count / std::abs(correction) : 0;
    qint64 o = 0;
    for (qint64 i = 0; i < count && o < out; ++i) {
        const bool marked =
            every > 0 && i % every == every / 2 && (i / every) < std::abs(correction);
        if (marked && correction > 0) {
            continue;
        }
        std::copy_n(samples + i * kChannels, kChannels, m_scratch.data() + o * kChannels);
        ++o;
        if (marked && correction < 0 && o < out) {
            std::copy_n(samples + i * kChannels, kChannels, m_scratch.data() + o * kChannels);
            ++o;
        }
    }
    for (; o < out; ++o) { // repeats past the end: the last sample again
        std::copy_n(samples + (count - 1) * kChannels, kChannels, m_scratch.data() + o * kChannels);
    }
    pa_stream_write(
        m_stream, m_scratch.data(), size_t(out) * kBytesPerSample, nullptr, 0, PA_SEEK_RELATIVE);
    m_streamed += out;
    m_written += count;
    pa_threaded_mainloop_unlock(m_loop);
    return delay;
}

void AudioDevice::flush()
{
    pa_threaded_mainloop_lock(m_loop);
    waitFor(pa_stream_flush(m_stream, &Callbacks::success, m_loop));
    waitFor(pa_stream_update_timing_info(m_stream, &Callbacks::success, m_loop));
    m_needLead = true;
    m_played.restart();
    m_written = 0;
    m_streamed = 0;
    m_silence = 0;
    pa_threaded_mainloop_unlock(m_loop);
}

void AudioDevice::flushAside()
{
    pa_threaded_mainloop_lock(m_loop);
    // The server does the drops in turn: the last one, and the report after it, are waited for.
    for (pa_operation **operation : {&m_dropping, &m_reporting}) {
        if (*operation) {
            pa_operation_unref(std::exchange(*operation, nullptr));
        }
    }
    m_dropping = pa_stream_flush(m_stream, &Callbacks::success, m_loop);
    // Nothing of what was written before counts as heard.
    m_needLead = true;
    m_written = 0;
    m_streamed = 0;
    m_silence = 0;
    pa_threaded_mainloop_signal(m_loop, 0);
    pa_threaded_mainloop_unlock(m_loop);
}

bool AudioDevice::settle(const std::function<bool()> &wanted)
{
    pa_threaded_mainloop_lock(m_loop);
    const bool settled = settleLocked(wanted);
    pa_threaded_mainloop_unlock(m_loop);
    return settled;
}

// Under the lock: the drop done and the server's report after it taken, so that the next write's
// lead is reckoned from the stream as the drop left it.
bool AudioDevice::settleLocked(const std::function<bool()> &wanted)
{
    const auto done = [](pa_operation *operation) {
        return operation && pa_operation_get_state(operation) != PA_OPERATION_RUNNING;
    };
    for (;;) {
        if (done(m_dropping)) {
            pa_operation_unref(std::exchange(m_dropping, nullptr));
            m_reporting = pa_stream_update_timing_info(m_stream, &Callbacks::success, m_loop);
            if (!m_reporting) {
                m_played.restart();
            }
        }
        if (!m_dropping && done(m_reporting)) {
            pa_operation_unref(std::exchange(m_reporting, nullptr));
            m_played.restart();
        }
        if (!m_dropping && !m_reporting) {
            return true;
        }
        if (wanted && !wanted()) {
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
}

qint64 AudioDevice::writtenSamples()
{
    pa_threaded_mainloop_lock(m_loop);
    const qint64 written = m_written;
    pa_threaded_mainloop_unlock(m_loop);
    return written;
}

qint64 AudioDevice::heardSamples()
{
    pa_threaded_mainloop_lock(m_loop);
    const qint64 delay = std::max<qint64>(0, delayLocked());
    const qint64 heard = std::clamp<qint64>(m_streamed - delay - m_silence, 0, m_written);
    pa_threaded_mainloop_unlock(m_loop);
    return heard;
}

} // namespace media
