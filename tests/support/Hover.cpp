#include "tests/support/Hover.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {
constexpr int kTimeoutMs = 5000;

// Notes where the watched widget has had pointer moves.
class MoveWatch : public QObject
{
public:
    explicit MoveWatch(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }

    ~MoveWatch() override { m_widget->removeEventFilter(this); }

    bool sawMoveTo(const QPoint &pos) const { return m_moves.contains(pos); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::MouseMove) {
            m_moves.append(static_cast<QMouseEvent *>(event)->position().toPoint());
        }
        return false;
    }

private:
    QWidget *m_widget;
    QList<QPoint> m_moves;
};

bool holdsPointer(const QWidget *window)
{
    if (window->underMouse()) {
        return true;
    }
    for (const QWidget *child : window->findChildren<QWidget *>()) {
        if (child->underMouse()) {
            return true;
        }
    }
    return false;
}
} // namespace

bool hoverTo(QWidget *widget, const QPoint &pos)
{
    const MoveWatch watch(widget);
    QTest::mouseMove(widget, pos);
    return QTest::qWaitFor([&watch, pos] { return watch.sawMoveTo(pos); }, kTimeoutMs);
}

void restPointerAt(QWidget *widget, const QPoint &pos)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // The offscreen platform's pointer reports no moves of its own.
        QWidget *window = widget->window();
        QTest::mouseMove(window->windowHandle(), widget->mapTo(window, pos));
        return;
    }
    QTest::mouseMove(widget, pos);
}

bool movePointerAway(QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect screen = window->screen()->geometry();
    // The screen's corner farthest from the window's centre lies outside the window unless the
    // window covers the whole screen.
    const QPoint centre = frame.center();
    const QPoint corner(centre.x() < screen.center().x() ? screen.right() : screen.left(),
                        centre.y() < screen.center().y() ? screen.bottom() : screen.top());
    if (frame.contains(corner)) {
        return false;
    }
    QCursor::setPos(window->screen(), corner);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // The offscreen platform moves its pointer at once, and leaves a window it entered by a
        // show (not by a move) marked as under the pointer.
        QCoreApplication::processEvents();
        return true;
    }
    return QTest::qWaitFor([window] { return !holdsPointer(window); }, kTimeoutMs);
}
