#include "schedule/RowCells.h"

namespace {
using Maker = std::function<void(CustomCellListbox &, int, const QString &)>;

Maker &maker()
{
    static Maker m;
    return m;
}
} // namespace

void makeautomationcells(CustomCellListbox &grid, int row, const QString &autostring)
{
    if (maker()) {
        maker()(grid, row, paddedautostring(autostring));
    }
}

void setAutomationCellsMaker(Maker m)
{
    maker() = std::move(m);
}

QString paddedautostring(const QString &autostring)
{
    return (autostring + QString(37, QLatin1Char('0'))).left(38);
}
