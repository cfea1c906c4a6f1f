#include "console/Colorbar.h"

#include <QPainter>

#include <cmath>

Colorbar::Colorbar(QWidget *parent)
    : Canvas(parent)
{
    // It erases its own background: a new value repaints the bar alone, not the panel under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Drawn with the window's other changes of this turn of the event loop (the running clocks), in
// one pass of painting, not in one of its own at once.
void Colorbar::Refresh(bool)
{
    update();
}

void Colorbar::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    const int span = max - min;
    // A bar without a span shows no fill, only its outline.
    const double fraction = span != 0 ? double(value) / span : 0.0;
    const double percent = fraction * 100.0;
    QColor color = basecolor;
    if (warningvalue <= percent) {
        color = warningcolor;
    }
    if (criticalvalue <= percent) {
        color = criticalcolor;
    }
    const double wanted = std::round(fraction * width());
    const int fillWidth = static_cast<int>(std::clamp(wanted, -1e6, 1e6));
    if (fillWidth > 0) {
        g.fillRect(0, 0, fillWidth, height(), color);
    }
    // Right of the fill, the plain panel the bar sits on, in its colour.
    if (fillWidth < width()) {
        const int from = std::max(fillWidth, 0);
        g.fillRect(from, 0, width() - from, height(), palette().color(backgroundRole()));
    }
    g.setPen(QColor(150, 150, 150));
    g.drawRect(0, 0, width() - 1, height() - 1);
    lastvalue = fillWidth;
}
