#pragma once

#include "platform/media/MediaFrame.h"

#include <QImage>

struct SwsContext;

namespace media {

// The frame's picture as an RGB image of width x height. scaler is the caller's cached converter
// (start with nullptr; free it with sws_freeContext). Any thread.
QImage frameImage(const MediaFrame &frame, int width, int height, SwsContext *&scaler);

} // namespace media
