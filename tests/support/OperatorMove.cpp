#include "tests/support/OperatorMove.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {
constexpr int kTimeoutMs = 5000;

// Sends the window manager a request about window (message, data), as a pager sends it for the
// operator; false without an X display.
bool askWindowManager(QWidget *window, const char *message, const std::array<uint32_t, 3> &data)
{
    // The display Qt uses: DISPLAY, as xcb_connect reads it.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(message), message), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (!atom) {
        xcb_disconnect(c);
        return false;
    }
    xcb_client_message_event_t move{};
    move.response_type = XCB_CLIENT_MESSAGE;
    move.format = 32;
    move.window = xcb_window_t(window->winId());
    move.type = atom->atom;
    std::free(atom);
    std::copy(data.begin(), data.end(), move.data.data32);
    // Checked, so that the server has taken it before the connection closes.
    xcb_generic_error_t *error =
        xcb_request_check(c,
                          xcb_send_event_checked(c,
                                                 0,
                                                 root,
                                                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT
                                                     | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                                 reinterpret_cast<const char *>(&move)));
    const bool sent = !error;
    std::free(error);
    xcb_disconnect(c);
    return sent;
}
} // namespace

bool moveAsTheOperator(QWidget *window, const QPoint &corner)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The frame's top left corner is given (north-west gravity), x and y, by a pager.
        constexpr uint32_t kNorthWest = 1;
        constexpr uint32_t kX = 1u << 8;
        constexpr uint32_t kY = 1u << 9;
        constexpr uint32_t kFromPager = 2u << 12;
        if (!askWindowManager(
                window,
                "_NET_MOVERESIZE_WINDOW",
                {kNorthWest | kX | kY | kFromPager, uint32_t(corner.x()), uint32_t(corner.y())})) {
            return false;
        }
    } else {
        window->move(corner);
    }
    return QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == corner; }, kTimeoutMs);
}

bool clickAsTheOperator(QWidget *window)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Activated as a pager asks for the operator: the window manager raises and focuses it,
        // as it does at a click (the time of the request unknown: 0).
        constexpr uint32_t kFromPager = 2;
        if (!askWindowManager(window, "_NET_ACTIVE_WINDOW", {kFromPager, 0, 0})) {
            return false;
        }
    } else {
        window->raise();
        window->activateWindow();
    }
    return QTest::qWaitForWindowActive(window, kTimeoutMs);
}

bool focusFromOutside(QWidget *window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_generic_error_t *error = xcb_request_check(
        c,
        xcb_set_input_focus_checked(
            c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME));
    const bool set = !error;
    std::free(error);
    xcb_disconnect(c);
    return set && QTest::qWaitForWindowActive(window, kTimeoutMs);
}
