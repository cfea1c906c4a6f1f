// The list-edit buttons under the playlist that open other windows or reach the relay bus.
#include "console/Window1.h"
#include "core/Globals.h"
#include "platform/WindowPlacement.h"
#include "schedule/SCHED_WIN.h"

void Window1::BevelButton1_Action()
{
    Globals::get().relayNotice(QStringLiteral("RELOAD"));
    doreload();
}

void Window1::OpenSched_bt_Action()
{
    // The chooser is there to be answered: it takes the keyboard as it opens.
    bringForward(&SCHED_WIN::get());
}
