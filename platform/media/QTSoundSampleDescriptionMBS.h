#pragma once

#include <QString>

// The sample description of a sound track: format, sample size and rate, channels.
class QTSoundSampleDescriptionMBS
{
public:
    QString DataFormat; // four-character code: "twos", "sowt", "lpcm", "dvca", ...
    QString CodecName;
    int SampleSize = 16;   // bits a sample
    double SampleRate = 0; // samples a second
    int NumberOfChannels = 0;
};
