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

} // namespace media
