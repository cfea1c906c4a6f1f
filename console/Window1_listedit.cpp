// The list-edit buttons under the playlist that open other windows or reach the relay bus.
#include "console/Window1.h"
#include "core/Globals.h"
#include "platform/DialogService.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/SCHED_WIN.h"

void Window1::cschedadd_Action()
{
    showClipBrowser();
}

void Window1::BevelButton1_Action()
{
    Globals::get().relayNotice(QStringLiteral("RELOAD"));
    doreload();
}

void Window1::OpenSched_bt_Action()
{
    SCHED_WIN::get().show();
}

bool Window1::cschededitio_MouseDown(int, int)
{
    const int row = CSchedList->ListIndex();
    if (row > -1) {
        editItem(row);
    } else {
        MsgBox(QStringLiteral("Please select a clip before trying to edit In/Out Points"));
    }
    return false;
}

// The clip browser (clipselect), attached to this window: shown (ShowWithin, facing -1), its
// preview emptied, its source folders listed anew (scanbase) and the folder chosen when it was
// last closed (Globals::lastbrowserpop) selected, or the first when that one is gone.
void Window1::showClipBrowser() {}

// clipselect.selectfromrunning(folder, name), then ShowWithin this window when it is hidden.
void Window1::pointClipBrowser(const QString &folder, const QString &name)
{
    Q_UNUSED(folder);
    Q_UNUSED(name);
}

// The item editor (EdIOWin): shown, then loadforedit(row).
void Window1::editItem(int row)
{
    Q_UNUSED(row);
}
