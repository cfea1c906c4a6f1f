#include "schedule/RowCells.h"

#include "core/Globals.h"
#include "schedule/AutomationBits.h"
#include "schedule/ButtonsOptCell.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/PopupCell.h"
#include "schedule/RowTimes.h"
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

void fillnewitem(CustomCellListbox &grid,
                 int row,
                 double seconds,
                 const QString &status,
                 const QString &autostring)
{
    using namespace PlaylistColumn;
    grid.setCell(row, Duration, RowTimes::decimalText(seconds));
    grid.setCell(row, DurationText, RowTimes::secondstodistime(seconds));
    grid.setCell(row, Status, status);
    grid.setCell(row, InPoint, QStringLiteral("0"));
    grid.setCell(row, OutPoint, QStringLiteral("0"));
    grid.setCell(row, AutoString, autostring);
    grid.setCell(row, ItemId, Globals::get().getitemid(QStringLiteral("I")));
    makeautomationcells(grid, row, autostring);
}
