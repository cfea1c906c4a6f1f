#pragma once

#include "platform/media/AvOwned.h"
#include "platform/media/MediaFrame.h"

#include <QImage>

struct AVFrame;

namespace media {

// Room past the end of a line and of a picture that libswscale may write into (its vector code
// writes whole blocks of pixels; a 360-pixel line from a half-size DV picture runs 32 bytes over).
constexpr int kScalerSlackBytes = 64;

// An RGB32 image of size to scale into: each line and the end of the picture leave the scaler's
// slack.
QImage scalerTargetImage(QSize size);

// The frame's picture as an RGB image of width x height. scaler is the caller's cached converter
// (start empty). reuse, an image that nothing else holds now, is scaled into instead of a new one
// where it has the size and the scaler's room (made by these functions or scalerTargetImage). Any
// thread.
QImage
frameImage(const MediaFrame &frame, int width, int height, ScalerPtr &scaler, QImage reuse = {});

// A decoded picture, of any pixel format, as an RGB image of size. As frameImage.
QImage pictureImage(const AVFrame *picture, QSize size, ScalerPtr &scaler, QImage reuse = {});

} // namespace media
