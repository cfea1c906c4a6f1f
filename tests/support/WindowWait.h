#pragma once

class QWidget;

// Waits, serving events, until a shown top-level window is on the screen and framed, and its frame
// has stood still a moment: under a window manager a window is mapped, framed and placed some time
// after show(); offscreen at once. False when that did not happen within a few seconds.
[[nodiscard]] bool waitUntilPlaced(QWidget *window);
