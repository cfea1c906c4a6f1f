#include "console/Window1.h"
#include "core/Globals.h"
#include "core/SameText.h"
#include "schedule/AutomationBits.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowCells.h"
#include "schedule/RowTimes.h"

#include <algorithm>

using namespace PlaylistColumn;

namespace {
// Item ids compare without regard to letter case, as every text of the system does.
bool sameId(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

void Window1::clearchecks(int firstRow)
{
    for (int r = std::max(0, firstRow); r < CSchedList->ListCount(); ++r) {
        CSchedList->setCell(r, Mark, QString());
    }
    CSchedList->viewport()->repaint();
}

void Window1::doinsertrow()
{
    const int selected = CSchedList->ListIndex();
    insertclip((selected >= 0 ? selected : CSchedList->ListCount() - 1) + 1, {});
    Showclipcount();
}

// currow is left alone: the next advance of playout finds the current row again by its item id.
void Window1::doremoverow()
{
    const int row = CSchedList->ListIndex();
    if (row >= 0) {
        const bool onAir = !curid.isEmpty() && sameId(CSchedList->Cell(row, ItemId), curid);
        if (onAir && !sameText(Globals::get().videostate, "STOPPED")) {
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
    openSchedule(cschedfolderitem, [this, id = curid](bool) {
        if (id.trimmed().isEmpty()) {
            return;
        }
        for (int r = 0; r < CSchedList->ListCount(); ++r) {
            if (sameId(CSchedList->Cell(r, ItemId), id)) {
                currow = r;
                CSchedList->setListIndex(r);
                CSchedList->setCell(r, Mark, QString(kOnAirMark));
                return;
            }
        }
        // The item on air is gone: the next advance must still find the end of a shorter list.
        currow = std::min(currow, CSchedList->ListCount() - 1);
    });
}

void Window1::dosetlive(int row, const QString &type, int seconds, int source)
{
    if (row < 0) {
        return;
    }
    fillnewitem(*CSchedList, row, liveitem(type, seconds, source));
    additup(row);
    Showclipcount();
}
