#pragma once

#include "platform/media/Movie.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <memory>
#include <vector>

struct AVPacket;

namespace media {

// One rendered frame of the program, carrying what its takers asked for: the picture as planar
// YUV 4:2:0 (Y, then U, then V, each plane tightly packed), or the clip's own DV frame where the
// clip is DV of the output's standard (then the picture may be left out), the monitor's picture at
// the size it is shown, and the sound as interleaved 16-bit stereo at 48 kHz.
// A sound sample at level (256 leaves it as it is, 512 doubles it), held within 16 bits.
inline qint16 atLevel(qint16 sample, int level)
{
    return qint16(std::clamp(int(sample) * level / 256, -32768, 32767));
}

struct MediaFrame
{
    qint64 position = 0; // the program movie's frame this is
    int width = 0;
    int height = 0;
    QByteArray yuv420p;
    // A whole DV (DIF) frame of the output's standard as the clip holds it, shared, not copied;
    // null when the frame carries none.
    std::shared_ptr<const AVPacket> dv;
    QImage monitor;            // null when no monitor is shown
    std::vector<qint16> audio; // 2 x samples
    int samples = 0;
    // Whether the sound is the program's own as it plays: the frame's share of it, following on
    // from the share of the frame at position - 1. A frame that does not play (a held frame, a
    // written picture) is silent, and a taker may give it as much silence as it needs.
    bool sounding = false;
    AudioLevels levels;
};

} // namespace media
