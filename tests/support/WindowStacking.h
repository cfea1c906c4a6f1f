#pragma once

#include <QList>

#include <optional>

class QWidget;

// The program's shown top-level windows among windows in the window manager's stacking order,
// the one at the bottom first, as the window manager publishes it (_NET_CLIENT_LIST_STACKING on
// X11); nothing where no window manager stacks windows (offscreen). A window the window manager
// does not manage (not mapped yet) is left out.
std::optional<QList<const QWidget *>> stackingOrder(const QList<const QWidget *> &windows);

// Waits, serving events, until the window manager stacks upper above lower: true at once where
// no window manager stacks windows; false when it did not within a few seconds.
[[nodiscard]] bool waitUntilStackedAbove(const QWidget *upper, const QWidget *lower);
