#include "console/Window1.h"
#include "core/ClipCheck.h"
#include "core/Globals.h"
#include "core/SameText.h"
#include "core/VidIdleC.h"
#include "platform/Clock.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"

#include <QSignalBlocker>

namespace {

QString onOff(bool on)
{
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

} // namespace

// The clock tick: keeps Globals.globalcurtime, and at each new minute starts a clip checker and,
// at minutes 0 and 30 with "Auto Sched" on, loads the half hour's schedule.
void Window1::checktime_Action()
{
    Globals &g = Globals::get();
    g.globalcurtime = Clock::current().now();
    reportskippedframes();
    // The minute as 24-hour "HH:mm": a text that changes at every minute, the same at every tick.
    const QString minute = g.globalcurtime.time().toString(QStringLiteral("HH:mm"));
    if (minute.compare(g.lasttime, Qt::CaseInsensitive) == 0) {
        return;
    }
    startClipCheck();
    const int m = g.globalcurtime.time().minute();
    if ((m == 0 || m == 30) && Automode_bt->isChecked()) {
        autoload();
    }
    g.lasttime = minute;
}

bool Window1::PLay_bt_MouseDown(int, int)
{
    if (CSchedList->ListCount() == 0) {
        Globals::get().dodiserror(
            QStringLiteral("Please load a schedule or indvidual items into the playlist"));
        return false;
    }
    dostartplay(false);
    const int selected = CSchedList->ListIndex();
    const QString name = CSchedList->Cell(selected >= 0 ? selected : 0, PlaylistColumn::Name);
    Globals::get().relayNotice(QStringLiteral("PLAYFROMSELECTION"), {name});
    return false;
}

bool Window1::Jump_bt_MouseDown(int x, int y)
{
    return PLay_bt_MouseDown(x, y);
}

bool Window1::Jpause_bt_MouseDown(int, int)
{
    if (CSchedList->ListIndex() < 0) {
        return false;
    }
    docue();
    const QString name = CSchedList->Cell(CSchedList->ListIndex(), PlaylistColumn::Name);
    Globals::get().relayNotice(QStringLiteral("CUE"), {name});
    return false;
}

bool Window1::PAUSE_BT_MouseDown(int, int)
{
    const bool pause = !sameText(Globals::get().videostate, "PAUSED");
    dopause(pause);
    Globals::get().relayNotice(QStringLiteral("PAUSE"), {onOff(pause)});
    return false;
}

bool Window1::STOP_BT_MouseDown(int, int)
{
    dostop();
    Globals::get().relayNotice(QStringLiteral("STOP"));
    Globals::get().pauseatend = false;
    Pauseend_bt->setChecked(false);
    Globals::get().relayNotice(QStringLiteral("PAUSE@END"), {onOff(false)});
    return false;
}

bool Window1::Pauseend_bt_MouseDown(int, int)
{
    // The button toggles itself when the click completes; the flag takes the state it will have.
    const bool on = !Pauseend_bt->isChecked();
    Globals::get().pauseatend = on;
    VidIdleC::wakerunning(); // the item on air may be within the pause's lead of its end
    Globals::get().relayNotice(QStringLiteral("PAUSE@END"), {onOff(on)});
    return false;
}

bool Window1::Loop_bt_MouseDown(int, int)
{
    Globals::get().relayNotice(QStringLiteral("LOOP"), {onOff(!Loop_bt->isChecked())});
    return false;
}

bool Window1::Automode_bt_MouseDown(int, int)
{
    Globals::get().relayNotice(QStringLiteral("AUTOMODE"), {onOff(!Automode_bt->isChecked())});
    return false;
}

void Window1::syncbt_Action()
{
    Globals &g = Globals::get();
    if (g.instartup) {
        return;
    }
    g.sync = !g.sync;
    // Setting the box is no new change of its value: it must not run this handler again.
    const QSignalBlocker quiet(syncbt);
    syncbt->setChecked(g.sync);
}

void Window1::Autotight_bt_Action()
{
    if (Autotight_bt->isChecked()) {
        Automode_bt->setChecked(false);
    }
}
