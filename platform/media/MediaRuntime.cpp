#include "platform/media/MediaRuntime.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <csignal>
#include <cstring>
#include <mutex>

namespace media {

void ensureRuntime()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_FATAL);
        // A DV sink that is a pipe whose reader went away must fail the write, not end the program.
        std::signal(SIGPIPE, SIG_IGN);
    });
}

int findStreamInfo(AVFormatContext *context)
{
    if (std::strcmp(context->iformat->name, "dv") == 0) {
        context->probesize = 3 * 144000; // three frames of PAL DV, more of NTSC
    }
    return avformat_find_stream_info(context, nullptr);
}

} // namespace media
