#include "console/Colorbar.h"

#include <QPainter>

Colorbar::Colorbar(QWidget *parent)
    : QWidget(parent)
{}

void Colorbar::Refresh(bool)
{
    update();
}

void Colorbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), clearcolor);
    if (max <= min) {
        return;
    }
    const int clamped = std::clamp(value, min, max);
    const int width = static_cast<int>(qint64(this->width()) * (clamped - min) / (max - min));
    const QColor color = clamped >= criticalvalue ? criticalcolor
                         : clamped >= warningvalue ? warningcolor
                                                   : basecolor;
    painter.fillRect(0, 0, width, height(), color);
}
