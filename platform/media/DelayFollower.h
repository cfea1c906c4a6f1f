#pragma once

#include <QtGlobal>

#include <array>

namespace media {

// Keeps a sound stream's delay where it settled after a start while the device's clock and the
// writer's part: fed the delay the server reports at each write (samples a channel waiting before
// the write's own), it says how many of the write's samples to drop (positive) or repeat
// (negative). A writer's jitter and a late wake are not chased: only each second's median delay
// counts, and only one that strays from the settled delay by more than half a frame is brought
// back, a few samples a write. So a device on the writer's clock loses no sample, a sound
// card's clock a few parts in ten thousand off is followed a sample now and then, and a beat the
// writer lost is made up within seconds. Arithmetic only: the caller writes, the server measures.
class DelayFollower
{
public:
    // A new start of sound (a lead written): the delay to keep is taken again once it settles.
    void restart();

    // nowNs: steady clock of the write; delaySamples: the delay reported before it; count: the
    // write's samples a channel.
    qint64 correction(qint64 nowNs, qint64 delaySamples, qint64 count);

private:
    // Writes in a second, with room for a writer catching up.
    static constexpr size_t kMostInWindow = 128;

    std::array<qint64, kMostInWindow> m_window{}; // delays of this second's writes
    size_t m_inWindow = 0;
    qint64 m_windowStartNs = -1;
    int m_windows = 0;           // seconds measured since the start
    qint64 m_targetSamples = -1; // the settled delay; -1 while settling
    qint64 m_owedSamples = 0;    // still to drop (positive) or repeat (negative)
};

} // namespace media
