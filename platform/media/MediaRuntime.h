#pragma once

#include "platform/media/FrameRate.h"

#include <QString>

namespace Mlt {
class Profile;
}

namespace media {

// MLT and FFmpeg set up once a process: quiet logs and a module folder holding only the modules the
// program uses (so MLT's Qt 5 module is never loaded into this Qt 6 program). Any thread.
void ensureRuntime();

// An MLT profile for a standard: PAL 720x576 25/1 or NTSC 720x480 30000/1001 (4:3, interlaced).
// The profile lives as long as the process.
Mlt::Profile &profileFor(FrameRate rate);

} // namespace media
