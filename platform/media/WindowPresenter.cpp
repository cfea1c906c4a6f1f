#include "platform/media/WindowPresenter.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace media {

std::unique_ptr<WindowPresenter> WindowPresenter::open(QWidget *window, Way way)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !window) {
        return nullptr;
    }
    // A failed try at sharing memory may have closed its connection (the library closes it on a
    // server without the extension, and on a descriptor it could not pass), so the socket's way
    // starts over on a connection of its own.
    if (way == Way::SharedMemory) {
        if (std::unique_ptr<WindowPresenter> presenter = connect(window, Way::SharedMemory)) {
            return presenter;
        }
    }
    return connect(window, Way::Socket);
}

std::unique_ptr<WindowPresenter> WindowPresenter::connect(QWidget *window, Way way)
{
    std::unique_ptr<WindowPresenter> presenter(new WindowPresenter);
    // The display Qt uses: DISPLAY, as xcb_connect reads it.
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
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
    if (way == Way::SharedMemory) {
        // Room for a picture the size of the whole screen, whatever the window becomes: taken
        // now, on the main thread, rather than by the presenting thread on air.
        auto screen = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && screen.rem; ++i) {
            xcb_screen_next(&screen);
        }
        if (!screen.rem
            || !presenter->share(size_t(screen.data->width_in_pixels)
                                 * screen.data->height_in_pixels * 4)) {
            return nullptr;
        }
    }
    xcb_flush(c);
    return xcb_connection_has_error(c) ? nullptr : std::move(presenter);
}

bool WindowPresenter::share(size_t bytes)
{
    unshare();
    // Descriptors passed to the server need version 1.2 of the extension.
    xcb_shm_query_version_reply_t *version =
        xcb_shm_query_version_reply(m_connection, xcb_shm_query_version(m_connection), nullptr);
    const bool passesDescriptors =
        version
        && (version->major_version > 1
            || (version->major_version == 1 && version->minor_version >= 2));
    free(version);
    if (!passesDescriptors || bytes == 0) {
        return false;
    }
    const int fd = memfd_create("tavrodv-pictures", MFD_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    void *memory = MAP_FAILED;
    if (ftruncate(fd, off_t(bytes)) == 0) {
        memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    }
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    // Every page written once now: a page's first touch is slow on a virtual machine, and the
    // presenting thread should not meet it on air.
    std::memset(memory, 0, bytes);
    const uint32_t segment = xcb_generate_id(m_connection);
    // The server only reads the pictures. The connection takes the descriptor and closes it.
    xcb_generic_error_t *error =
        xcb_request_check(m_connection, xcb_shm_attach_fd_checked(m_connection, segment, fd, 1));
    if (error || xcb_connection_has_error(m_connection)) {
        free(error);
        munmap(memory, bytes);
        return false;
    }
    m_segment = segment;
    m_shared = static_cast<uchar *>(memory);
    m_sharedBytes = bytes;
    return true;
}

void WindowPresenter::unshare()
{
    if (m_segment == 0) {
        return;
    }
    if (!xcb_connection_has_error(m_connection)) {
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
    }
    munmap(m_shared, m_sharedBytes);
    m_segment = 0;
    m_shared = nullptr;
    m_sharedBytes = 0;
}

WindowPresenter::~WindowPresenter()
{
    if (m_connection) {
        unshare();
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
    const size_t bytes = lineBytes * size_t(rgb.height());
    // A picture larger than the screen (a window stretched past it) gets room of its own, once.
    if (m_segment != 0 && (bytes <= m_sharedBytes || share(bytes))) {
        // The server is done with the last picture: present() waited for its answer.
        for (int y = 0; y < rgb.height(); ++y) {
            std::memcpy(m_shared + lineBytes * size_t(y), rgb.constScanLine(y), lineBytes);
        }
        xcb_shm_put_image(m_connection,
                          m_window,
                          m_gc,
                          uint16_t(rgb.width()),
                          uint16_t(rgb.height()),
                          0,
                          0,
                          uint16_t(rgb.width()),
                          uint16_t(rgb.height()),
                          int16_t(at.x()),
                          int16_t(at.y()),
                          m_depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP,
                          0,
                          m_segment,
                          0);
    } else {
        putThroughSocket(rgb, at);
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

void WindowPresenter::putThroughSocket(const QImage &rgb, QPoint at)
{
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
}

} // namespace media
