#pragma once

#include "platform/media/QTSampleDescriptionMBS.h"

#include <QString>

// The sample description of a sound track: format, sample size and rate, channels.
class QTSoundSampleDescriptionMBS : public QTSampleDescriptionMBS
{
public:
    // The format as a four-character code: "twos", "sowt", "lpcm", "dvca", ... (also CodecType).
    QString DataFormat;
    QString CodecName;
    int SampleSize = 16;   // bits a sample
    double SampleRate = 0; // samples a second
    int NumberOfChannels = 0;
    QString CodecVendor; // four-character code of the codec's maker; empty when the file has none

    int ChannelCount() const { return NumberOfChannels; }
};
