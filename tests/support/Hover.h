#pragma once

#include <QPoint>

class QWidget;

// The pointer moved with no button held, as the operator's hand moves it. On a window system the
// pointer itself moves and the window system reports the move some time later; these wait for it.

// Moves the pointer to pos in widget's coordinates and waits until widget has had the move there.
// False when it did not come within a few seconds.
[[nodiscard]] bool hoverTo(QWidget *widget, const QPoint &pos);

// Moves the pointer to pos in widget's coordinates as the window system reports a move there, for
// a widget that takes no moves without a button held (the application still watches where the
// pointer rests, for tips). On a window system the pointer itself moves; the offscreen platform
// has the move reported to widget's window.
void restPointerAt(QWidget *widget, const QPoint &pos);

// Moves the pointer off window (to a free corner of its screen), so that what a test does next with
// the pointer starts from outside, and waits until the window no longer has the pointer. False
// when that did not happen within a few seconds.
[[nodiscard]] bool movePointerAway(QWidget *window);
