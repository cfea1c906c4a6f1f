#include "platform/media/MediaRuntime.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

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

int openInputFile(InputContextPtr &context, const QString &path)
{
    // Opened without waiting (a pipe with no writer would hold the opening), its kind taken from
    // what was opened, then read through the descriptor's own name: the same file, whatever has
    // been put under path since.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return AVERROR(errno);
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return AVERROR(EINVAL);
    }
    QByteArray url = "file:/proc/self/fd/" + QByteArray::number(fd);
    if (::access(url.constData() + 5, R_OK) != 0) {
        url = "file:" + QFile::encodeName(path); // no /proc: the name looked at just now
    }
    // The format as FFmpeg tells it from the file's first bytes and its name's extension.
    AVIOContext *probe = nullptr;
    const AVInputFormat *format = nullptr;
    int result = avio_open(&probe, url.constData(), AVIO_FLAG_READ);
    if (result >= 0) {
        result = av_probe_input_buffer2(
            probe, &format, QFile::encodeName(path).constData(), nullptr, 0, 0);
        avio_closep(&probe);
    }
    if (result >= 0) {
        AVFormatContext *opened = nullptr; // freed by FFmpeg itself when the open fails
        result = avformat_open_input(&opened, url.constData(), format, nullptr);
        context.reset(opened);
    }
    ::close(fd); // the input holds a descriptor of its own
    return result;
}

} // namespace media
