#include "platform/media/WindowPresenter.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <xcb/xcb.h>

namespace media {

std::unique_ptr<WindowPresenter> WindowPresenter::open(QWidget *window)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !window) {
        return nullptr;
    }
    std::unique_ptr<WindowPresenter> presenter(new WindowPresenter);
    // The display Qt uses: DISPLAY, as xcb_connect reads it.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    presenter->m_connection = c;
    if (xcb_connection_has_error(c)) {
        return nullptr;
    }
    presenter->m_window = uint32_t(window->winId());
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, presenter->m_window), nullptr);
    if (!geometry) {
        return nullptr;
    }
    presenter->m_depth = geometry->depth;
    free(geometry);
    // Lines of 32-bit pixels in the machine's byte order, as a QImage's RGB32 lies in memory.
    const xcb_setup_t *setup = xcb_get_setup(c);
    const bool lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    bool fits = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        fits = fits
               || (it.data->depth == presenter->m_depth && it.data->bits_per_pixel == 32
                   && it.data->scanline_pad == 32);
    }
    if (!fits || !lsbFirst || QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        return nullptr;
    }
    // The longest request the server takes (in 4-byte units), less room for the request's head.
    presenter->m_mostRequestBytes = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    presenter->m_gc = xcb_generate_id(c);
    xcb_create_gc(c, presenter->m_gc, presenter->m_window, 0, nullptr);
    xcb_flush(c);
    return xcb_connection_has_error(c) ? nullptr : std::move(presenter);
}

WindowPresenter::~WindowPresenter()
{
    if (m_connection) {
        if (m_gc != 0 && !xcb_connection_has_error(m_connection)) {
            xcb_free_gc(m_connection, m_gc);
            xcb_flush(m_connection);
        }
        xcb_disconnect(m_connection);
    }
}

bool WindowPresenter::present(const QImage &picture, QPoint at)
{
    if (xcb_connection_has_error(m_connection) || picture.isNull()) {
        return false;
    }
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    const size_t lineBytes = size_t(rgb.width()) * 4;
    const int linesAPut = int(std::max<size_t>(1, m_mostRequestBytes / lineBytes));
    for (int top = 0; top < rgb.height(); top += linesAPut) {
        const int lines = std::min(linesAPut, rgb.height() - top);
        m_strip.resize(lineBytes * size_t(lines));
        for (int y = 0; y < lines; ++y) {
            std::memcpy(
                m_strip.data() + lineBytes * size_t(y), rgb.constScanLine(top + y), lineBytes);
        }
        xcb_put_image(m_connection,
                      XCB_IMAGE_FORMAT_Z_PIXMAP,
                      m_window,
                      m_gc,
                      uint16_t(rgb.width()),
                      uint16_t(lines),
                      int16_t(at.x()),
                      int16_t(at.y() + top),
                      0,
                      m_depth,
                      uint32_t(m_strip.size()),
                      m_strip.data());
    }
    // A round trip: the server has drawn every line once it answers.
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    free(reply);
    // Nothing is asked of the server's events; errors (a window gone) are let go, not kept.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        free(event);
    }
    return reply != nullptr && !xcb_connection_has_error(m_connection);
}

} // namespace media
