/*
 * Scales decoded pictures into Qt RGB32 images through a cached swscale context kept by the
 * caller. Target images are made with each line padded to 64 bytes plus the scaler's slack, and
 * the caller's image is scaled into again only when it has exactly that layout. frameImage reads
 * planar 4:2:0 bytes from a MediaFrame; pictureImage takes an FFmpeg frame in its own format.
 */
#include "platform/media/FrameImage.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <utility>

namespace media {

namespace {
// A line of width pixels and the scaler's slack after it.
qsizetype scalerLineBytes(int width)
{
    // For example, width 720 gives 2880 bytes, already a multiple of 64, plus the slack; width 100
    // gives 400, rounded up to 448, plus the slack.
    return (qsizetype(width) * 4 + 63) / 64 * 64 + kScalerSlackBytes;
}
} // namespace

QImage scalerTargetImage(QSize size)
{
    const qsizetype bytesPerLine = scalerLineBytes(size.width());
    // The memory comes from av_malloc and is handed to av_free when the image's last copy goes; a
    // failed allocation gives a null image.
    auto *data =
        static_cast<uchar *>(av_malloc(size_t(bytesPerLine * size.height() + kScalerSlackBytes)));
    if (!data) {
        return {};
    }
    return QImage(
        data, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32, av_free, data);
}

namespace {
// The picture in planes (width x height, format) scaled into an RGB image of size.
QImage scaledImage(const uint8_t *const planes[],
                   const int strides[],
                   int width,
                   int height,
                   AVPixelFormat format,
                   QSize size,
                   ScalerPtr &scaler,
                   QImage reuse)
{
    // Only an image with the scaler's room is scaled into again: a black one made by filling has
    // none, and the scaler would write past its end.
    const bool reusable = reuse.size() == size && reuse.isDetached()
                          && reuse.bytesPerLine() == scalerLineBytes(size.width());
    QImage image = reusable ? std::move(reuse) : scalerTargetImage(size);
    // The cached context is used again when the sizes and formats match, or replaced when they
    // differ; the caller's pointer holds whichever comes back.
    scaler.reset(sws_getCachedContext(scaler.release(),
                                      width,
                                      height,
                                      format,
                                      size.width(),
                                      size.height(),
                                      AV_PIX_FMT_BGRA,
                                      SWS_FAST_BILINEAR,
                                      nullptr,
                                      nullptr,
                                      nullptr));
    if (!scaler || image.isNull()) {
        return {};
    }
    // BGRA bytes are how RGB32 pixels lie in memory on a little-endian machine.
    uint8_t *dst[1] = {image.bits()};
    const int dstStride[1] = {int(image.bytesPerLine())};
    // sws_scale gives the number of lines it wrote; anything short of the full height gives a null
    // image.
    if (sws_scale(scaler.get(), planes, strides, 0, height, dst, dstStride) != size.height()) {
        return {};
    }
    return image;
}
} // namespace

QImage frameImage(const MediaFrame &frame, int width, int height, ScalerPtr &scaler, QImage reuse)
{
    // The luma plane and two quarter-size chroma planes must all be there: 720x576 needs 622080
    // bytes.
    if (frame.width <= 0 || frame.yuv420p.size() < frame.width * frame.height * 3 / 2) {
        return {};
    }
    const auto *y = reinterpret_cast<const uint8_t *>(frame.yuv420p.constData());
    const int lumaSize = frame.width * frame.height;
    // At 720x576 the U plane starts at 414720 and the V plane at 518400.
    const uint8_t *planes[3] = {y, y + lumaSize, y + lumaSize * 5 / 4};
    const int strides[3] = {frame.width, frame.width / 2, frame.width / 2};
    return scaledImage(planes,
                       strides,
                       frame.width,
                       frame.height,
                       AV_PIX_FMT_YUV420P,
                       QSize(width, height),
                       scaler,
                       std::move(reuse));
}

QImage pictureImage(const AVFrame *picture, QSize size, ScalerPtr &scaler, QImage reuse)
{
    // A missing or empty picture gives a null image.
    if (!picture || picture->width <= 0 || picture->height <= 0) {
        return {};
    }
    return scaledImage(picture->data,
                       picture->linesize,
                       picture->width,
                       picture->height,
                       AVPixelFormat(picture->format),
                       size,
                       scaler,
                       std::move(reuse));
}

} // namespace media
