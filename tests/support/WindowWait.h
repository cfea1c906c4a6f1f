#pragma once

#include <QList>

class QWidget;

// Waits, serving events, until shown top-level windows are on the screen and framed, and their
// frames have stood still a moment: under a window manager a window is mapped, framed and placed
// some time after show(); offscreen at once. False when that did not happen within a few seconds.
[[nodiscard]] bool waitUntilPlaced(const QList<QWidget *> &windows);
[[nodiscard]] bool waitUntilPlaced(QWidget *window);
