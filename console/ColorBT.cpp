#include "console/ColorBT.h"

#include "console/NearestFont.h"

#include <QPainter>

ColorBT::ColorBT(QWidget *parent)
    : Canvas(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ColorBT::setstate(int newState)
{
    state = newState;
    if (state == 1) {
        fillcolor = Oncolor;
        filltext = ontext;
    } else if (state == 0) {
        fillcolor = offcolor;
        filltext = offtext;
    } else {
        fillcolor = inicolor;
        filltext = initext;
    }
    repaint();
}

void ColorBT::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.fillRect(rect(), fillcolor);
    const QFont font = nearestFont(QStringLiteral("Arial"), fontsize);
    g.setFont(font);
    g.setPen(Qt::black);
    const int textWidth = QFontMetrics(font).horizontalAdvance(filltext);
    // The baseline sits half the text size above the middle; a text wider than the button is
    // centred all the same and cut at both edges.
    const int x = static_cast<int>(width() / 2.0 - textWidth / 2.0);
    const int y = static_cast<int>(height() / 2.0 - fontsize / 2.0);
    g.drawText(x, y, filltext);
}
