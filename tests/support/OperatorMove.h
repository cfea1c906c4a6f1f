#pragma once

#include <QPoint>

class QWidget;

// Moves a shown top-level window as the operator does by its title bar, and waits until its
// frame's top left corner stands at corner: under a window manager (X11) the window manager is
// asked to move the frame, as a pager asks on the operator's behalf, and the program learns of it
// only from the window system; offscreen, where no window manager is, the window is moved. False
// when the frame did not come there within a few seconds.
[[nodiscard]] bool moveAsTheOperator(QWidget *window, const QPoint &corner);
