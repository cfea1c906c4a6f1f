#include "schedule/RowCells.h"

#include "schedule/AutomationBits.h"
#include "schedule/ButtonsOptCell.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PopupCell.h"
#include "schedule/blockcolorcell.h"

void makeautomationcells(CustomCellListbox &grid, int row, const QString &autostring)
{
    const AutomationBits bits = AutomationBits::fromString(autostring);
    grid.setCustomCell(row, 15, std::make_shared<PopupCell>(bits.source));
    grid.setCustomCell(
        row, 16, std::make_shared<blockcolorcell>(bits.keyer, AutomationBits::kKeyerPosition));
    grid.setCustomCell(
        row, 17, std::make_shared<ButtonsOptCell>(bits.logos, AutomationBits::kLogoPosition));
    grid.setCustomCell(
        row, 18, std::make_shared<blockcolorcell>(bits.gpis, AutomationBits::kGpiPosition));
}

QString paddedautostring(const QString &autostring)
{
    return (autostring + QString(37, QLatin1Char('0'))).left(38);
}
