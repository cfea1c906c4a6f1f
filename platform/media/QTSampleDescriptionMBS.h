#pragma once

#include <QString>

// A sample description: the format record a track keeps for its media's samples. Sound, video and
// text descriptions derive from it; a timecode or data track has a plain one. Every kind names its
// codec or format with a four-character code.
class QTSampleDescriptionMBS
{
public:
    QTSampleDescriptionMBS() = default;
    QTSampleDescriptionMBS(const QTSampleDescriptionMBS &) = default;
    QTSampleDescriptionMBS &operator=(const QTSampleDescriptionMBS &) = default;
    virtual ~QTSampleDescriptionMBS() = default;

    QString CodecType; // four-character code ("dvcp", "dvc ", "twos", "tmcd", ...); may be empty
};
