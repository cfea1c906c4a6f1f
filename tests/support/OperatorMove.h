#pragma once

#include <QPoint>

class QWidget;

// Moves a shown top-level window as the operator does by its title bar, and waits until its
// frame's top left corner stands at corner: under a window manager (X11) the window manager is
// asked to move the frame, as a pager asks on the operator's behalf, and the program learns of it
// only from the window system; offscreen, where no window manager is, the window is moved. False
// when the frame did not come there within a few seconds.
[[nodiscard]] bool moveAsTheOperator(QWidget *window, const QPoint &corner);

// Brings a shown top-level window in front with the keyboard as the operator's click in it does:
// under a window manager (X11) the window manager is asked to activate it, as a pager asks on the
// operator's behalf, and it raises it over the program's other windows by its own rule; offscreen
// the window is raised and activated. False when it was not active within a few seconds.
[[nodiscard]] bool clickAsTheOperator(QWidget *window);

// Gives a shown top-level window the keyboard from outside the program, at the X server's present
// time, as a window manager does (X11 only): the program learns of it by the window system alone,
// and has read no event of that time. False without an X display, or when the window did not have
// the keyboard within a few seconds.
[[nodiscard]] bool focusFromOutside(QWidget *window);
