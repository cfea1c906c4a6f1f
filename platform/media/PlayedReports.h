#pragma once

#include <QtGlobal>

namespace media {

// What a sound device has played by now, from the sound server's reports of what it had played at
// their time, carried forward at the device's rate. After the machine stood still the device plays
// the time it missed at once, and reports taken meanwhile lag what it has played by up to the
// whole stall (pictures timed from them would be shown that much late); beside a load a lag of
// nearly the whole stall has held for some 300 ms. So a report behind the last one taken, carried
// forward, by more than a stray is set aside, for up to kHoldUs counted from the first of them;
// behind for longer, the device has really fallen back, and the report is taken. Two kinds of lag
// are followed sooner:
// - a stray: the server stamps a report a little after it reads the device, more so on a busy
//   machine, and a device's clock may run a little slower than the system's. Such a report is
//   taken as it comes; counted from it, the hold would often be spent before a stall came.
// - a small lag that holds: a device that lost a few ms in a stall without running dry plays on
//   that far behind, and its reports say so in turn. Once they have for kSteadyUs, they are taken.
// A device that lost more ran dry, and from then on its reports are taken at once (restart).
// Arithmetic only: the caller asks the server and reads the clock.
class PlayedReports
{
public:
    // A catch-up takes a few ms on a quiet machine; on one whose every core other programs keep
    // busy, where the sound server's main thread (of normal priority) waits its turn to answer,
    // reports have lagged for some 300 ms after a stall. A device's own clock parts from the
    // system's by a few samples at most in this time.
    static constexpr qint64 kHoldUs = 1000000;
    // The server's own unevenness: reports stamped up to some 4 ms after their reading beside a
    // load (one in a few hundred was 10 to 19 ms), most within a sample. A report taken that is
    // behind by this much times the pictures no later than this.
    static constexpr qint64 kStrayUs = 2000;
    // The most a device has lost in a stall without running dry (13 ms seen), well under half a
    // frame; a catch-up after a stall lags by most of the stall, 100 ms and more.
    static constexpr qint64 kSmallLagUs = 20000;
    // How long a small lag holds, within a stray, before it is taken: some three reports.
    static constexpr qint64 kSteadyUs = 100000;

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
    qint64 m_behindSinceUs = -1; // the first report since found behind it by more than a stray
    qint64 m_steadyLag = 0;      // samples: the lag the reports behind have held since...
    qint64 m_steadySinceUs = -1; // ...this report's time
    qint64 m_freshFromUs = -1;   // reports stamped before this are from before the stream ran dry
};

} // namespace media
