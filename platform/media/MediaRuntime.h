#pragma once

#include "platform/media/AvOwned.h"

class QString;

namespace media {

// The media layer set up once a process: FFmpeg's log quiet, and a broken pipe a failed write
// rather than the end of the program. Any thread.
void ensureRuntime();

// What the streams of an opened input are (avformat_find_stream_info), reading no more of the file
// than that takes: a raw DV file names its sound only in its frames, so FFmpeg would read five
// megabytes of it looking for more; its first frames say everything. FFmpeg's result.
int findStreamInfo(AVFormatContext *context);

// Opens the regular file at path as an input (avformat_open_input into context). A named pipe or
// a device is refused without waiting, even one put in the file's place after a look at it, and a
// name is only ever a file's: never read as one of FFmpeg's protocols ("concat:", "http:").
// FFmpeg's result; AVERROR(EINVAL) for a file that is not regular.
int openInputFile(InputContextPtr &context, const QString &path);

} // namespace media
