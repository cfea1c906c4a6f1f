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

} // namespace

void DelayFollower::restart()
{
    m_inWindow = 0;
    m_windowStartNs = -1;
    m_windows = 0;
    m_targetSamples = -1;
    m_owedSamples = 0;
}

qint64 DelayFollower::correction(qint64 nowNs, qint64 delaySamples, qint64 count)
{
    if (m_windowStartNs < 0) {
        m_windowStartNs = nowNs;
    }
    if (m_inWindow < kMostInWindow) {
        m_window[m_inWindow++] = delaySamples;
    }
    if (nowNs - m_windowStartNs >= kWindowNs) {
        const auto middle = m_window.begin() + long(m_inWindow / 2);
        std::nth_element(m_window.begin(), middle, m_window.begin() + long(m_inWindow));
        const qint64 median = *middle;
        m_inWindow = 0;
        m_windowStartNs = nowNs;
        ++m_windows;
        if (m_windows == kSettlingWindows + 1) {
            m_targetSamples = median;
        } else if (m_targetSamples >= 0 && m_owedSamples == 0
                   && std::abs(median - m_targetSamples) > kToleranceSamples) {
            m_owedSamples = median - m_targetSamples; // the whole way back, then measured again
        }
    }
    const qint64 limit = std::min(kMostCorrection, count / 2);
    const qint64 correction = std::clamp(m_owedSamples, -limit, limit);
    m_owedSamples -= correction;
    return correction;
}

} // namespace media
