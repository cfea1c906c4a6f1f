#pragma once

#include <QFont>
#include <QString>

// The font the console asks for by its system name ("Arial", "Helvetica", "System",
// "SmallSystem"), or the nearest installed face when Linux lacks it. Sizes are pixels: the
// console's layout was drawn at 72 dots an inch, where a point is a pixel.
QFont nearestFont(const QString &family, int pixelSize, bool bold = false);
