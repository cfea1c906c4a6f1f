#include "platform/media/FrameImage.h"

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace media {

QImage scalerTargetImage(QSize size)
{
    const qsizetype bytesPerLine = (qsizetype(size.width()) * 4 + 63) / 64 * 64 + kScalerSlackBytes;
    auto *data =
        static_cast<uchar *>(av_malloc(size_t(bytesPerLine * size.height() + kScalerSlackBytes)));
    if (!data) {
        return {};
    }
    return QImage(
        data, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32, av_free, data);
}

QImage frameImage(const MediaFrame &frame, int width, int height, SwsContext *&scaler)
{
    if (frame.width <= 0 || frame.yuv420p.size() < frame.width * frame.height * 3 / 2) {
        return {};
    }
    QImage image = scalerTargetImage(QSize(width, height));
    scaler = sws_getCachedContext(scaler,
                                  frame.width,
                                  frame.height,
                                  AV_PIX_FMT_YUV420P,
                                  width,
                                  height,
                                  AV_PIX_FMT_BGRA,
                                  SWS_FAST_BILINEAR,
                                  nullptr,
                                  nullptr,
                                  nullptr);
    if (!scaler || image.isNull()) {
        return {};
    }
    const auto *y = reinterpret_cast<const uint8_t *>(frame.yuv420p.constData());
    const int lumaSize = frame.width * frame.height;
    const uint8_t *planes[3] = {y, y + lumaSize, y + lumaSize * 5 / 4};
    const int strides[3] = {frame.width, frame.width / 2, frame.width / 2};
    uint8_t *dst[1] = {image.bits()};
    const int dstStride[1] = {int(image.bytesPerLine())};
    sws_scale(scaler, planes, strides, 0, frame.height, dst, dstStride);
    return image;
}

} // namespace media
