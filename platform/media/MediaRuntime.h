#pragma once

struct AVFormatContext;

namespace media {

// The media layer set up once a process: FFmpeg's log quiet, and a broken pipe a failed write
// rather than the end of the program. Any thread.
void ensureRuntime();

// What the streams of an opened input are (avformat_find_stream_info), reading no more of the file
// than that takes: a raw DV file names its sound only in its frames, so FFmpeg would read five
// megabytes of it looking for more; its first frames say everything. FFmpeg's result.
int findStreamInfo(AVFormatContext *context);

} // namespace media
