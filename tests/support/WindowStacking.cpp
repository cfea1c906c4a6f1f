/*
 * Reads the X11 window manager's stacking list to order the program's windows. rootList opens its
 * own xcb connection and returns the window ids in a named root-window property. stackingOrder
 * keeps only the given visible widgets, bottom first. waitUntilStackedAbove polls that order until
 * upper comes after lower or the timeout ends. Outside the xcb platform, or without the property,
 * no order is returned and the wait succeeds at once.
 */
#include "tests/support/WindowStacking.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {
constexpr int kTimeoutMs = 5000;

// The client windows on the root window's list name, in the list's order; nothing without an X
// display or the list.
std::optional<QList<xcb_window_t>> rootList(const char *name)
{
    // The display Qt uses: DISPLAY, as xcb_connect reads it.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    std::optional<QList<xcb_window_t>> windows;
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_property_reply_t *list = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        if (list && list->format == 32) {
            const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list));
            // The value length is in bytes and format 32 means 4-byte ids, so 4096 bytes give 1024
            // windows.
            windows = QList<xcb_window_t>(ids, ids + xcb_get_property_value_length(list) / 4);
        }
        std::free(list);
    }
    std::free(atom);
    xcb_disconnect(c);
    return windows;
}
} // namespace

std::optional<QList<const QWidget *>> stackingOrder(const QList<const QWidget *> &windows)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return std::nullopt;
    }
    const std::optional<QList<xcb_window_t>> stacked = rootList("_NET_CLIENT_LIST_STACKING");
    if (!stacked) {
        return std::nullopt;
    }
    QList<const QWidget *> order;
    for (const xcb_window_t id : *stacked) {
        for (const QWidget *window : windows) {
            if (window->isVisible() && xcb_window_t(window->winId()) == id) {
                order << window;
            }
        }
    }
    return order;
}

bool waitUntilStackedAbove(const QWidget *upper, const QWidget *lower)
{
    const auto above = [upper, lower] {
        const std::optional<QList<const QWidget *>> order = stackingOrder({upper, lower});
        if (!order) {
            return true;
        }
        const qsizetype below = order->indexOf(lower);
        // A lower window the manager has not listed yet gives -1 and keeps the wait going; a
        // missing upper is -1 and never above.
        return below >= 0 && order->indexOf(upper) > below;
    };
    return QTest::qWaitFor(above, kTimeoutMs);
}
