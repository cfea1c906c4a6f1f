#include "platform/media/AudioSink.h"

#include "platform/Clock.h"
#include "platform/SystemConsole.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDateTime>
#include <QIODevice>
#include <QLocale>
#include <QMediaDevices>

#include <algorithm>
#include <cstdlib>

namespace media {
namespace {

constexpr int kBytesPerSample = AudioSink::kChannels * int(sizeof(qint16));

bool g_noDeviceNoted = false;

void reportOnConsole(const QString &text)
{
    SystemConsole::writeLine(QLocale().toString(QTime::currentTime(), QLocale::LongFormat), text);
}

QAudioFormat previewFormat()
{
    QAudioFormat format;
    format.setSampleRate(AudioSink::kSampleRate);
    format.setChannelCount(AudioSink::kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// The machine's audio output, fed in push mode from the main thread. A short lead of silence at
// each start keeps a frame's late arrival from breaking the sound. The device's own clock plays
// the samples; when it runs slower than the program's clock what waits beyond half a second is
// dropped, so the sound never lags the picture by more.
class DeviceSink final : public AudioSink
{
public:
    DeviceSink(const QAudioDevice &device, const QAudioFormat &format)
        : m_sink(device, format)
    {}

    bool hasDevice() const override { return true; }

    void service() override { flush(); }

protected:
    qint64 playedSamples() override
    {
        if (!m_io) {
            return writtenSamples(); // the device refused to start: nothing is left to hear
        }
        const qint64 played = m_sink.processedUSecs() * kSampleRate / 1000000 - kLeadSamples;
        return std::clamp<qint64>(played, 0, writtenSamples());
    }

    void push(const std::vector<qint16> &samples) override
    {
        if (!m_io && !m_failed) {
            m_io = m_sink.start();
            m_failed = !m_io;
            if (m_io) {
                m_pending.fill('\0', kLeadSamples * kBytesPerSample);
            }
        }
        if (!m_io) {
            return;
        }
        m_pending.append(reinterpret_cast<const char *>(samples.data()),
                         qsizetype(samples.size() * sizeof(qint16)));
        const qsizetype most = kSampleRate / 2 * kBytesPerSample;
        if (m_pending.size() > most) {
            m_pending.remove(0, m_pending.size() - most);
        }
        flush();
    }

    void drop() override
    {
        m_sink.reset();
        m_io = nullptr;
        m_failed = false;
        m_pending.clear();
    }

private:
    static constexpr qint64 kLeadSamples = kSampleRate / 25; // one PAL frame

    void flush()
    {
        if (!m_io || m_pending.isEmpty()) {
            return;
        }
        const qsizetype room = qsizetype(m_sink.bytesFree()) / kBytesPerSample * kBytesPerSample;
        const qint64 written = m_io->write(m_pending.constData(), std::min(room, m_pending.size()));
        if (written > 0) {
            m_pending.remove(0, qsizetype(written));
        }
    }

    QAudioSink m_sink;
    QIODevice *m_io = nullptr;
    bool m_failed = false;
    QByteArray m_pending;
};

// No audio device: the samples are heard at 48 kHz of the program's clock from the moment they
// arrive (or the previous ones end), so a manual clock plays them in tests.
class NullSink final : public AudioSink
{
public:
    bool hasDevice() const override { return false; }

protected:
    qint64 playedSamples() override
    {
        advance();
        return m_played;
    }

    void push(const std::vector<qint16> &) override { advance(); }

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
    if (qgetenv("TAVRODV_PREVIEW_AUDIO") != "none") {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        const QAudioFormat format = previewFormat();
        if (!device.isNull() && device.isFormatSupported(format)) {
            return std::make_unique<DeviceSink>(device, format);
        }
    }
    if (!g_noDeviceNoted) {
        g_noDeviceNoted = true;
        reportOnConsole(QStringLiteral("Preview: no audio device, previews play without sound"));
    }
    return std::make_unique<NullSink>();
}

void AudioSink::forgetNotes()
{
    g_noDeviceNoted = false;
}

AudioSink::~AudioSink() = default;

void AudioSink::write(std::vector<qint16> samples)
{
    if (samples.size() < 2) {
        return;
    }
    push(samples);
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
}

void AudioSink::reset()
{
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

AudioLevels AudioSink::levels()
{
    const Chunk *chunk = current();
    return chunk ? chunk->levels : AudioLevels{};
}

std::vector<qint16> AudioSink::heard()
{
    const Chunk *chunk = current();
    return chunk ? chunk->samples : std::vector<qint16>{};
}

qint64 AudioSink::heardSamples()
{
    return playedSamples();
}

} // namespace media
