/*
 * Each deleter frees an FFmpeg object through FFmpeg's own function, so the owning pointer types
 * in the header release their objects correctly. The frees that take a pointer's address null only
 * the deleter's own copy. allocIo hands a buffer from FFmpeg's allocator to a new I/O context, and
 * avError turns an FFmpeg error code into text.
 */
#include "platform/media/AvOwned.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace media {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

void InputCloser::operator()(AVFormatContext *context) const
{
    avformat_close_input(&context);
}

void OutputFreer::operator()(AVFormatContext *context) const
{
    avformat_free_context(context);
}

void IoCloser::operator()(AVIOContext *io) const
{
    avio_closep(&io);
}

void AvFreer::operator()(AVCodecContext *context) const
{
    avcodec_free_context(&context);
}

void AvFreer::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

void AvFreer::operator()(AVPacket *packet) const
{
    av_packet_free(&packet);
}

void AvFreer::operator()(AVIOContext *io) const
{
    // The buffer goes first because avio_context_free does not free it, and the context may have
    // replaced the buffer it was given.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

void AvFreer::operator()(SwsContext *scaler) const
{
    sws_freeContext(scaler);
}

void AvFreer::operator()(SwrContext *resampler) const
{
    swr_free(&resampler);
}

FramePtr allocFrame()
{
    return FramePtr(av_frame_alloc());
}

PacketPtr allocPacket()
{
    return PacketPtr(av_packet_alloc());
}

IoContextPtr allocIo(int bufferBytes,
                     void *opaque,
                     int (*read)(void *opaque, uint8_t *buffer, int size),
                     int (*write)(void *opaque, uint8_t *buffer, int size),
                     int64_t (*seek)(void *opaque, int64_t offset, int whence))
{
    // The buffer comes from av_malloc because the context may free or replace it with FFmpeg's
    // allocator.
    auto *buffer = static_cast<unsigned char *>(av_malloc(size_t(bufferBytes)));
    if (!buffer) {
        return nullptr;
    }
    IoContextPtr io(
        avio_alloc_context(buffer, bufferBytes, write ? 1 : 0, opaque, read, write, seek));
    if (!io) {
        av_free(buffer); // the context takes it only once made
    }
    return io;
}

} // namespace media
