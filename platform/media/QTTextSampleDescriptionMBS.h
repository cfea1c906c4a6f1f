#pragma once

#include "platform/media/QTSampleDescriptionMBS.h"

#include <QColor>
#include <QString>

// The sample description of a text (or subtitle) track.
class QTTextSampleDescriptionMBS : public QTSampleDescriptionMBS
{
public:
    // Four-character code, "text" when the container gives none (also CodecType).
    QString DataFormat;
    QString FontName;
    // The text box in pixels, and QuickTime's display flags and justification.
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int DisplayFlags = 0;
    int TextJustification = 0;
    // The default style: font number, face bits (bold 1, italic 2, underline 4, outline 8,
    // shadow 16, condense 32, extend 64), size and line metrics in points.
    int TextFontID = 0;
    int TextFace = 0;
    int TextSize = 12;
    int TextAscent = 0;
    int TextHeight = 0;
    QColor TextColor = Qt::black;
    QColor BackgroundColor = Qt::white;

    QString DefaultFontName() const { return FontName; }

    bool Bold() const { return TextFace & 1; }

    bool Italic() const { return TextFace & 2; }

    bool Underline() const { return TextFace & 4; }

    bool Outline() const { return TextFace & 8; }

    bool Shadow() const { return TextFace & 16; }

    bool Condense() const { return TextFace & 32; }

    bool Extend() const { return TextFace & 64; }
};
