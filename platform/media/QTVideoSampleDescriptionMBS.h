#pragma once

#include <QString>

// The sample description of a video track: codec and picture size.
class QTVideoSampleDescriptionMBS
{
public:
    QString CodecType; // four-character code: "dvcp", "dvc ", "dvpp", "avc1", ...
    QString CodecName; // the codec's readable name
    int Width = 0;
    int Height = 0;
    int Depth = 24;       // bits a pixel
    double FrameRate = 0; // frames a second, for display only
};
