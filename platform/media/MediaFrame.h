#pragma once

#include "platform/media/Movie.h"

#include <QByteArray>

#include <vector>

namespace media {

// One rendered frame of the program: the picture as planar YUV 4:2:0 (Y, then U, then V, each
// plane tightly packed) and its sound as interleaved 16-bit stereo at 48 kHz.
struct MediaFrame
{
    qint64 position = 0; // the program movie's frame this is
    int width = 0;
    int height = 0;
    QByteArray yuv420p;
    std::vector<qint16> audio; // 2 x samples
    int samples = 0;
    AudioLevels levels;
};

} // namespace media
