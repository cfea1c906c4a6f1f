#pragma once

#include "platform/media/FrameRate.h"

#include <QString>

struct AVFormatContext;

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

// What the streams of an opened input are (avformat_find_stream_info), reading no more of the file
// than that takes: a raw DV file names its sound only in its frames, so FFmpeg would read five
// megabytes of it looking for more; its first frames say everything. FFmpeg's result.
int findStreamInfo(AVFormatContext *context);

} // namespace media
