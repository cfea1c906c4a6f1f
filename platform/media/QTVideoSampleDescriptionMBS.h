#pragma once

#include "platform/media/QTSampleDescriptionMBS.h"

#include <QString>

// The sample description of a video track: codec and picture size.
class QTVideoSampleDescriptionMBS : public QTSampleDescriptionMBS
{
public:
    // CodecType: "dvcp", "dvc ", "dvpp", "avc1", ...
    QString CodecName; // the codec's readable name
    int Width = 0;
    int Height = 0;
    int Depth = 24;       // bits a pixel
    double FrameRate = 0; // frames a second, for display only
    QString CodecVendor;  // four-character code of the codec's maker; empty when the file has none
    int FrameCount = 1;   // frames a sample
    int SpatialQuality = 0;
    int TemporalQuality = 0;
    double HorizontalResolution = 72.0; // pixels an inch
    double VerticalResolution = 72.0;
    int Size = 86; // bytes of the description as a QuickTime file stores it
};
