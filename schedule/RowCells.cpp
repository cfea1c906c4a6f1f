#include "schedule/RowCells.h"

#include "core/Globals.h"
#include "core/PlayoutMedia.h"
#include "core/SameText.h"
#include "schedule/AutomationBits.h"
#include "schedule/ButtonsOptCell.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/PopupCell.h"
#include "schedule/RowTimes.h"
#include "schedule/ScheduleFile.h"
#include "schedule/blockcolorcell.h"

#include <QFileInfo>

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

std::optional<NewItem> clipitem(const QString &file, QString *error)
{
    const QFileInfo info(file);
    const QString path = info.absoluteFilePath();
    auto fail = [error](const QString &why) -> std::optional<NewItem> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    if (!ScheduleFile::fitsACell(path)) {
        return fail(QStringLiteral("its path holds a TAB, CR or LF, which a schedule file cannot "
                                   "carry; rename it"));
    }
    if (!info.isFile()) {
        return fail(QStringLiteral("not found"));
    }
    QString why;
    const std::shared_ptr<Movie> movie = PlayoutMedia::openClip(path, &why);
    if (!movie) {
        return fail(why);
    }
    return NewItem{path,
                   info.fileName(),
                   PlayoutMedia::durationSeconds(*movie),
                   QStringLiteral("1"),
                   QString(38, QLatin1Char('0')),
                   Globals::get().getitemid(QStringLiteral("I"))};
}

NewItem liveitem(const QString &type, int seconds, int source)
{
    const bool held = sameText(type, "Live Hold");
    return NewItem{QStringLiteral("Live"),
                   held ? QStringLiteral("Live Event Hold") : QStringLiteral("Live Event Timed"),
                   double(seconds),
                   QStringLiteral("3"),
                   AutomationBits::withSource(source),
                   Globals::get().getitemid(QStringLiteral("I"))};
}

void fillnewitem(CustomCellListbox &grid, int row, const NewItem &item)
{
    using namespace PlaylistColumn;
    grid.setCell(row, Location, item.location);
    grid.setCell(row, Name, item.name);
    grid.setCell(row, Duration, RowTimes::decimalText(item.seconds));
    grid.setCell(row, DurationText, RowTimes::secondstodistime(item.seconds));
    grid.setCell(row, Status, item.status);
    grid.setCell(row, InPoint, QStringLiteral("0"));
    grid.setCell(row, OutPoint, QStringLiteral("0"));
    grid.setCell(row, AutoString, item.autostring);
    grid.setCell(row, ItemId, item.itemid);
    makeautomationcells(grid, row, item.autostring);
}
