#pragma once

#include <QList>
#include <QSize>

class QWidget;

// Waits, serving events, until shown top-level windows are on the screen and framed, the program's
// placements after the framing answered (placementPending), and their frames have stood still a
// moment: under a window manager a window is mapped, framed and placed some time after show();
// offscreen at once. False when that did not happen within a few seconds.
[[nodiscard]] bool waitUntilPlaced(const QList<QWidget *> &windows);
[[nodiscard]] bool waitUntilPlaced(QWidget *window);

// Resizes a shown top-level window and waits, serving events, until the window system has
// resized it: under a window manager a resize is a request that the window manager answers a
// while later (after its answers to earlier ones), and only then are the widgets laid out anew;
// offscreen at the next turn of the event loop. A size beyond the window's minimum or maximum is
// bounded by it. False when that did not happen within a few seconds.
[[nodiscard]] bool resizeAndWait(QWidget *window, QSize size);
