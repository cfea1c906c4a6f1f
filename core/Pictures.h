#pragma once

#include <QPixmap>

// The pictures of the windows: our own drawings, made on first use and kept for the program's
// life. White is transparent in each, except in vidisplash and MacOSX_Universal_60px. Every call
// after the first returns the cached picture (the same QPixmap::cacheKey()).
namespace Pictures {

QPixmap closebutton1();
QPixmap closebutton2();
QPixmap vidisplash();
QPixmap rampicon();
QPixmap idown();
QPixmap iup();
QPixmap jumpicon();
QPixmap stopicon();
QPixmap playicon();
QPixmap cueicon();
QPixmap pauseicon();
QPixmap unpauseicon();
QPixmap rampdwnicon();
QPixmap totalicon();
QPixmap smallplay();
QPixmap smallpause();
QPixmap clipinfo();
QPixmap MacOSX_Universal_60px();

// What the program is built on, as the splash's badge (MacOSX_Universal_60px) names it.
QString builtOn();

// The picture of a resource id (168 to 189 as the accessors use them); a null picture for another
// id.
QPixmap picture(int resourceId);

} // namespace Pictures
