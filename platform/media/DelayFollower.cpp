#include "platform/media/DelayFollower.h"

#include "platform/media/AudioDevice.h"

#include <algorithm>
#include <cstdlib>

namespace media {
namespace {

constexpr qint64 kWindowNs = 1000000000;
// Seconds after a start while the device's buffer settles; the next one's median is the delay
// kept.
constexpr int kSettlingWindows = 2;
// Half a PAL frame: past the jitter of a second's median and the shifts of some 10 ms a busy
// machine gives a device on the writer's own clock, well short of a lead. The pictures follow
// the delay whatever it is: this only keeps the stream's buffer from running dry or growing.
constexpr qint64 kToleranceSamples = AudioDevice::kSampleRate / 50;
// Most samples a write drops or repeats: under 0.5 % of a frame, spread over it, not heard.
constexpr qint64 kMostCorrection = 8;
// The most a start of sound adds: a frame, the longest (PAL's). A delay measured longer still
// (starts a few frames apart, with no silence between long enough to take theirs back) is kept
// only up to that, and the rest brought back as a stray is.
constexpr qint64 kMostStartSamples = AudioDevice::kSampleRate / 25;
// Silence is brought back to the settled delay once its reports stray by more than their own
// jitter (the server's 5 ms blocks).
constexpr qint64 kSilenceToleranceSamples = AudioDevice::kSampleRate / 200;

// The median of a few values.
template <size_t N> qint64 medianOf(std::array<qint64, N> values, size_t count)
{
    const auto middle = values.begin() + long(count / 2);
    std::nth_element(values.begin(), middle, values.begin() + long(count));
    return *middle;
}

} // namespace

void DelayFollower::restart()
{
    m_inWindow = 0;
    m_windowStartNs = -1;
    m_windows = 0;
    m_settledSamples = -1;
    m_targetSamples = -1;
    m_owedSamples = 0;
    m_sounding = false;
    m_silentCount = 0;
}

qint64 DelayFollower::correction(qint64 nowNs, qint64 delaySamples, qint64 count, bool sounding)
{
    const bool started = sounding && !m_sounding;
    m_sounding = sounding;
    if (m_settledSamples >= 0 && !sounding) {
        return silenceCorrection(delaySamples, count);
    }
    m_silentCount = 0;
    if (m_settledSamples >= 0 && started) {
        // The play's own beat: its delay is measured anew, nothing owed from before.
        m_targetSamples = -1;
        m_owedSamples = 0;
        m_inWindow = 0;
        m_windowStartNs = -1;
    }
    if (m_windowStartNs < 0) {
        m_windowStartNs = nowNs;
    }
    if (m_inWindow < kMostInWindow) {
        m_window[m_inWindow++] = delaySamples;
    }
    if (nowNs - m_windowStartNs >= kWindowNs) {
        const qint64 median = medianOf(m_window, m_inWindow);
        m_inWindow = 0;
        m_windowStartNs = nowNs;
        ++m_windows;
        if (m_settledSamples < 0) {
            if (m_windows == kSettlingWindows + 1) {
                m_settledSamples = median;
                m_targetSamples = median;
            }
        } else if (m_targetSamples < 0) {
            m_targetSamples = std::clamp(median,
                                         m_settledSamples - kToleranceSamples,
                                         m_settledSamples + kMostStartSamples + kToleranceSamples);
        }
        if (m_targetSamples >= 0 && m_owedSamples == 0
            && std::abs(median - m_targetSamples) > kToleranceSamples) {
            m_owedSamples = median - m_targetSamples; // the whole way back, then measured again
        }
    }
    const qint64 limit = std::min(kMostCorrection, count / 2);
    const qint64 correction = std::clamp(m_owedSamples, -limit, limit);
    m_owedSamples -= correction;
    return correction;
}

// Silence goes back to the settled delay once the last two reports both say it strays (by the
// lesser of the two: a single report off, a late wake of the writer or a report come late, is not
// chased), as fast as three quarters of a write at a time: a held frame is heard for a quarter of
// its time at the least.
qint64 DelayFollower::silenceCorrection(qint64 delaySamples, qint64 count)
{
    m_silent[0] = m_silent[1];
    m_silent[1] = delaySamples;
    m_silentCount = std::min(m_silentCount + 1, m_silent.size());
    if (m_silentCount < m_silent.size()) {
        return 0;
    }
    const qint64 low = std::min(m_silent[0], m_silent[1]) - m_settledSamples;
    const qint64 high = std::max(m_silent[0], m_silent[1]) - m_settledSamples;
    qint64 stray = 0;
    if (low > kSilenceToleranceSamples) {
        stray = low;
    } else if (high < -kSilenceToleranceSamples) {
        stray = high;
    } else {
        return 0;
    }
    const qint64 correction = std::clamp(stray, -count * 3 / 4, count * 3 / 4);
    for (qint64 &report : m_silent) {
        report -= correction; // what each would read now
    }
    return correction;
}

} // namespace media
