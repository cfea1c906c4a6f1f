#include "platform/media/WindowPresenter.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

using media::WindowPresenter;
using Way = WindowPresenter::Way;

// A picture whose every pixel says where it lies and which picture it is, so that a line, a strip
// or a picture out of place shows.
QImage numbered(QSize size, int which)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            line[x] =
                0xff000000u | ((uint(x) * 7 + uint(y) * 131 + uint(which) * 65537) & 0xffffff);
        }
    }
    return picture;
}

// What the X server shows of window's area, asked over a connection of the test's own.
QImage readBack(const QWidget &window, QRect area)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    QImage shown;
    if (!xcb_connection_has_error(c)) {
        xcb_get_image_reply_t *reply = xcb_get_image_reply(c,
                                                           xcb_get_image(c,
                                                                         XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                                         uint32_t(window.winId()),
                                                                         int16_t(area.x()),
                                                                         int16_t(area.y()),
                                                                         uint16_t(area.width()),
                                                                         uint16_t(area.height()),
                                                                         ~0u),
                                                           nullptr);
        if (reply && xcb_get_image_data_length(reply) == area.width() * area.height() * 4) {
            shown =
                QImage(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32)
                    .copy();
        }
        free(reply);
    }
    xcb_disconnect(c);
    return shown;
}

// Whether the X server offers to share memory (MIT-SHM); a display over the network would not.
bool serverSharesMemory()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const char name[] = "MIT-SHM";
    xcb_query_extension_reply_t *reply = xcb_query_extension_reply(
        c, xcb_query_extension(c, uint16_t(sizeof name - 1), name), nullptr);
    const bool present = reply && reply->present;
    free(reply);
    xcb_disconnect(c);
    return present;
}

// Pixels of shown that differ from the same place of picture (alpha aside).
int differing(const QImage &shown, const QImage &picture, QPoint pictureAt)
{
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            count += (shown.pixel(x, y) & 0xffffff)
                     != (picture.pixel(x + pictureAt.x(), y + pictureAt.y()) & 0xffffff);
        }
    }
    return count;
}

// A window that counts its paints: once Qt has painted it, nothing of Qt's draws over the
// pictures while the test holds the main thread.
class PaintedWindow : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

class WindowPresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "needs an X screen (the window-manager group gives one)";
        }
        m_window.setGeometry(60, 60, 400, 300);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.paints > 0; }));
    }

    PaintedWindow m_window;
};

// Each way draws each picture whole, where it is put, and the next picture in its place: the
// memory shared with the server holds the new picture, not the last one. A picture larger than
// the screen (a window stretched past it) is drawn too, on room of its own, clipped to the window.
// On a server that shares no memory (the group runs again on one), pictures go by the socket.
TEST_F(WindowPresenterTest, EachWayDrawsEachPictureWholeWhereItIsPut)
{
    struct Case
    {
        Way way;
        QSize size;
        QPoint at;
    };

    const Case cases[] = {
        {Way::SharedMemory, {400, 300}, {0, 0}},
        {Way::SharedMemory, {301, 177}, {13, 7}},
        {Way::Socket, {400, 300}, {0, 0}},
        {Way::Socket, {301, 177}, {13, 7}},
        {Way::SharedMemory, {2000, 1100}, {-100, -50}},
        {Way::Socket, {2000, 1100}, {-100, -50}},
    };
    const bool shares = serverSharesMemory();
    int which = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.way == Way::SharedMemory ? "shared memory" : "socket")
                                        << ", " << c.size.width() << " x " << c.size.height()
                                        << " at " << c.at.x() << "," << c.at.y());
        std::unique_ptr<WindowPresenter> presenter = WindowPresenter::open(&m_window, c.way);
        ASSERT_NE(presenter, nullptr);
        const Way taken = shares ? c.way : Way::Socket;
        EXPECT_EQ(presenter->way(), taken);
        const QRect drawn = QRect(c.at, c.size).intersected(m_window.rect());
        for (int i = 0; i < 2; ++i) {
            const QImage picture = numbered(c.size, ++which);
            ASSERT_TRUE(presenter->present(picture, c.at));
            const QImage shown = readBack(m_window, drawn);
            ASSERT_EQ(shown.size(), drawn.size());
            EXPECT_EQ(differing(shown, picture, drawn.topLeft() - c.at), 0) << "picture " << i + 1;
        }
        EXPECT_EQ(presenter->way(), taken) << "after the pictures";
    }
}

} // namespace
