/*
 * Paints the header's two controls and routes the canvas's input. The rectangle is filled with its
 * colour inside a one-pixel black border. The canvas draws its backdrop at the top-left corner and
 * a style focus frame while focused. It hands mouse presses and an unmodified, non-repeated Space
 * to MouseDown, and what that declines goes on to QWidget.
 */
#include "platform/Controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

Rectangle::Rectangle(QWidget *parent)
    : QFrame(parent)
{}

void Rectangle::setFillColor(const QColor &color)
{
    m_fill = color;
    update();
}

void Rectangle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill);
    painter.setPen(Qt::black);
    // A one-pixel pen strokes a rect one pixel past its size, so the outline is pulled in: a
    // 100×20 frame gets its border at x 0..99, y 0..19.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

Canvas::Canvas(QWidget *parent)
    : QWidget(parent)
{}

void Canvas::setBackdrop(const QPixmap &picture)
{
    m_backdrop = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_backdrop.isNull()) {
        painter.drawPixmap(0, 0, m_backdrop);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    if (MouseDown && MouseDown(event->position().toPoint().x(), event->position().toPoint().y())) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Canvas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && MouseDown
        && !event->isAutoRepeat()) {
        // A press at the centre, (50, 20) on a 100×40 canvas; the key is taken whatever the
        // callback answers.
        MouseDown(width() / 2, height() / 2);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
