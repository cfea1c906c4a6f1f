#include "platform/media/MediaRuntime.h"

extern "C" {
#include <libavcodec/dv_profile.h>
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

namespace {

// The head of a DV frame: its first six blocks (header, subcode, video auxiliary), which name the
// frame's standard and sampling and hold the video source control pack that gives its shape.
constexpr int kDvHeaderBytes = 80 * 6;
constexpr int kVideoControlPack = 80 * 5 + 48 + 5;
constexpr uint8_t kVideoControlPackId = 0x61;

// Fills in a DV picture stream's sampling, size and sample shape from the header of its first
// frame: a movie's index says where that lies in file; a raw DV file's first frame is read from its
// input, where it stands after the header (read through a RawDvInput, an empty frame that stands
// in for a damaged one still names the standard and sampling). A stream left as it was is
// described by FFmpeg decoding a frame.
void describeDvStream(AVFormatContext *context, AVStream *stream, const OpenedFile &file)
{
    AVCodecParameters *par = stream->codecpar;
    if (par->codec_id != AV_CODEC_ID_DVVIDEO || par->format != AV_PIX_FMT_NONE) {
        return;
    }
    uint8_t header[kDvHeaderBytes];
    int size = 0; // the first frame's, where the container says it
    if (const AVIndexEntry *first = avformat_index_get_entry(stream, 0)) {
        size = first->size;
        if (first->size < kDvHeaderBytes
            || ::pread(file.descriptor(), header, sizeof header, off_t(first->pos))
                   != kDvHeaderBytes) {
            return;
        }
    } else if (std::strcmp(context->iformat->name, "dv") == 0 && context->pb) {
        const int64_t at = avio_tell(context->pb);
        const bool read = avio_read(context->pb, header, kDvHeaderBytes) == kDvHeaderBytes;
        if (avio_seek(context->pb, at, SEEK_SET) < 0 || !read) {
            return;
        }
    } else {
        return;
    }
    // A header its frame's size belies is a damaged frame, which the decoder would pass over.
    const AVDVProfile *profile = av_dv_frame_profile(nullptr, header, sizeof header);
    if (!profile || (size != 0 && size != profile->frame_size)) {
        return;
    }
    par->format = profile->pix_fmt;
    par->width = profile->width;
    par->height = profile->height;
    const uint8_t *vsc = header + kVideoControlPack;
    if (vsc[0] == kVideoControlPackId) {
        const int apt = header[4] & 0x07;
        const bool wide = (vsc[2] & 0x07) == 0x02 || (apt == 0 && (vsc[2] & 0x07) == 0x07);
        par->sample_aspect_ratio = profile->sar[wide ? 1 : 0];
    }
}

} // namespace

int findStreamInfo(AVFormatContext *context, const OpenedFile &file, int64_t standInBytes)
{
    if (std::strcmp(context->iformat->name, "dv") == 0) {
        context->probesize = standInBytes + 3 * 144000; // three frames of PAL DV, more of NTSC
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        describeDvStream(context, context->streams[i], file);
    }
    return avformat_find_stream_info(context, nullptr);
}

namespace {

FileIdentity identityOf(const struct stat &st)
{
    return {quint64(st.st_dev),
            quint64(st.st_ino),
            qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace

FileIdentity FileIdentity::of(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return identityOf(st);
}

std::shared_ptr<const OpenedFile> OpenedFile::open(const QString &path, int *result)
{
    // Opened without waiting (a pipe with no writer would hold the opening), its kind taken from
    // what was opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st = {};
    int error = 0;
    if (fd < 0) {
        error = AVERROR(errno);
    } else if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = AVERROR(EINVAL);
        ::close(fd);
    }
    if (result) {
        *result = error;
    }
    if (error != 0) {
        return nullptr;
    }
    std::shared_ptr<OpenedFile> file(new OpenedFile);
    file->m_path = path;
    file->m_fd = fd;
    file->m_identity = identityOf(st);
    return file;
}

OpenedFile::~OpenedFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool OpenedFile::isUnchanged() const
{
    struct stat st = {};
    return fstat(m_fd, &st) == 0 && identityOf(st) == m_identity;
}

int openInputFile(InputContextPtr &context, const OpenedFile &file)
{
    // Read through the descriptor's own name: the same file, whatever has been put under its path
    // since (and a file removed since is still read whole).
    QByteArray url = "file:/proc/self/fd/" + QByteArray::number(file.descriptor());
    if (::access(url.constData() + 5, R_OK) != 0) {
        url = "file:" + QFile::encodeName(file.path()); // no /proc: the name looked at
    }
    // The format as FFmpeg tells it from the file's first bytes and its name's extension.
    const QByteArray name = QFile::encodeName(file.path());
    AVIOContext *probe = nullptr;
    const AVInputFormat *format = nullptr;
    int result = avio_open(&probe, url.constData(), AVIO_FLAG_READ);
    if (result >= 0) {
        result = av_probe_input_buffer2(probe, &format, name.constData(), nullptr, 0, 0);
        avio_closep(&probe);
    }
    if (result >= 0) {
        AVFormatContext *opened = nullptr; // freed by FFmpeg itself when the open fails
        result = avformat_open_input(&opened, url.constData(), format, nullptr);
        context.reset(opened);
    }
    return result; // the input holds a descriptor of its own
}

} // namespace media
