#include "console/Window1.h"

#include "console/Colorbar.h"
#include "console/audiometer.h"
#include "core/Globals.h"
#include "platform/media/MoviePlayer.h"
#include "schedule/CustomCellListbox.h"

#include <QCloseEvent>

namespace {
Window1 *g_window = nullptr;

template<typename T>
T *place(QWidget *parent, int left, int top, int width, int height)
{
    auto *control = new T(parent);
    control->setGeometry(left, top, width, height);
    return control;
}

StaticText *label(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *control = place<StaticText>(parent, left, top, width, height);
    control->setText(text);
    return control;
}
} // namespace

Window1 &Window1::get()
{
    if (!g_window) {
        g_window = new Window1();
    }
    return *g_window;
}

bool Window1::exists()
{
    return g_window != nullptr;
}

void Window1::destroy()
{
    delete g_window;
    g_window = nullptr;
}

Window1::Window1()
    : checktime(Timer::ModeOff, 1000)
    , recon(Timer::ModeOff, 5000)
    , dumbassquittimer(Timer::ModeOff, 1000)
    , reconauto(Timer::ModeOff, 5000)
{
    setWindowTitle(QStringLiteral("TAVRO DV Player"));
    setMinimumSize(750, 350);
    resize(750, 559);
    setCentralWidget(new QWidget(this));
    CreateControls();
    checktime.Action = [this] { checktime_Action(); };
    recon.Action = [this] { recon_Action(); };
    dumbassquittimer.Action = [this] { dumbassquittimer_Action(); };
    reconauto.Action = [this] { reconauto_Action(); };
    checktime.setMode(Timer::ModeMultiple);
}

Window1::~Window1()
{
    if (g_window == this) {
        g_window = nullptr;
    }
}

void Window1::CreateControls()
{
    QWidget *w = centralWidget();
    Rectangle1 = place<Rectangle>(w, -1, 0, 751, 368);
    Rectangle1->setFillColor(Qt::black);
    MoviePlayer1 = place<MoviePlayer>(w, 9, 8, 360, 288);
    Placard2 = place<Placard>(w, 375, 179, 368, 182);
    TotalSchedTime = label(w, QStringLiteral("00:00:00"), 507, 214, 165, 30);
    cschedadd = place<BevelButton>(w, 487, 318, 35, 35);
    cschedadd->setText(QStringLiteral("+"));
    cscheddelete = place<BevelButton>(w, 523, 318, 35, 35);
    cscheddelete->setText(QStringLiteral("-"));
    cSchedUp = place<BevelButton>(w, 569, 318, 35, 35);
    cSchedDwn = place<BevelButton>(w, 605, 318, 35, 35);
    backtime_lbl = label(w, QStringLiteral("00:00:00"), 507, 250, 165, 30);
    curschedule_lbl = label(w, QString(), 392, 184, 330, 25);
    Showends_lbl = label(w, QStringLiteral("00:00:00"), 507, 281, 165, 30);
    StaticText2 = label(w, QStringLiteral("Show TRT:"), 427, 220, 85, 20);
    StaticText3 = label(w, QStringLiteral("Countdown:"), 427, 258, 85, 20);
    StaticText4 = label(w, QStringLiteral("Show Ends:"), 430, 288, 85, 20);
    BevelButton1 = place<BevelButton>(w, 686, 318, 52, 35);
    BevelButton1->setText(QStringLiteral("Reload"));
    OpenSched_bt = place<BevelButton>(w, 382, 318, 101, 36);
    OpenSched_bt->setText(QStringLiteral("Load Schedule"));
    cschededitio = place<Canvas>(w, 646, 318, 35, 35);
    Placard1 = place<Placard>(w, 375, 8, 368, 164);
    ctime_lbl = label(w, QStringLiteral("00:00.0"), 467, 73, 72, 24);
    ctime_lbl->hide();
    mtime_lbl = label(w, QStringLiteral("00:00.0"), 467, 95, 72, 24);
    mtime_lbl->hide();
    current_lbl = label(w, QString(), 438, 15, 284, 36);
    LastDelay = label(w, QString(), 581, 19, 74, 20);
    relaysock = new TCPSocket(this);
    Autotight_bt = place<CheckBox>(w, 617, 85, 90, 20);
    Autotight_bt->setText(QStringLiteral("Auto Tight"));
    Autotight_bt->hide();
    Autotight_bt->setEnabled(false);
    StaticText1 = label(w, QString(), 375, 112, 28, 23);
    Loop_bt = place<CheckBox>(w, 489, 120, 20, 20);
    Loop_bt->setText(QStringLiteral("Loop"));
    Autoscroll_bt = place<CheckBox>(w, 553, 120, 19, 19);
    Autoscroll_bt->setText(QStringLiteral("AutoScroll"));
    Automode_bt = place<CheckBox>(w, 395, 120, 20, 19);
    Automode_bt->setText(QStringLiteral("Auto Sched"));
    noschedpop = place<PopupMenu>(w, 509, 144, 220, 21);
    noschedpop->addItems({QStringLiteral("Keep Playing Current"),
                          QStringLiteral("Reload Current Sched"),
                          QStringLiteral("Load -1hr Schedule")});
    whenno = label(w, QStringLiteral("When no Schedule:"), 388, 145, 117, 20);
    StaticText5 = label(w, QStringLiteral("AutoMode"), 416, 123, 73, 15);
    StaticText6 = label(w, QStringLiteral("Loop"), 509, 123, 35, 15);
    StaticText7 = label(w, QStringLiteral("AutoScroll"), 575, 123, 73, 15);
    playprogress = place<Colorbar>(w, 534, 69, 188, 21);
    ModePop = place<PopupMenu>(w, 581, 120, 150, 20);
    ModePop->addItems(
        {QStringLiteral("Manual"), QStringLiteral("Automatic"), QStringLiteral("Live Assist")});
    ModePop->hide();
    ramp_pct = place<Canvas>(w, 438, 75, 22, 23);
    audiometerdis = place<audiometer>(w, 382, 13, 44, 101);
    dtime_lbl = label(w, QStringLiteral("00:00.0"), 467, 51, 72, 24);
    dtime_lbl->hide();
    Canvas1 = place<Canvas>(w, 438, 52, 22, 23);
    Canvas2 = place<Canvas>(w, 438, 101, 22, 13);
    relaydis = place<Rectangle>(w, 720, 13, 20, 20);
    relaydis->hide();
    syncbt = place<CheckBox>(w, 667, 14, 48, 19);
    syncbt->setText(QStringLiteral("Sync"));
    syncbt->hide();
    Catchupbt = place<CheckBox>(w, 667, 37, 73, 20);
    Catchupbt->setText(QStringLiteral("Catch Up"));
    Catchupbt->hide();
    numtracks = label(w, QStringLiteral("1"), 722, 143, 16, 19);
    curiddis = label(w, QStringLiteral("00000"), 382, 160, 127, 11);
    curiddis->hide();
    PLay_bt = place<BevelButton>(w, 11, 301, 60, 60);
    PLay_bt->setText(QStringLiteral("PLAY"));
    PAUSE_BT = place<BevelButton>(w, 204, 301, 92, 30);
    PAUSE_BT->setText(QStringLiteral("PAUSE"));
    PAUSE_BT->hide();
    STOP_BT = place<BevelButton>(w, 302, 301, 60, 60);
    STOP_BT->setText(QStringLiteral("STOP"));
    STOP_BT->hide();
    Jump_bt = place<BevelButton>(w, 137, 301, 60, 60);
    Jump_bt->setText(QStringLiteral("JUMP"));
    Jpause_bt = place<BevelButton>(w, 74, 301, 60, 60);
    Jpause_bt->setText(QStringLiteral("CUE"));
    Pauseend_bt = place<BevelButton>(w, 204, 331, 92, 30);
    Pauseend_bt->setText(QStringLiteral("PAUSE@END"));
    Pauseend_bt->setCheckable(true);
    Pauseend_bt->hide();
    CSchedList = place<CustomCellListbox>(w, -1, 373, 752, 167);
    CSchedList->setHeading(0, QStringLiteral("OK"));
    CSchedList->setHeading(2, QStringLiteral("Clip Name"));
    CSchedList->setHeading(5, QStringLiteral("Duration"));
    CSchedList->setHeading(6, QStringLiteral("TRT"));
    BigFilePath_lbl = label(w, QString(), 5, 537, 585, 18);
    autosocket = new TCPSocket(this);
}

void Window1::Event_Open()
{
    if (m_opened) {
        return;
    }
    m_opened = true;
    startup();
}

void Window1::Event_Close()
{
    Globals::get().videostate = QStringLiteral("STOPPED");
    Globals::get().debugconsole(QStringLiteral("TAVRO DV:End Application"));
}

void Window1::closeEvent(QCloseEvent *event)
{
    Event_Close();
    QMainWindow::closeEvent(event);
}

void Window1::sizecolumns() {}

void Window1::Showclipcount()
{
    CSchedList->setHeading(2,
                           QStringLiteral("Clip Name (") + QString::number(CSchedList->ListCount())
                               + QStringLiteral(" items)"));
}
