#pragma once

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;
struct xcb_connection_t;

namespace media {

// Puts pictures straight onto a window of the X screen from a thread of the caller's, over an X
// connection of its own: a picture is on the screen when present() returns, whatever the main
// thread is doing. Only where the window is on an X screen with 32-bit pixels; elsewhere (the
// offscreen platform, Wayland) open() gives nullptr and pictures go through the main thread.
class WindowPresenter
{
public:
    // How a picture's bytes reach the X server.
    enum class Way {
        // Through memory shared with the server (MIT-SHM): one short request a picture. Where the
        // server cannot share memory with us (a display over the network), the socket's way.
        SharedMemory,
        // Through the connection's socket, a strip of lines a request: on a busy machine each
        // strip may wait for the server to read the one before.
        Socket,
    };

    // Main thread, with the window shown.
    static std::unique_ptr<WindowPresenter> open(QWidget *window, Way way = Way::SharedMemory);

    ~WindowPresenter();
    WindowPresenter(const WindowPresenter &) = delete;
    WindowPresenter &operator=(const WindowPresenter &) = delete;

    Way way() const { return m_segment != 0 ? Way::SharedMemory : Way::Socket; }

    // One thread at a time: draws picture (RGB32) with its top-left corner at at, in the window's
    // pixels, and returns once the X server has drawn it; false when the connection has failed.
    bool present(const QImage &picture, QPoint at);

private:
    WindowPresenter() = default;
    static std::unique_ptr<WindowPresenter> connect(QWidget *window, Way way);
    // Memory of bytes shared with the server, in place of any shared before; false where the
    // server would not take it.
    bool share(size_t bytes);
    void unshare();
    void putThroughSocket(const QImage &rgb, QPoint at);

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_window = 0;
    uint32_t m_gc = 0;
    uint8_t m_depth = 0;
    size_t m_mostRequestBytes = 0;
    std::vector<uchar> m_strip; // lines packed as the server takes them
    uint32_t m_segment = 0;     // the shared memory as the server knows it; 0: none
    uchar *m_shared = nullptr;
    size_t m_sharedBytes = 0;
};

} // namespace media
