#include "schedule/blockcolorcell.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kBlockWidth = 13;

// Every cell starts from this one table (shared until a cell sets a colour of its own).
const QVector<QColor> &defaultColors()
{
    static const QVector<QColor> colors{QColor(0xFF0000u),
                                        QColor(0x00FF00u),
                                        QColor(0x0000FFu),
                                        QColor(0xFF9C00u),
                                        QColor(0xFF00FEu),
                                        QColor(0xFFFC00u),
                                        QColor(0x5D6E8Au),
                                        QColor(0xAB7261u),
                                        QColor(0xCCCCCCu),
                                        QColor(0x5AB7FFu)};
    return colors;
}
} // namespace

blockcolorcell::blockcolorcell(const QString &bits, int first)
    : StateCell(bits, first)
    , mycolors(defaultColors())
{}

void blockcolorcell::setcolor(int index, const QColor &c)
{
    if (index >= 0 && index < max && index < mycolors.size()) {
        mycolors[index] = c;
    }
}

bool blockcolorcell::MouseDown(int x, int)
{
    // A click left of block 1 toggles block 1, one right of the last block the last block.
    const int n = std::max(1, std::min((x + 10) / kBlockWidth, max));
    toggle(n);
    return true;
}

void blockcolorcell::CellPaint(QPainter &g, QSize size, int, int, bool)
{
    g.save();
    g.setPen(Qt::NoPen);
    for (int n = 1; n <= max; ++n) {
        // The table has ten entries; blocks past the ninth take the last one.
        g.setBrush(mycolors[std::min<qsizetype>(n, mycolors.size() - 1)]);
        if (mybits[n - 1] == 1) {
            g.drawRect(kBlockWidth * n - 12, 0, kBlockWidth, size.height());
        } else {
            g.drawEllipse(kBlockWidth * n - 8, size.height() / 2, 2, 2);
        }
    }
    g.restore();
}
