#include "platform/media/AudioSink.h"

#include "platform/Clock.h"
#include "platform/SystemConsole.h"
#include "platform/media/AudioDevice.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace media {
namespace {

bool g_deviceNoted = false; // the console has named the previews' device, or said there is none

void reportOnConsole(const QString &text)
{
    SystemConsole::writeLine(QLocale().toString(QTime::currentTime(), QLocale::LongFormat), text);
}

// The machine's audio output: a stream of the sound server kept while the sink lives.
class DeviceSink final : public AudioSink
{
public:
    explicit DeviceSink(std::unique_ptr<AudioDevice> device)
        : m_device(std::move(device))
    {}

    bool hasDevice() const override { return true; }

    QString deviceDescription() const override { return m_device->description(); }

protected:
    qint64 playedSamples() override
    {
        return std::clamp<qint64>(m_device->heardSamples() - m_base, 0, writtenSamples());
    }

    qint64 push(const std::vector<qint16> &samples) override
    {
        const qint64 count = qint64(samples.size() / kChannels);
        return m_device->write(samples.data(), count) + count;
    }

    void drop() override
    {
        m_device->flushAside();
        m_base = 0;
    }

    bool settle(quint64 generation) override
    {
        return m_device->settle([this, generation] { return wanted(generation); });
    }

    void rebase() override { m_base = m_device->writtenSamples(); }

private:
    std::unique_ptr<AudioDevice> m_device;
    qint64 m_base = 0; // the device's samples written before the sink's count began
};

// No audio device: the samples are heard at 48 kHz of the program's clock from the moment the main
// thread first sees them (or the previous ones end), so a manual clock plays them in tests.
class NullSink final : public AudioSink
{
public:
    bool hasDevice() const override { return false; }

    QString deviceDescription() const override { return {}; }

protected:
    qint64 playedSamples() override
    {
        advance();
        return m_played;
    }

    qint64 push(const std::vector<qint16> &) override { return -1; }

    void drop() override
    {
        m_played = 0;
        m_anchorPlayed = 0;
        m_anchorMs = Clock::current().msecs();
    }

private:
    void advance()
    {
        const qint64 now = Clock::current().msecs();
        if (m_played < writtenSamples()) {
            const qint64 due = m_anchorPlayed + (now - m_anchorMs) * kSampleRate / 1000;
            m_played = std::min(due, writtenSamples());
        }
        if (m_played >= writtenSamples()) {
            // Idle: what comes next starts playing now.
            m_anchorPlayed = m_played;
            m_anchorMs = now;
        }
    }

    qint64 m_played = 0;
    qint64 m_anchorPlayed = 0;
    qint64 m_anchorMs = 0;
};

AudioLevels peaks(const std::vector<qint16> &samples)
{
    int left = 0;
    int right = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        left = std::max(left, std::abs(int(samples[i])));
        right = std::max(right, std::abs(int(samples[i + 1])));
    }
    return {std::min(1.0, left / 32768.0), std::min(1.0, right / 32768.0)};
}

} // namespace

std::unique_ptr<AudioSink> AudioSink::open()
{
    QString why;
    if (!silentByChoice()) {
        if (auto device = AudioDevice::open(QString(), kLeadMs, &why)) {
            // The preview's writer keeps the lead waiting by the delay each write reports, so it
            // follows the device's clock: every sample goes out once.
            device->setHoldDelay(false);
            return std::make_unique<DeviceSink>(std::move(device));
        }
    }
    return std::make_unique<NullSink>();
}

bool AudioSink::silentByChoice()
{
    return qgetenv("TAVRODV_PREVIEW_AUDIO") == "none";
}

void AudioSink::noteOnce() const
{
    if (std::exchange(g_deviceNoted, true)) {
        return;
    }
    reportOnConsole(hasDevice()
                        ? QStringLiteral("Preview: sound on ") + deviceDescription()
                        : QStringLiteral("Preview: no audio device, previews play without sound"));
}

void AudioSink::forgetNotes()
{
    g_deviceNoted = false;
}

AudioSink::~AudioSink() = default;

qint64 AudioSink::write(std::vector<qint16> samples, quint64 generation)
{
    // Outside the lock: the main thread, waiting on it meanwhile, would wait on the output.
    if (!settle(generation)) {
        return -1;
    }
    std::lock_guard lock(m_mutex);
    if (samples.size() < 2 || generation != m_generation) {
        return -1;
    }
    const qint64 waiting = push(samples);
    Chunk chunk;
    chunk.levels = peaks(samples);
    m_written += qint64(samples.size() / 2);
    chunk.end = m_written;
    chunk.samples = std::move(samples);
    m_chunks.push_back(std::move(chunk));
    // A device that has stopped taking sound (its own fault) holds what it has; the chunks kept
    // for its levels are bounded all the same.
    while (m_chunks.size() > kMostChunks) {
        m_chunks.pop_front();
    }
    return waiting;
}

void AudioSink::reset(quint64 generation)
{
    std::lock_guard lock(m_mutex);
    m_generation = generation;
    m_wanted = generation;
    drop();
    m_chunks.clear();
    m_written = 0;
}

const AudioSink::Chunk *AudioSink::current()
{
    const qint64 played = playedSamples();
    while (!m_chunks.empty() && m_chunks.front().end <= played) {
        m_chunks.pop_front();
    }
    return m_chunks.empty() ? nullptr : &m_chunks.front();
}

void AudioSink::follow(quint64 generation)
{
    std::lock_guard lock(m_mutex);
    m_generation = generation;
    m_wanted = generation;
    rebase();
    m_chunks.clear();
    m_written = 0;
}

void AudioSink::service()
{
    std::lock_guard lock(m_mutex);
    current();
}

AudioLevels AudioSink::levels()
{
    std::lock_guard lock(m_mutex);
    const Chunk *chunk = current();
    return chunk ? chunk->levels : AudioLevels{};
}

std::vector<qint16> AudioSink::heard()
{
    std::lock_guard lock(m_mutex);
    const Chunk *chunk = current();
    return chunk ? chunk->samples : std::vector<qint16>{};
}

} // namespace media
