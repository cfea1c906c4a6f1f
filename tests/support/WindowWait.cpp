#include "tests/support/WindowWait.h"

#include "platform/WindowPlacement.h"

#include <QResizeEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {
constexpr int kTimeoutMs = 5000;
// Frames that have not moved for this long have been placed: a window manager answers a map
// within a few milliseconds.
constexpr int kStillMs = 100;

// Framed, or of a kind no window manager frames. Every platform here draws frames (offscreen a
// thin one): none yet means not framed yet.
bool framed(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::SplashScreen
        || type == Qt::Popup || type == Qt::ToolTip) {
        return true;
    }
    return !window->windowHandle()->frameMargins().isNull();
}

// Notes whether the window system has resized a window to the size asked for: the resize it
// reports comes to the window's QWindow.
class ResizeSeen : public QObject
{
public:
    explicit ResizeSeen(QSize asked)
        : m_asked(asked)
    {}

    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            m_seen = static_cast<QResizeEvent *>(event)->size() == m_asked;
        }
        return false;
    }

private:
    QSize m_asked;
    bool m_seen = false;
};

QList<QRect> framesOf(const QList<QWidget *> &windows)
{
    QList<QRect> frames;
    for (const QWidget *window : windows) {
        frames << window->frameGeometry();
    }
    return frames;
}
} // namespace

bool waitUntilPlaced(const QList<QWidget *> &windows)
{
    for (QWidget *window : windows) {
        // Framed, and the program's own moves after the framing answered.
        if (!QTest::qWaitForWindowExposed(window, kTimeoutMs)
            || !QTest::qWaitFor([window] { return framed(window) && !placementPending(window); },
                                kTimeoutMs)) {
            return false;
        }
    }
    QList<QRect> last = framesOf(windows);
    for (int waitedMs = 0; waitedMs < kTimeoutMs; waitedMs += kStillMs) {
        QTest::qWait(kStillMs); // a fixed wait: the frames have to stand still that long
        const QList<QRect> now = framesOf(windows);
        if (now == last) {
            return true;
        }
        last = now;
    }
    return false;
}

bool waitUntilPlaced(QWidget *window)
{
    return waitUntilPlaced(QList<QWidget *>{window});
}

bool resizeAndWait(QWidget *window, QSize asked)
{
    // A window is never made smaller than its minimum size, nor larger than its maximum.
    const QSize size = asked.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    if (window->size() == size) {
        return true;
    }
    if (!window->windowHandle()) { // never shown: nothing to wait for
        window->resize(size);
        return true;
    }
    ResizeSeen resized(size);
    window->windowHandle()->installEventFilter(&resized);
    window->resize(size);
    const bool done =
        QTest::qWaitFor([&] { return resized.seen() && window->size() == size; }, kTimeoutMs);
    window->windowHandle()->removeEventFilter(&resized);
    return done;
}
