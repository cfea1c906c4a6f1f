#include "tests/support/OperatorMove.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {
constexpr int kTimeoutMs = 5000;

// Asks the window manager to move window's frame to corner (_NET_MOVERESIZE_WINDOW, the frame's
// top left corner given, sent as by a pager); false without an X display.
bool askWindowManager(QWidget *window, const QPoint &corner)
{
    // The display Qt uses: DISPLAY, as xcb_connect reads it.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const char name[] = "_NET_MOVERESIZE_WINDOW";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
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
    constexpr uint32_t kNorthWest = 1; // the frame's top left corner is given
    constexpr uint32_t kX = 1u << 8;
    constexpr uint32_t kY = 1u << 9;
    constexpr uint32_t kFromPager = 2u << 12;
    move.data.data32[0] = kNorthWest | kX | kY | kFromPager;
    move.data.data32[1] = uint32_t(corner.x());
    move.data.data32[2] = uint32_t(corner.y());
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
        if (!askWindowManager(window, corner)) {
            return false;
        }
    } else {
        window->move(corner);
    }
    return QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == corner; }, kTimeoutMs);
}
