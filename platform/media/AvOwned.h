#pragma once

#include <QString>

#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace media {

// FFmpeg's objects as their owners hold them, each freed by FFmpeg's own function. The types stay
// incomplete here, so a header may hold them without including FFmpeg.
struct InputCloser
{
    void operator()(AVFormatContext *context) const; // an opened input: avformat_close_input
};

struct OutputFreer
{
    void operator()(AVFormatContext *context) const; // a muxer: avformat_free_context
};

struct IoCloser
{
    void operator()(AVIOContext *io) const; // a file FFmpeg opened: avio_closep
};

struct AvFreer
{
    void operator()(AVCodecContext *context) const;
    void operator()(AVFrame *frame) const;
    void operator()(AVPacket *packet) const;
    void operator()(AVIOContext *io) const; // with its buffer
    void operator()(SwsContext *scaler) const;
    void operator()(SwrContext *resampler) const;
};

using InputContextPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputFreer>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, AvFreer>;
using FramePtr = std::unique_ptr<AVFrame, AvFreer>;
using PacketPtr = std::unique_ptr<AVPacket, AvFreer>;
using IoContextPtr = std::unique_ptr<AVIOContext, AvFreer>;
using IoFilePtr = std::unique_ptr<AVIOContext, IoCloser>;
using ScalerPtr = std::unique_ptr<SwsContext, AvFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, AvFreer>;

// A new frame or packet; nullptr when out of memory.
FramePtr allocFrame();
PacketPtr allocPacket();

// An input or output of FFmpeg's over opaque's own calls (write null: an input; seek may be null),
// with a buffer of bufferBytes that it owns; nullptr when out of memory.
IoContextPtr allocIo(int bufferBytes,
                     void *opaque,
                     int (*read)(void *opaque, uint8_t *buffer, int size),
                     int (*write)(void *opaque, uint8_t *buffer, int size),
                     int64_t (*seek)(void *opaque, int64_t offset, int whence));

// What FFmpeg's error code says, for the operator.
QString avError(int code);

} // namespace media
