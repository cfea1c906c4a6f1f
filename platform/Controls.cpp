#include "platform/Controls.h"

#include <QMouseEvent>
#include <QPainter>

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
    if (m_backdrop.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_backdrop);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    if (MouseDown && MouseDown(event->position().toPoint().x(), event->position().toPoint().y())) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
