/*
 * Toggles and paints the logo digits of one row's automation string: logo n sits in the 20-pixel
 * slot starting at x 20n and is drawn as a grey numbered disc when its bit is 1.
 */
#include "schedule/ButtonsOptCell.h"

#include "console/NearestFont.h"
#include "schedule/CustomCellListbox.h"

#include <QPainter>

namespace {
constexpr int kLogoWidth = 20;
} // namespace

ButtonsOptCell::ButtonsOptCell(const QString &bits, int first)
    : StateCell(bits, first)
{}

bool ButtonsOptCell::MouseDown(int x, int)
{
    // Floor division: a point left of the cell is no logo either.
    const int n = x >= 0 ? x / kLogoWidth : -1;
    // Example: x 45 gives logo 2; x 0 to 19 gives 0, a slot that holds no logo.
    if (n < 1 || n > max) {
        return false;
    }
    toggle(n);
    // owner() is null until a grid stores the cell, or once that grid is gone; the logo key is
    // then not recomputed.
    if (CustomCellListbox *grid = owner()) {
        grid->checkneedlogokey();
    }
    return true;
}

void ButtonsOptCell::CellPaint(QPainter &g, QSize size, int, int, bool)
{
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    const QFont font = nearestFont(QStringLiteral("arial"), 9);
    g.setFont(font);
    const int ascent = QFontMetrics(font).ascent();
    for (int n = 1; n <= max; ++n) {
        if (mybits[n - 1] != 1) {
            continue;
        }
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x888888u));
        g.drawEllipse(kLogoWidth * n, size.height() / 2 - 8, 16, 16);
        g.setPen(Qt::white);
        g.drawText(kLogoWidth * n + 5, (size.height() + ascent) / 2 - 1, QString::number(n));
    }
    g.restore();
}
