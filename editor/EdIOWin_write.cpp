#include "console/Window1.h"
#include "core/Globals.h"
#include "editor/EdIOWin.h"
#include "library/LiveDuration.h"
#include "platform/DialogService.h"
#include "platform/media/EditableMovie.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowCells.h"
#include "schedule/RowTimes.h"
#include "schedule/TextValue.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>

// Writing the item back (OK, Cancel) and the automation string's working copy.

namespace {
constexpr int kAutoLength = 38;

bool isOn(const QString &copy, int pos)
{
    return copy.mid(pos - 1, 1) == QStringLiteral("1");
}

QString zeroFilled(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char('0'));
}

// The automation string's digit for what a box shows.
QString bitOf(const CheckBox *box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

// The playlist may change while the editor is open: the item is found again by its id.
int EdIOWin::editedrow() const
{
    const CustomCellListbox &grid = *Window1::get().CSchedList;
    if (m_itemid.isEmpty()) {
        return rownumber < grid.ListCount() ? rownumber : -1;
    }
    if (rownumber < grid.ListCount()
        && grid.Cell(rownumber, PlaylistColumn::ItemId).compare(m_itemid, Qt::CaseInsensitive)
               == 0) {
        return rownumber;
    }
    for (int row = 0; row < grid.ListCount(); ++row) {
        if (grid.Cell(row, PlaylistColumn::ItemId).compare(m_itemid, Qt::CaseInsensitive) == 0) {
            return row;
        }
    }
    return -1;
}

void EdIOWin::setnewiopoints()
{
    Window1 &w = Window1::get();
    CustomCellListbox &grid = *w.CSchedList;
    const int row = rownumber;
    if (edittype.compare(QStringLiteral("Clip"), Qt::CaseInsensitive) == 0) {
        if (!m_cliploaded || !myedmovie) {
            return;
        }
        // Seconds that read back to the same frames, here and in the program movie.
        const FrameRate rate = myedmovie->frameRate();
        const auto seconds = [&rate](double frames) {
            return RowTimes::decimalText(rate.secondsFromFrames(qint64(frames)));
        };
        grid.setCell(row, PlaylistColumn::InPoint, seconds(inpoint));
        grid.setCell(row, PlaylistColumn::OutPoint, seconds(outpoint));
        grid.setCell(row, PlaylistColumn::Level, QString::number(512 - volscroll->value()));
        grid.setCell(row, PlaylistColumn::Duration, seconds(outpoint - inpoint));
        grid.setCell(
            row, PlaylistColumn::DurationText, Globals::get().framestodistime(outpoint - inpoint));
        w.additup(row - 1);
    } else if (edittype.compare(QStringLiteral("Live"), Qt::CaseInsensitive) == 0) {
        const int d = LiveDuration::seconds(livedur_ed->text());
        grid.setCell(row, PlaylistColumn::Duration, QString::number(d));
        grid.setCell(row,
                     PlaylistColumn::DurationText,
                     QStringLiteral("%1:%2.0")
                         .arg(d / 60, 2, 10, QLatin1Char('0'))
                         .arg(d % 60, 2, 10, QLatin1Char('0')));
        w.additup(row - 1);
    }
}

void EdIOWin::EdIOOK_bt_Action()
{
    // A clip's span must hold at least one frame: the other way round its length would be
    // negative and the running times would go backwards.
    if (m_cliploaded && edittype.compare(QStringLiteral("Clip"), Qt::CaseInsensitive) == 0
        && inpoint >= outpoint) {
        MsgBox(QStringLiteral("The In point must be before the Out point. Set them again, or "
                              "Cancel."));
        return;
    }
    const int row = editedrow();
    if (row < 0) {
        MsgBox(QStringLiteral("The item being edited is no longer in the playlist; nothing was "
                              "written."));
    } else {
        rownumber = row;
        setnewiopoints();
        setautostring();
    }
    dismiss();
}

void EdIOWin::EdIOCancel_bt_Action()
{
    dismiss();
}

// ---- Automation string ----

void EdIOWin::setautostring(int pos, const QString &value)
{
    autostring = autostring.left(pos - 1) + value + autostring.mid(pos - 1 + value.size());
    autostringdis->setText(autostring);
}

void EdIOWin::getautomation(int row)
{
    const QString stored = Window1::get().CSchedList->Cell(row, PlaylistColumn::AutoString);
    autostring = zeroFilled(stored.right(kAutoLength), kAutoLength);
    autostringdis->setText(autostring);
    QString delay = autostring.mid(5, 3);
    if (textValue(delay) == 0) {
        delay = QStringLiteral("025");
    }
    autodelayed->setText(delay);
    setautostring(1, zeroFilled(delay, 8));
    // Sources 11 and 12 have no entry here: none is chosen and the string keeps its digits.
    const int source = int(textValue(autostring.mid(8, 2)));
    sourceed->setCurrentIndex(source < sourceed->count() ? source : -1);
    DSKKeyOnOFF->setChecked(isOn(autostring, 13));
    LogoKeyOnOff->setChecked(isOn(autostring, 14));
    for (int i = 0; i < LogoCheck.size(); ++i) {
        LogoCheck[i]->setChecked(isOn(autostring, 15 + i));
    }
    for (int i = 0; i < GPICheck.size(); ++i) {
        GPICheck[i]->setChecked(isOn(autostring, 27 + i));
    }
}

void EdIOWin::setautostring()
{
    Window1 &w = Window1::get();
    CustomCellListbox &grid = *w.CSchedList;
    grid.setCell(rownumber, PlaylistColumn::AutoString, autostring);
    // The four cells are rebuilt from the string, as a row read from a schedule gets them.
    makeautomationcells(*w.CSchedList, rownumber, autostring);
    grid.InvalidateCell(rownumber, 15);
    grid.InvalidateCell(rownumber, 17);
}

void EdIOWin::autodelayed_TextChange()
{
    setautostring(1, zeroFilled(autodelayed->text(), 8));
}

void EdIOWin::autodelayed_LostFocus()
{
    autodelayed_TextChange();
}

void EdIOWin::sourceed_Change()
{
    const int source = std::max(sourceed->currentIndex(), 0);
    setautostring(9, QStringLiteral("%1").arg(source, 2, 10, QLatin1Char('0')));
}

void EdIOWin::DSKKeyOnOFF_Action()
{
    setautostring(13, bitOf(DSKKeyOnOFF));
}

// Turning the logo key off turns every logo off with it.
void EdIOWin::LogoKeyOnOff_Action()
{
    setautostring(14, bitOf(LogoKeyOnOff));
    if (LogoKeyOnOff->isChecked()) {
        return;
    }
    for (int logo = 1; logo <= 10; ++logo) {
        setautostring(14 + logo, QStringLiteral("0"));
        LogoCheck[logo - 1]->setChecked(false);
    }
}

// A logo turned on turns the logo key on; the last logo turned off leaves the key as it is.
void EdIOWin::LogoCheck_Action(int index)
{
    setautostring(15 + index, bitOf(LogoCheck[index]));
    if (LogoCheck[index]->isChecked() && !LogoKeyOnOff->isChecked()) {
        LogoKeyOnOff->setChecked(true);
        setautostring(14, QStringLiteral("1"));
    }
}

void EdIOWin::GPICheck_Action(int index)
{
    setautostring(27 + index, bitOf(GPICheck[index]));
}
