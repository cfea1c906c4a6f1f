#pragma once

#include <QString>

// The sample description of a text (or subtitle) track.
class QTTextSampleDescriptionMBS
{
public:
    QString DataFormat; // four-character code, "text" when the container gives none
    QString FontName;
};
