#include "console/CGridSort.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "library/clipselect.h"
#include "platform/WindowPlacement.h"
#include "platform/media/MoviePlayer.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"

void Window1::cschedadd_Action()
{
    clipselect &browser = clipselect::get();
    browser.preview.setMovie(nullptr);
    browser.clippreview->setMovie(nullptr);
    browser.scanbase();
    // The folder last used; the first one when the folders are fewer now.
    const int remembered = Globals::get().lastbrowserpop;
    browser.sourcefolderpop->setCurrentIndex(
        remembered >= 0 && remembered < browser.sourcefolderpop->count() ? remembered : 0);
    // Shown once it lists the folder: it opens as wide as the names it lists need. Clicked or
    // pressed from the keyboard, the keys go on in its list (Escape gives them back).
    browser.ShowWithin(this);
    browser.filelist->setFocus();
    bringForward(&browser);
}

void Window1::showrowinbrowser(int row)
{
    if (row < 0 || row >= CSchedList->ListCount()) {
        return;
    }
    clipselect &browser = clipselect::get();
    browser.selectfromrunning(CSchedList->Cell(row, PlaylistColumn::Location),
                              CSchedList->Cell(row, PlaylistColumn::Name));
    if (!browser.isVisible()) {
        browser.ShowWithin(this);
    }
}
