// The operator's manual device commands from the automation panel, and the playout policies a
// manual switch of the program bus applies when it leaves or returns to this player's input.
#include "console/Window1.h"
#include "core/Globals.h"
#include "platform/Clock.h"
#include "schedule/CustomCellListbox.h"
#include "sync/Automation.h"

namespace {

// What playout does when the program bus leaves this player's input.
enum SwitchFrom { Pause = 0, Recue = 1, CueNext = 2 };

// What it does when the bus returns to it.
enum SwitchTo { Unpause = 0, PlaySelected = 1 };

constexpr int kNameColumn = 2;

QString onOff(bool on)
{
    return on ? QStringLiteral(" was turned ON.") : QStringLiteral(" was turned OFF.");
}

QString bit(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Cues row (selected first) and tells the other stations; a row outside the grid cues nothing.
void cueRow(int row)
{
    Window1 &w = Window1::get();
    w.CSchedList->setListIndex(row);
    w.docue();
    const int cued = w.CSchedList->ListIndex();
    if (cued >= 0) { // an empty grid cued nothing: there is no row to name
        Globals::get().relayNotice(QStringLiteral("CUE"), {w.CSchedList->Cell(cued, kNameColumn)});
    }
}

void switchAway(int policy, int n)
{
    Globals &g = Globals::get();
    Window1 &w = Window1::get();
    const QString to = QString::number(n);
    const int rows = w.CSchedList->ListCount();
    switch (policy) {
    case Pause:
        w.dopause(true);
        g.debugconsole(QStringLiteral("TAVRO DV  Pause on Switch Away from Server to souce #")
                       + to);
        break;
    case Recue:
        if (w.currow <= rows - 1) {
            cueRow(w.currow);
        }
        g.debugconsole(
            QStringLiteral("TAVRO DV  Recue on Manual Switch Away from Server to source #") + to);
        break;
    case CueNext:
        if (w.currow < rows - 1) {
            cueRow(w.currow + 1);
        }
        g.debugconsole(
            QStringLiteral("TAVRO DV  Cue next on Manual Switch Away from Server to source #")
            + to);
        break;
    default: // Keep Playing
        break;
    }
}

void switchBack(int policy)
{
    Globals &g = Globals::get();
    Window1 &w = Window1::get();
    switch (policy) {
    case Unpause:
        w.dopause(false);
        break;
    case PlaySelected:
        if (w.CSchedList->ListCount() == 0) {
            g.dodiserror(
                QStringLiteral("Please load a schedule or indvidual items into the playlist"));
            g.debugconsole(QStringLiteral(
                "TAVRO DV  FAILED Play from Manual Switch to Server...empty playlist."));
            break;
        }
        w.dostartplay(false);
        g.relayNotice(QStringLiteral("PLAYFROMSELECTION"),
                      {w.CSchedList->Cell(std::max(w.CSchedList->ListIndex(), 0), kNameColumn)});
        g.debugconsole(QStringLiteral("TAVRO DV  Play from Manual Switch to Server"));
        break;
    default: // Do Nothing
        break;
    }
}

} // namespace

void Automation::doswitch(int n)
{
    if (!linkup()) {
        return;
    }
    Globals &g = Globals::get();
    const QString input = QString::number(n);
    g.debugconsole(QStringLiteral("TAVRO DV Manual Switcher Event... Input #") + input
                   + QStringLiteral(" was selected."));
    const bool fromServer = curprogram == chswposition;
    const bool toServer = n == chswposition;
    if (fromServer && !toServer) {
        sendcommand(QStringLiteral("S"), input, QStringLiteral(" "));
        switchAway(onmanswitchfrom, n);
    } else if (!fromServer && toServer) {
        switchBack(onmanswitchto);
        sendcommand(QStringLiteral("S"), input, QStringLiteral(" "));
    } else if (!fromServer) {
        sendcommand(QStringLiteral("S"), input, QStringLiteral(" "));
    }
    // The item on air was cut short: its pending record closes as an error, and the switch is
    // logged as a live source of its own.
    g.log_cdt = Clock::current().now();
    if (!g.log_lname.isEmpty()) {
        // Whole seconds of the clock, as the engine books an item: start plus length gives the
        // next record's start.
        const double seconds =
            g.log_ldt.isValid() ? g.log_cdt.toSecsSinceEpoch() - g.log_ldt.toSecsSinceEpoch() : 0;
        g.genasrun(g.log_ldt, seconds, g.log_lname, QStringLiteral("ERR"));
        g.log_lname.clear();
    }
    g.genasrun(
        g.log_cdt, 0, QStringLiteral("MANUAL SWITCH TO SOURCE ") + input, QStringLiteral("LIVE"));
    curprogram = n;
}

void Automation::dopreview(int n)
{
    if (!linkup()) {
        return;
    }
    const QString input = QString::number(n);
    sendcommand(QStringLiteral("P"), input, QStringLiteral(" "));
    Globals::get().debugconsole(QStringLiteral("TAVRO DV Manual Preview Event... Input #") + input
                                + QStringLiteral(" was selected."));
    curpreview = n;
}

void Automation::dologo(int n, bool on)
{
    // Logo n is element n, as the controller's lines and the item automation have it.
    if (!linkup() || n < 0 || n >= curlogos.size()) {
        return;
    }
    sendcommand(QStringLiteral("L"), QString::number(n), bit(on));
    Globals::get().debugconsole(QStringLiteral("TAVRO DV Manual Logo Event #") + QString::number(n)
                                + onOff(on));
    curlogos[n] = on ? 1 : 0;
}

void Automation::dokeys(int dsk, int logokey)
{
    if (!linkup()) {
        return;
    }
    sendcommand(QStringLiteral("K"), QString::number(dsk), QString::number(logokey));
    Globals::get().debugconsole(QStringLiteral("TAVRO DV Manual Keyer switch  DSK:")
                                + QString::number(dsk) + QStringLiteral(" LOGO:")
                                + QString::number(logokey));
    curdskstate = dsk;
    curlogokeystate = logokey;
}

void Automation::dogpi(int g, bool on)
{
    if (!linkup() || g < 0 || g >= curgpis.size()) {
        return;
    }
    sendcommand(QStringLiteral("G"), QString::number(g), bit(on));
    Globals::get().debugconsole(QStringLiteral("TAVRO DV Manual GPI Event #") + QString::number(g)
                                + onOff(on));
    curgpis[g] = on ? 1 : 0;
}

int Automation::getsourceindex(const QString &label) const
{
    for (int i = 0; i < switchlabels.size(); ++i) {
        if (switchlabels[i].compare(label, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}
