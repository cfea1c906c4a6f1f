#pragma once

#include <QtGlobal>

#include <array>

namespace media {

// Keeps a sound stream's delay where it settled after a start while the device's clock and the
// writer's part: fed the delay the server reports at each write (samples a channel waiting before
// the write's own), it says how many of the write's samples to drop (positive) or repeat
// (negative). A writer's jitter and a late wake are not chased: only each second's median delay
// counts, and only one that strays from the delay kept by more than half a frame is brought
// back, a few samples a write. So a device on the writer's clock loses no sample, a sound
// card's clock a few parts in ten thousand off is followed a sample now and then, and a beat the
// writer lost is made up within seconds.
// A play's sound goes out on beats of its own, counted from when it starts, so a start of sound
// after silence (a held frame) may find up to a frame more waiting than the beat before left:
// that delay is measured over the play's first second and kept (the pictures follow the delay
// whatever it is), never pulled back by dropping the play's samples. Silence is not heard: while
// it goes out, the delay is brought back to where it settled after the lead, so starts do not
// add up. Arithmetic only: the caller writes, the server measures.
class DelayFollower
{
public:
    // A new start of sound (a lead written): the delay to keep is taken again once it settles.
    void restart();

    // nowNs: steady clock of the write; delaySamples: the delay reported before it; count: the
    // write's samples a channel; sounding: whether they are the program's sound, or silence (a
    // held frame), which may be shortened or lengthened unheard.
    qint64 correction(qint64 nowNs, qint64 delaySamples, qint64 count, bool sounding);

private:
    // Writes in a second, with room for a writer catching up.
    static constexpr size_t kMostInWindow = 128;

    qint64 silenceCorrection(qint64 delaySamples, qint64 count);

    std::array<qint64, kMostInWindow> m_window{}; // delays of this second's writes
    size_t m_inWindow = 0;
    qint64 m_windowStartNs = -1;
    int m_windows = 0;                // seconds measured since the lead
    qint64 m_settledSamples = -1;     // the delay settled after the lead; -1 while settling
    qint64 m_targetSamples = -1;      // the delay kept while sound plays; -1 while measured
    qint64 m_owedSamples = 0;         // still to drop (positive) or repeat (negative)
    bool m_sounding = false;          // the last write's
    std::array<qint64, 2> m_silent{}; // the silence's last two reports, as they read now
    size_t m_silentCount = 0;
};

} // namespace media
