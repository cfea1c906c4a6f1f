// The main window's menu commands. They drive the same controller, schedule and row methods as
// the buttons, but act on this station only: none of them sends a relay notice.
#include "console/Window1.h"
#include "core/EasyPrefs.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "core/SameText.h"
#include "info/MovieStatsWin.h"
#include "info/SplashWin.h"
#include "platform/DialogService.h"
#include "platform/WindowPlacement.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/SCHED_WIN.h"
#include "settings/Window2.h"
#include "settings/prefs_win.h"

#include <QAction>

#include <utility>

namespace {

// The preferences dialog: shown, then filled from the configuration.
void showPreferences()
{
    prefs_win &dialog = prefs_win::get();
    bringForward(&dialog);
    dialog.getsettings();
}

// The handlers by the names their items are bound under, in binding order.
struct Binding
{
    const char *name;
    bool (Window1::*handler)();
};

constexpr Binding kBindings[] = {
    {"MenuOpenSched", &Window1::_MenuOpenSched_Action},
    {"MenuSaveSched", &Window1::_MenuSaveSched_Action},
    {"MenuAbout", &Window1::_MenuAbout_Action},
    {"MenuPAL", &Window1::_MenuPAL_Action},
    {"MenuNTSC", &Window1::_MenuNTSC_Action},
    {"MenuInsert", &Window1::_MenuInsert_Action},
    {"MenuDebug", &Window1::_MenuDebug_Action},
    {"MenuChSched", &Window1::_MenuChSched_Action},
    {"FileQuit", &Window1::_FileQuit_Action},
    {"MenuMirrorVideo", &Window1::_MenuMirrorVideo_Action},
    {"MenuShiftUp", &Window1::_MenuShiftUp_Action},
    {"MenuShiftDwn", &Window1::_MenuShiftDwn_Action},
    {"MenuReload", &Window1::_MenuReload_Action},
    {"MenuPlay", &Window1::_MenuPlay_Action},
    {"MenuCue", &Window1::_MenuCue_Action},
    {"MenuJump", &Window1::_MenuJump_Action},
    {"MenuStop", &Window1::_MenuStop_Action},
    {"MenuPause", &Window1::_MenuPause_Action},
    {"menupauseend", &Window1::_menupauseend_Action},
    {"MenuManAdd", &Window1::_MenuManAdd_Action},
    {"MenuSaveas", &Window1::_MenuSaveas_Action},
    {"MenuSetOutput", &Window1::_MenuSetOutput_Action},
    {"MenuInteractive", &Window1::_MenuInteractive_Action},
    {"MenuPrefs", &Window1::_MenuPrefs_Action},
    {"ShowMovieStats", &Window1::_ShowMovieStats_Action},
    {"MenuScanItem", &Window1::_MenuScanItem_Action},
};

QAction *barItem(const char *name, int index = -1)
{
    return Menubar2::get().item(QLatin1String(name), index);
}

// Pause at end off, on the flag and on its button.
void clearPauseAtEnd(Window1 &w)
{
    Globals::get().pauseatend = false;
    w.Pauseend_bt->setChecked(false);
}

} // namespace

void Window1::AddMenuHandlers()
{
    Menubar2 &bar = Menubar2::get();
    for (const Binding &b : kBindings) {
        bar.AddMenuHandler(
            this, QLatin1String(b.name), [this, h = b.handler] { return (this->*h)(); });
    }
    bar.setEnableMenuItems(this, [this] { Event_EnableMenuItems(); });
    // The shortcuts of these items work before a menu was ever opened.
    Event_EnableMenuItems();
}

void Window1::Event_EnableMenuItems()
{
    for (QAction *item : {MenuOpenSched(),
                          MenuInsert(),
                          MenuSaveSched(),
                          menuabout(),
                          MenuDVOpen(),
                          MenuPAL(),
                          MenuNTSC(),
                          MenuDebug(),
                          MenuChSched()}) {
        item->setEnabled(true);
    }
}

// ---- File ----

bool Window1::_MenuOpenSched_Action()
{
    manopensched();
    return false;
}

bool Window1::_MenuSaveSched_Action()
{
    SaveSched();
    return false;
}

bool Window1::_MenuAbout_Action()
{
    SplashWin &about = SplashWin::get();
    if (!about.isVisible()) {
        // Frameless, it would go behind the main window at the next click there, open and unseen.
        keepInFrontOf(&about, this);
        about.placeOver(this);
    }
    bringForward(&about);
    return false;
}

bool Window1::_MenuInsert_Action()
{
    return false;
}

bool Window1::_MenuChSched_Action()
{
    OpenSched_bt_Action();
    return false;
}

// On air, Quit from the menu or its shortcut asks first, as the close box does: an accidental
// Ctrl+Q does not take the channel off air. Handled (true) when the operator keeps it going.
bool Window1::_FileQuit_Action()
{
    Globals &g = Globals::get();
    if (!std::exchange(g.quitanswered, false) && !confirmquit()) {
        return true;
    }
    g.doquit();
    return false;
}

bool Window1::_MenuManAdd_Action()
{
    doinsertrow();
    return false;
}

bool Window1::_MenuSaveas_Action()
{
    saveschedas();
    return false;
}

bool Window1::_MenuScanItem_Action()
{
    if (CSchedList->ListIndex() >= 0) {
        // A row that cannot be checked keeps its status; the reason goes to the console.
        QString error;
        if (!Globals::get().scanafile(CSchedList->ListIndex(), &error)) {
            Globals::get().debugconsole(QStringLiteral("TAVRO DV: ") + error);
        }
    }
    return true;
}

// ---- Control ----

bool Window1::_MenuPlay_Action()
{
    if (CSchedList->ListCount() == 0) {
        Globals::get().dodiserror(
            QStringLiteral("Please load a schedule or indvidual items into the playlist"));
        return false;
    }
    dostartplay(false);
    return false;
}

bool Window1::_MenuCue_Action()
{
    docue();
    return false;
}

// An empty playlist has nothing to jump to: refused as Play refuses it, so the program movie is
// not cut back for nothing.
bool Window1::_MenuJump_Action()
{
    if (CSchedList->ListCount() == 0) {
        Globals::get().dodiserror(
            QStringLiteral("Please load a schedule or indvidual items into the playlist"));
        return false;
    }
    dostartplay(false);
    clearPauseAtEnd(*this);
    return false;
}

bool Window1::_MenuStop_Action()
{
    dostop();
    clearPauseAtEnd(*this);
    return false;
}

bool Window1::_MenuPause_Action()
{
    clearPauseAtEnd(*this);
    dopause(!sameText(Globals::get().videostate, "PAUSED"));
    return false;
}

bool Window1::_menupauseend_Action()
{
    Globals &g = Globals::get();
    g.pauseatend = !g.pauseatend;
    Pauseend_bt->setChecked(g.pauseatend);
    return false;
}

bool Window1::_MenuShiftUp_Action()
{
    shiftup(CSchedList->ListIndex());
    return false;
}

bool Window1::_MenuShiftDwn_Action()
{
    shiftdown(CSchedList->ListIndex());
    return false;
}

bool Window1::_MenuReload_Action()
{
    doreload();
    return false;
}

// ---- DV ----

bool Window1::_MenuPAL_Action()
{
    if (!MenuPAL()->isChecked() && confirmstopfor(QStringLiteral("Changing the video standard"))) {
        setvideostandard(QStringLiteral("PAL"));
    }
    return false;
}

bool Window1::_MenuNTSC_Action()
{
    if (!MenuNTSC()->isChecked() && confirmstopfor(QStringLiteral("Changing the video standard"))) {
        setvideostandard(QStringLiteral("NTSC"));
    }
    return false;
}

bool Window1::_MenuSetOutput_Action()
{
    // A new dialog every time; handed the outputs when there are any, it selects the configured
    // device and mode, and the sound server's devices beside a screen.
    auto component = std::make_shared<VideoOutComponent>();
    Window2 *dialog = Window2::create();
    dialog->setAudioOutputs(media::AudioDevice::outputs());
    if (component->flavorcount() > 0) {
        dialog->SetupComponent(component);
        dialog->PopulateWindow();
    } else {
        MsgBox(QStringLiteral("Failed creating Videoout Component"));
    }
    return false;
}

// ---- Options ----

// Follows Globals::mirrorvid, not the check mark. Before the output exists there is nothing to
// mirror: the choice is kept and the output set-up applies it.
bool Window1::_MenuMirrorVideo_Action()
{
    Globals &g = Globals::get();
    g.mirrorvid = !g.mirrorvid;
    if (g.m_oVOUT) {
        g.m_oVOUT->SetEchoPort(g.mirrorvid ? MoviePlayer1 : nullptr);
    }
    MenuMirrorVideo()->setChecked(g.mirrorvid);
    EasyPrefs::get().SetPrefBoolean(QStringLiteral("Mirror Video"), g.mirrorvid);
    return false;
}

// Follows the monitor's controller, not the check mark. The picture keeps its size: the player
// grows by the bar's height while the bar shows.
bool Window1::_MenuInteractive_Action()
{
    const int pictureHeight = MoviePlayer1->height() - MoviePlayer1->ControlbarHeightMBS();
    const bool show = MoviePlayer1->Controller() == 0;
    MoviePlayer1->setController(show ? 2 : 0);
    MenuInteractive()->setChecked(show);
    MoviePlayer1->resize(MoviePlayer1->width(),
                         pictureHeight + MoviePlayer1->ControlbarHeightMBS());
    return false;
}

bool Window1::_MenuPrefs_Action()
{
    showPreferences();
    return false;
}

bool Window1::_MenuDebug_Action()
{
    const bool on = !MenuDebug()->isChecked();
    MenuDebug()->setChecked(on);
    Globals::get().mydebug = on;
    return false;
}

bool Window1::_ShowMovieStats_Action()
{
    MovieStatsWin &stats = MovieStatsWin::get();
    if (!stats.isVisible()) {
        placeBesideOf(&stats, this, kGapBeside, Side::Right); // the transport, clocks in sight
    }
    bringForward(&stats);
    return false;
}

// ---- Item accessors ----

QAction *Window1::AutomationMenu() const
{
    return barItem("AutomationMenu");
}

QAction *Window1::mneudumplogoreg() const
{
    return barItem("mneudumplogoreg");
}

QAction *Window1::ShowAutoWin() const
{
    return barItem("ShowAutoWin");
}

QAction *Window1::MenuOptions() const
{
    return barItem("MenuOptions");
}

QAction *Window1::blank(int index) const
{
    return barItem("blank", index);
}

QAction *Window1::ShowMovieStats() const
{
    return barItem("ShowMovieStats");
}

QAction *Window1::MenuDebug() const
{
    return barItem("MenuDebug");
}

QAction *Window1::MenuRelNotes() const
{
    return barItem("MenuRelNotes");
}

QAction *Window1::MenuPrefs() const
{
    return barItem("MenuPrefs");
}

QAction *Window1::MenuInteractive() const
{
    return barItem("MenuInteractive");
}

QAction *Window1::MenuMirrorVideo() const
{
    return barItem("MenuMirrorVideo");
}

QAction *Window1::MenuDV() const
{
    return barItem("MenuDV");
}

QAction *Window1::MenuSetOutput() const
{
    return barItem("MenuSetOutput");
}

QAction *Window1::MenuDVOpen() const
{
    return barItem("MenuDVOpen");
}

QAction *Window1::MenuNTSC() const
{
    return barItem("MenuNTSC");
}

QAction *Window1::MenuPAL() const
{
    return barItem("MenuPAL");
}

QAction *Window1::MenuControl() const
{
    return barItem("MenuControl");
}

QAction *Window1::MenuReload() const
{
    return barItem("MenuReload");
}

QAction *Window1::MenuSpacer(int index) const
{
    return barItem("MenuSpacer", index);
}

QAction *Window1::MenuShiftDwn() const
{
    return barItem("MenuShiftDwn");
}

QAction *Window1::MenuShiftUp() const
{
    return barItem("MenuShiftUp");
}

QAction *Window1::MenuStop() const
{
    return barItem("MenuStop");
}

QAction *Window1::menupauseend() const
{
    return barItem("menupauseend");
}

QAction *Window1::MenuPause() const
{
    return barItem("MenuPause");
}

QAction *Window1::MenuJump() const
{
    return barItem("MenuJump");
}

QAction *Window1::MenuCue() const
{
    return barItem("MenuCue");
}

QAction *Window1::MenuPlay() const
{
    return barItem("MenuPlay");
}

QAction *Window1::UntitledMenu0() const
{
    return barItem("UntitledMenu0");
}

QAction *Window1::FileQuit() const
{
    return barItem("FileQuit");
}

QAction *Window1::Block1(int index) const
{
    return barItem("Block1", index);
}

QAction *Window1::MenuScanItem() const
{
    return barItem("MenuScanItem");
}

QAction *Window1::MenuManAdd() const
{
    return barItem("MenuManAdd");
}

QAction *Window1::MenuSaveas() const
{
    return barItem("MenuSaveas");
}

QAction *Window1::MenuSaveSched() const
{
    return barItem("MenuSaveSched");
}

QAction *Window1::MenuInsert() const
{
    return barItem("MenuInsert");
}

QAction *Window1::MenuOpenSched() const
{
    return barItem("MenuOpenSched");
}

QAction *Window1::MenuChSched() const
{
    return barItem("MenuChSched");
}

QAction *Window1::UntitledSeparator() const
{
    return barItem("UntitledSeparator");
}

QAction *Window1::menuabout() const
{
    return barItem("menuabout");
}
