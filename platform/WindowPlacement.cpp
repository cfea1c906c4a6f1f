#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {
// A title bar and borders as most window managers draw them, for a window not yet framed when no
// framed window tells better.
constexpr QMargins kUsualFrame(4, 28, 4, 4);

QMargins frameOf(const QWidget *window)
{
    // Made but not shown, a window has the frame its platform knows before a window manager has
    // framed it (offscreen a thin one, none on X11).
    const QWindow *handle = window->windowHandle();
    if (handle && !handle->frameMargins().isNull()) {
        return handle->frameMargins();
    }
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        const QWindow *framed = other->windowHandle();
        if (other != window && other->isVisible() && framed && !framed->frameMargins().isNull()) {
            return framed->frameMargins();
        }
    }
    return kUsualFrame;
}

// A window shown but not framed yet: the window system takes its position for the contents' corner,
// not the frame's, until the window manager has put the frame around it.
bool awaitsItsFrame(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return window->isVisible() && handle && handle->frameMargins().isNull()
           && QGuiApplication::platformName() != QLatin1String("offscreen");
}

QScreen *screenOf(const QRect &frame)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(frame);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

int fitAxis(int start, int length, int areaStart, int areaLength)
{
    if (length >= areaLength) {
        return areaStart;
    }
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}
} // namespace

QMargins frameMargins(const QWidget *window)
{
    return frameOf(window);
}

void bringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

void showInFront(QWidget *window)
{
    // The window manager is told, as the window maps, not to focus it.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    window->raise();
}

QRect fitInto(const QRect &frame, const QRect &area)
{
    return QRect(QPoint(fitAxis(frame.x(), frame.width(), area.x(), area.width()),
                        fitAxis(frame.y(), frame.height(), area.y(), area.height())),
                 frame.size());
}

void placeFrameAt(QWidget *window, const QPoint &corner)
{
    window->move(corner);
    // A window made already (a message box or a transient window may have made it) takes a move
    // for its contents' corner; the window manager is told that the frame's corner is meant.
    if (QWindow *handle = window->windowHandle(); handle && !window->isVisible()) {
        handle->setFramePosition(corner);
    }
}

void keepOnScreen(QWidget *window)
{
    // Made first, a window not shown yet has its frame where the platform knows it before the
    // window is shown (the offscreen platform's thin frame); a window manager tells it later.
    window->winId();
    const QMargins margins = frameOf(window);
    // pos() is the frame's corner, size() the contents'; before the frame is there, pos() is where
    // the contents go.
    const QPoint toContents(margins.left(), margins.top());
    const bool unframed = awaitsItsFrame(window);
    const QPoint corner = unframed ? window->pos() - toContents : window->pos();
    const QRect frame(corner, window->size().grownBy(margins));
    const QScreen *screen = screenOf(frame);
    if (!screen) {
        return;
    }
    const QRect fitted = fitInto(frame, screen->availableGeometry());
    if (!window->isVisible()) {
        // Also where it stays: made above, it would take its place for its contents' corner.
        placeFrameAt(window, fitted.topLeft());
    } else if (fitted.topLeft() != frame.topLeft()) {
        window->move(unframed ? fitted.topLeft() + toContents : fitted.topLeft());
    }
}
