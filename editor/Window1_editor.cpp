/*
 * Opens the item editor on the playlist's selected row; with none selected it warns and opens
 * nothing, else brings the shared editor forward before loading.
 */
#include "console/Window1.h"
#include "editor/EdIOWin.h"
#include "platform/DialogService.h"
#include "platform/WindowPlacement.h"
#include "schedule/CustomCellListbox.h"

bool Window1::cschededitio_MouseDown(int, int)
{
    const int row = CSchedList->ListIndex();
    if (row < 0) {
        MsgBox(QStringLiteral("Please select a clip before trying to edit In/Out Points"));
        return false;
    }
    EdIOWin &editor = EdIOWin::get();
    bringForward(&editor);
    editor.loadforedit(row);
    return false;
}
