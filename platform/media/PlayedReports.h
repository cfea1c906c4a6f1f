#pragma once

#include <QtGlobal>

namespace media {

// What a sound device has played by now, from the sound server's reports of what it had played at
// their time, carried forward at the device's rate. After the machine stood still the device plays
// the time it missed at once, and reports taken meanwhile lag what it has played by up to the
// whole stall (pictures timed from them would be shown that much late). So a report behind the
// last one taken, carried forward, is set aside while reports are behind for less than kHoldUs;
// behind longer, the device has really fallen back (or its clock runs slower than the system's),
// and the report is taken. A device that ran dry has really fallen back: its reports are taken at
// once from then on. Arithmetic only: the caller asks the server and reads the clock.
class PlayedReports
{
public:
    // A catch-up takes a few ms on a quiet machine; on one whose every core other programs keep
    // busy, where the sound server's main thread (of normal priority) waits its turn to answer,
    // reports have lagged for some 300 ms after a stall. A device's own clock parts from the
    // system's by a few samples at most in this time.
    static constexpr qint64 kHoldUs = 1000000;

    // The stream was flushed, or ran dry at atUs (the reports' clock): nothing to carry forward,
    // and a report stamped before atUs says nothing of what it has played since.
    void restart(qint64 atUs = -1)
    {
        m_anchorUs = -1;
        m_behindSinceUs = -1;
        m_freshFromUs = atUs;
    }

    // Samples a channel played by nowUs, from a report that the device had played reported by
    // reportUs (both on one clock, in us); playing: whether it has played since.
    qint64 playedBy(qint64 nowUs, qint64 reported, qint64 reportUs, bool playing);

private:
    qint64 m_anchorPlayed = 0;   // the last report taken: samples a channel played by then
    qint64 m_anchorUs = -1;      // its time; -1: none to carry forward
    qint64 m_behindSinceUs = -1; // the first report since found behind it; -1: none
    qint64 m_freshFromUs = -1;   // reports stamped before this are from before the stream ran dry
};

} // namespace media
