#include "console/Window1.h"
#include "core/Globals.h"
#include "schedule/AutomationBits.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/ScheduleFile.h"

#include <algorithm>

namespace {
constexpr int kMarkColumn = 0;
constexpr int kItemIdColumn = 9;
const QString kOnAirMark = QStringLiteral("➤");

// A new item id for a playlist row.
QString newItemId()
{
    return {};
}

// MM:SS.t of whole seconds; minutes are not wrapped at 60.
QString displayTime(int seconds)
{
    return QStringLiteral("%1:%2.0")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

void Window1::clearchecks(int firstRow)
{
    for (int r = std::max(0, firstRow); r < CSchedList->ListCount(); ++r) {
        CSchedList->setCell(r, kMarkColumn, QString());
    }
    CSchedList->viewport()->repaint();
}

void Window1::doinsertrow()
{
    const int selected = CSchedList->ListIndex();
    const int row = (selected >= 0 ? selected : CSchedList->ListCount() - 1) + 1;
    CSchedList->InsertRow(row);
    CSchedList->setListIndex(row);
    dosetfile(row, {});
}

// currow is left alone: the next advance of playout finds the current row again by its item id.
void Window1::doremoverow()
{
    const int row = CSchedList->ListIndex();
    if (row >= 0) {
        const bool onAir =
            !curid.isEmpty() && sameText(CSchedList->Cell(row, kItemIdColumn), curid);
        if (onAir && !sameText(Globals::get().videostate, QStringLiteral("STOPPED"))) {
            Globals::get().dodiserror(QStringLiteral(
                "Sorry, you cannot remove the currently airing item from the playlist."));
        } else {
            CSchedList->RemoveRow(row);
            const int count = CSchedList->ListCount();
            if (row < count) {
                CSchedList->setListIndex(row);
                additup(row);
            } else if (count == 0) {
                additup(0);
            } else {
                CSchedList->setListIndex(count - 1);
                additup(count - 1);
            }
        }
    }
    Showclipcount();
}

void Window1::doreload()
{
    if (cschedfolderitem.isEmpty()) {
        return;
    }
    const QString id = curid;
    OpenSched(cschedfolderitem, true);
    if (id.trimmed().isEmpty()) {
        return;
    }
    for (int r = 0; r < CSchedList->ListCount(); ++r) {
        if (sameText(CSchedList->Cell(r, kItemIdColumn), id)) {
            currow = r;
            CSchedList->setListIndex(r);
            CSchedList->setCell(r, kMarkColumn, kOnAirMark);
            return;
        }
    }
    // The item on air is gone: the next advance must still find the end of a shorter list.
    currow = std::min(currow, CSchedList->ListCount() - 1);
}

void Window1::dosetlive(int row, const QString &type, int seconds, int source)
{
    if (row < 0) {
        return;
    }
    const bool held = sameText(type, QStringLiteral("Live Hold"));
    const QString autostring = AutomationBits::withSource(source);
    CSchedList->setCell(row, 1, QStringLiteral("Live"));
    CSchedList->setCell(
        row, 2, held ? QStringLiteral("Live Event Hold") : QStringLiteral("Live Event Timed"));
    CSchedList->setCell(row, 3, QString::number(seconds));
    CSchedList->setCell(row, 5, displayTime(std::max(0, seconds)));
    CSchedList->setCell(row, 7, QStringLiteral("3"));
    CSchedList->setCell(row, 10, QStringLiteral("0"));
    CSchedList->setCell(row, 11, QStringLiteral("0"));
    CSchedList->setCell(row, ScheduleFile::kAutomationColumn, autostring);
    CSchedList->setCell(row, kItemIdColumn, newItemId());
    setautomationcells(row, autostring);
    additup(row);
}
