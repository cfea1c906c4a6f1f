#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

// Captions that fit the places the layout gives them. Each window keeps its designed geometry;
// where a caption is wider (or taller) than the place its control draws it in, the control gets
// the asked face in its condensed form, then that form a pixel smaller at a time, down to a floor.

// Where a control draws its caption: the text, the rectangle and the layout flags (alignment,
// word wrap). An empty text when the control draws no caption of its own.
struct CaptionPlace
{
    QString text;
    QRect room;
    int flags = 0;
};

CaptionPlace captionPlace(const QWidget *control);

// Whether text laid out with flags fits room in font: as wide as the room at most, and its ink
// (not the line's spacing) as high as the room at most.
bool captionFits(const QFont &font, const CaptionPlace &place);

// The font for a caption: font itself when the caption fits, else the first of its condensed
// form and that form at smaller sizes that fits (never under two thirds of the size nor under
// 8 pixels: past that the smallest is taken).
QFont fittingFont(const QFont &font, const CaptionPlace &place);

// Gives every caption of window a font that fits (its own controls, not those of the windows it
// owns), now and whenever a caption or its place changes later (a clock, a clip's name, a
// report). Call once the window's controls are built.
void fitCaptions(QWidget *window);
