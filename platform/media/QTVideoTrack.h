#pragma once

#include "platform/media/QTTrack.h"

// A video track: its picture size comes from its sample description.
class QTVideoTrack : public QTTrack
{
public:
    using QTTrack::QTTrack;

    int Width() const { return VideoSampleDescription.Width; }

    int Height() const { return VideoSampleDescription.Height; }
};
