#include "console/CGridSort.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "library/LiveDuration.h"
#include "library/clipselect.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/RowCells.h"
#include "sync/Automation.h"

#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

// Inserting clips and live events into the playlist. Each item goes in a new row below the
// playlist's selected row (after the last row when none is selected) or at the end; the new row is
// selected, so the next item follows it. A row goes in only when its item is complete: a clip that
// cannot be an item is reported and adds no row.
namespace {
int baseRow(bool atEnd)
{
    const CustomCellListbox &grid = *Window1::get().CSchedList;
    if (!atEnd && grid.ListIndex() >= 0) {
        return grid.ListIndex();
    }
    return grid.ListCount() - 1;
}
} // namespace

void clipselect::insertclips(bool selectedOnly, bool atEnd)
{
    Window1 &w = Window1::get();
    for (int i = 1; i <= filelist->Rows(); ++i) {
        if (selectedOnly && !filelist->selectionModel()->isRowSelected(i - 1)) {
            continue;
        }
        if (currentdirectory.isEmpty()) {
            Globals::get().dodiserror(QStringLiteral("Error Inserting row"));
            return;
        }
        w.insertclip(baseRow(atEnd) + 1, QDir(currentdirectory).filePath(filelist->CellText(1, i)));
    }
    w.Showclipcount();
}

void clipselect::BevelButton1_Action()
{
    insertclips(true, false);
}

void clipselect::PushButton1_Action()
{
    insertclips(false, false);
}

void clipselect::BevelButton3_Action()
{
    insertclips(true, true);
}

void clipselect::PushButton2_Action()
{
    insertclips(false, true);
}

// Inserts the clip chosen last, whatever the format check said of it; with none chosen yet the
// row builder asks for a clip.
void clipselect::filelist_CellDblClick(int, int, int, int)
{
    Window1::get().insertclip(baseRow(false) + 1, currentfile);
}

void clipselect::insertlive(bool atEnd)
{
    QString type;
    int seconds = 0;
    if (LiveInsertType_bt[0]->isChecked()) {
        type = QStringLiteral("Live");
        seconds = LiveDuration::seconds(LiveDur_ed->text());
    }
    if (LiveInsertType_bt[1]->isChecked()) {
        type = QStringLiteral("Live Hold");
    }
    const int source = std::max(0, LiveSrc_pop->currentIndex());
    Window1::get().insertitem(baseRow(atEnd) + 1, liveitem(type, seconds, source));
}

void clipselect::InsertLive_BT_Action()
{
    insertlive(false);
}

void clipselect::InsertLiveEnd_BT_Action()
{
    insertlive(true);
}

void clipselect::LiveInsertType_bt_Action(int index)
{
    if (index == 0 || index == 1) {
        LiveDur_ed->setVisible(index == 0);
        StaticText1->setVisible(index == 0);
    }
}

void clipselect::LiveSrc_pop_Open()
{
    LiveSrc_pop->clear();
    const QStringList &labels = Automation::get().switchlabels;
    for (int i = 0; i < labels.size(); ++i) {
        LiveSrc_pop->addItem(QString::number(i) + QLatin1Char('-') + labels[i]);
    }
    LiveSrc_pop->setCurrentIndex(0);
}
