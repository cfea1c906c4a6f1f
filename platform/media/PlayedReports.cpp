/*
 * Turns sound-server reports into samples played by now: playedBy either takes a report as the new
 * anchor or keeps the last one, then carries the anchor forward at the device's rate.
 */
#include "platform/media/PlayedReports.h"

#include "platform/media/AudioDevice.h"

#include <algorithm>
#include <cstdlib>

namespace media {
namespace {

qint64 samplesIn(qint64 us)
{
    return us * AudioDevice::kSampleRate / 1000000;
}

} // namespace

qint64 PlayedReports::playedBy(qint64 nowUs, qint64 reported, qint64 reportUs, bool playing)
{
    if (!playing) {
        m_anchorUs = -1; // stopped or run dry: it has played nothing since
        return reported;
    }
    if (reportUs < m_freshFromUs) {
        return reported; // from before it ran dry: what it had played then, and nothing since
    }
    // Positive lag means the report is behind the anchor carried to the report's time; with no
    // anchor, or a report older than it, the lag is 0 and the report is taken.
    const qint64 lag = m_anchorUs >= 0 && reportUs >= m_anchorUs
                           ? m_anchorPlayed + samplesIn(reportUs - m_anchorUs) - reported
                           : 0;
    bool take = lag <= samplesIn(kStrayUs);
    if (!take) {
        // A lag that moved by more than a stray starts a new steady span.
        if (m_behindSinceUs < 0 || std::abs(lag - m_steadyLag) > samplesIn(kStrayUs)) {
            m_steadyLag = lag;
            m_steadySinceUs = reportUs;
        }
        if (m_behindSinceUs < 0) {
            m_behindSinceUs = reportUs;
        }
        take = reportUs - m_behindSinceUs > kHoldUs
               || (lag <= samplesIn(kSmallLagUs) && reportUs - m_steadySinceUs >= kSteadyUs);
    }
    if (take) {
        m_anchorPlayed = reported;
        m_anchorUs = reportUs;
        m_behindSinceUs = -1;
    }
    return m_anchorPlayed + samplesIn(std::max<qint64>(0, nowUs - m_anchorUs));
}

} // namespace media
