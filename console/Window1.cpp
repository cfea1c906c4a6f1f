/*
 * Builds and runs the main console window: a design surface under the shared menu bar, with
 * controls placed in window coordinates by small factory helpers. The controls are then wired to
 * handler methods through Qt signals, std::function hooks and event filters. The constructor's
 * order matters: controls are created, captions fitted and screen needs registered before events
 * are bound, the tab order set and the central widget's filter installed. The timers get their
 * actions before checktime is switched on. The central widget's filter stretches the anchored
 * controls on resize and forwards its mouse and key presses, and the playlist hooks keep currow on
 * the item on air as rows move.
 */
#include "console/Window1.h"

#include "console/BoxOnlyCheckBox.h"
#include "console/CaptionBelowButton.h"
#include "console/CaptionFont.h"
#include "console/ClockLabel.h"
#include "console/Colorbar.h"
#include "console/NearestFont.h"
#include "console/audiometer.h"
#include "core/EasyPrefs.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "core/Pictures.h"
#include "core/SameText.h"
#include "platform/DialogService.h"
#include "platform/WindowPlacement.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/VideoOut.h"
#include "schedule/CustomCellListbox.h"
#include "sync/Automation.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>

namespace {
// The window's surface as it was designed; anchored controls keep their distance to its edges.
constexpr int kDesignWidth = 750;
constexpr int kDesignHeight = 559;

// A control's place in window coordinates, turned into its parent's.
template <typename T>
T *place(QWidget *surface, QWidget *parent, int left, int top, int width, int height)
{
    // The parent owns the new control. Mapping uses the parent's current geometry, so a parent
    // must be placed before its children. Example: Placard2 sits at window (375, 179), so window
    // point (507, 214) lands at (132, 35) inside it.
    auto *control = new T(parent);
    const QPoint origin =
        parent == surface ? QPoint(left, top) : parent->mapFrom(surface, QPoint(left, top));
    control->setGeometry(origin.x(), origin.y(), width, height);
    return control;
}

struct LabelStyle
{
    QString family = QStringLiteral("System");
    int size = 12;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    bool multiLine = false;
    QColor color = Qt::black;
};

template <typename T = StaticText>
T *label(QWidget *surface,
         QWidget *parent,
         const QString &text,
         QRect where,
         const LabelStyle &style = {})
{
    // Multi-line labels wrap and sit at the top, single-line ones are centred vertically. The
    // default family, System, becomes the platform's general font through nearestFont.
    auto *control = place<T>(surface, parent, where.x(), where.y(), where.width(), where.height());
    control->setText(text);
    control->setFont(nearestFont(style.family, style.size, style.bold));
    control->setAlignment(style.align | (style.multiLine ? Qt::AlignTop : Qt::AlignVCenter));
    control->setWordWrap(style.multiLine);
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, style.color);
    control->setPalette(palette);
    return control;
}

// A clock paints its own background, the panel's colour it inherits, and keeps its size: a new text
// repaints the label alone, not the panel under it, and asks the panel for no new layout.
StaticText *ticking(ClockLabel *label)
{
    label->setAutoFillBackground(true);
    label->setFixedSize(label->size());
    return label;
}

// A button's icon; a null picture leaves the button without one.
void setIcon(BevelButton *button, const QPixmap &picture)
{
    if (!picture.isNull()) {
        button->setIcon(QIcon(picture));
        button->setIconSize(picture.size());
    }
}

template <typename T = BevelButton>
BevelButton *bevel(QWidget *surface,
                   QWidget *parent,
                   const QString &caption,
                   QRect where,
                   const QFont &font,
                   const QString &helpTag)
{
    auto *button = place<T>(surface, parent, where.x(), where.y(), where.width(), where.height());
    button->setText(caption);
    button->setFont(font);
    button->setToolTip(helpTag);
    // Reached with Tab and pressed with Space; a click leaves the keyboard where it was (in the
    // playlist, as a rule).
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

CheckBox *
checkBox(QWidget *surface, QWidget *parent, const QString &caption, QRect where, const QFont &font)
{
    auto *box =
        place<CheckBox>(surface, parent, where.x(), where.y(), where.width(), where.height());
    box->setText(caption);
    box->setFont(font);
    return box;
}

// A check box too narrow for its caption: it shows its box, and a label beside it names it.
CheckBox *boxOnly(QWidget *surface, QWidget *parent, const QString &caption, QRect where)
{
    auto *box = new BoxOnlyCheckBox(caption, parent);
    // Only the top-left corner is mapped, always from the surface into the parent.
    box->setGeometry(QRect(parent->mapFrom(surface, where.topLeft()), where.size()));
    return box;
}

Placard *placard(QWidget *surface, QWidget *parent, QRect where)
{
    auto *panel =
        place<Placard>(surface, parent, where.x(), where.y(), where.width(), where.height());
    // A raised panel filled with light grey; auto fill paints that grey over the black rectangle
    // beneath it.
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(232, 232, 232));
    panel->setPalette(palette);
    return panel;
}

Canvas *backdrop(QWidget *surface, QWidget *parent, const QPixmap &picture, QRect where)
{
    auto *canvas =
        place<Canvas>(surface, parent, where.x(), where.y(), where.width(), where.height());
    canvas->setBackdrop(picture);
    return canvas;
}

} // namespace

// All four timers are built off; only checktime is switched on, at the end of the constructor,
// after each timer has its action.
Window1::Window1()
    : checktime(Timer::ModeOff, 1000)
    , recon(Timer::ModeOff, 5000)
    , dumbassquittimer(Timer::ModeOff, 1000)
    , reconauto(Timer::ModeOff, 5000)
{
    // The menu bar is attached first so its height is known when the window is sized.
    QMenuBar *bar = Menubar2::get().attach(this);
    setWindowTitle(QStringLiteral("TAVRO DV Player"));
    // Minimize and maximize, no close button: the window lives until the program quits.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowMinMaxButtonsHint);
    // The surface can grow almost without limit but never narrower than the design width or lower
    // than 350; anchorControls handles any size other than the design.
    auto *surface = new QWidget(this);
    surface->setMinimumSize(kDesignWidth, 350);
    surface->setMaximumSize(32000, 32000);
    setCentralWidget(surface);
    surface->resize(kDesignWidth, kDesignHeight);
    // The menu bar sits above the designed surface.
    resize(kDesignWidth, kDesignHeight + bar->sizeHint().height());
    // Every control must exist before fitCaptions and the keepClear calls below receive them.
    CreateControls();
    fitCaptions(this);
    // What the operator works with and reads on air: a window the program opens beside this one
    // leaves them in sight wherever the screen has room for that, else the most needed. The
    // transport buttons count where playout shows them, also while they are hidden.
    keepClear({PLay_bt, Jpause_bt, Jump_bt, PAUSE_BT, Pauseend_bt, STOP_BT}, Need::Transport);
    keepClear({current_lbl,
               dtime_lbl,
               ctime_lbl,
               mtime_lbl,
               playprogress,
               TotalSchedTime,
               backtime_lbl,
               Showends_lbl},
              Need::Clocks);
    keepClear({bar}, Need::Menus);
    keepClear(
        {OpenSched_bt, cschedadd, cscheddelete, cSchedUp, cSchedDwn, cschededitio, BevelButton1},
        Need::Buttons);
    keepClear({CSchedList, audiometerdis, curschedule_lbl}, Need::Lists);
    // Events are bound only once every control exists; this also runs setuprelay and
    // CSchedList_Open.
    BindEvents();
    setKeyboardOrder();
    // This filter drives anchorControls and the window's own mouse and key handlers.
    surface->installEventFilter(this);
    checktime.Action = [this] { checktime_Action(); };
    recon.Action = [this] { recon_Action(); };
    dumbassquittimer.Action = [this] { dumbassquittimer_Action(); };
    reconauto.Action = [this] { reconauto_Action(); };
    // recon, dumbassquittimer and reconauto stay off here.
    checktime.setMode(Timer::ModeMultiple);
    AddMenuHandlers();
}

// Creates the controls in their fixed order, each parent before its children. Places are window
// coordinates, turned into the parent's.
void Window1::CreateControls()
{
    QWidget *w = centralWidget();
    const QFont arial12 = nearestFont(QStringLiteral("Arial"), 12);
    const QFont system12 = nearestFont(QStringLiteral("System"), 12);

    // A black rectangle one pixel left of the surface and one pixel wider than the design. It
    // backs the movie and both panels and parents everything down to the transport buttons.
    Rectangle1 = place<Rectangle>(w, w, -1, 0, 751, 368);
    Rectangle1->setFillColor(Qt::black);
    QWidget *back = Rectangle1;
    MoviePlayer1 = place<MoviePlayer>(w, back, 9, 8, 360, 288);

    // The lower panel holds the schedule total, the countdown, the show end and the playlist
    // buttons.
    Placard2 = placard(w, back, {375, 179, 368, 182});
    TotalSchedTime = label(w,
                           Placard2,
                           QStringLiteral("00:00:00"),
                           {507, 214, 165, 30},
                           {.size = 36, .align = Qt::AlignRight});
    const QFont helvetica36 = nearestFont(QStringLiteral("Helvetica"), 36);
    cschedadd = bevel(w,
                      Placard2,
                      QStringLiteral("+"),
                      {487, 318, 35, 35},
                      helvetica36,
                      QStringLiteral("Add a clip or live event to the current schedule."));
    cscheddelete = bevel(w,
                         Placard2,
                         QStringLiteral("-"),
                         {523, 318, 35, 35},
                         helvetica36,
                         QStringLiteral("Remove the currently selected event from the playlist."));
    cSchedUp = bevel(w,
                     Placard2,
                     QString(),
                     {569, 318, 35, 35},
                     arial12,
                     QStringLiteral("Shift the selected item up in the playlist."));
    setIcon(cSchedUp, Pictures::iup());
    cSchedDwn = bevel(w,
                      Placard2,
                      QString(),
                      {605, 318, 35, 35},
                      arial12,
                      QStringLiteral("Shift the selected item down in the playlist."));
    setIcon(cSchedDwn, Pictures::idown());
    backtime_lbl = ticking(label<ClockLabel>(w,
                                             Placard2,
                                             QStringLiteral("00:00:00"),
                                             {507, 250, 165, 30},
                                             {.size = 36, .align = Qt::AlignRight}));
    curschedule_lbl =
        label(w, Placard2, QString(), {392, 184, 330, 25}, {.size = 24, .align = Qt::AlignHCenter});
    Showends_lbl = label(w,
                         Placard2,
                         QStringLiteral("00:00:00"),
                         {507, 281, 165, 30},
                         {.size = 24, .align = Qt::AlignRight});
    StaticText2 = label(w,
                        Placard2,
                        QStringLiteral("Show TRT:"),
                        {427, 220, 85, 20},
                        {.family = QStringLiteral("Arial"),
                         .size = 16,
                         .align = Qt::AlignHCenter,
                         .multiLine = true});
    StaticText3 = label(w,
                        Placard2,
                        QStringLiteral("Countdown:"),
                        {427, 258, 85, 20},
                        {.family = QStringLiteral("Arial"),
                         .size = 14,
                         .align = Qt::AlignHCenter,
                         .multiLine = true});
    StaticText4 = label(w,
                        Placard2,
                        QStringLiteral("Show Ends:"),
                        {430, 288, 85, 20},
                        {.family = QStringLiteral("Arial"),
                         .size = 14,
                         .align = Qt::AlignHCenter,
                         .multiLine = true});
    // Each caption's place reaches into its value's: its text stops where the value's place starts,
    // so a long value (a show end with its zone) never runs into it.
    const std::pair<StaticText *, StaticText *> captioned[] = {
        {StaticText2, TotalSchedTime}, {StaticText3, backtime_lbl}, {StaticText4, Showends_lbl}};
    for (const auto &[caption, value] : captioned) {
        // Caption and value share Placard2, so their geometries compare in one frame. Example:
        // Show TRT spans x 427 to 511 and its value starts at 507, so the caption gets a right
        // margin of 5. A caption that ends before its value gets none.
        const int overlap = caption->geometry().right() + 1 - value->geometry().left();
        caption->setContentsMargins(0, 0, std::max(0, overlap), 0);
    }
    BevelButton1 = bevel(w,
                         Placard2,
                         QStringLiteral("Reload"),
                         {686, 318, 52, 35},
                         nearestFont(QStringLiteral("Arial"), 11),
                         QStringLiteral("Reloads current schedule while playing to update upcoming "
                                        "changes to the schedule by TAVRO Scheduler."));
    OpenSched_bt = bevel(w,
                         Placard2,
                         QStringLiteral("Load Schedule"),
                         {382, 318, 101, 36},
                         arial12,
                         QStringLiteral("Load a presaved schedule from folder hierarchy."));
    // A Canvas, not a button, so its click comes through the MouseDown hook set in BindEvents.
    cschededitio = backdrop(w, Placard2, Pictures::clipinfo(), {646, 318, 35, 35});
    cschededitio->setFocusPolicy(Qt::TabFocus); // a button to the operator, as the others
    cschededitio->setToolTip(QStringLiteral("View info on selected item to trim in/out points and "
                                            "specify Logo/GPI info."));

    // The upper panel holds the clocks, meter, progress bar, mode boxes and pop-ups.
    Placard1 = placard(w, back, {375, 8, 368, 164});
    const LabelStyle clock{.family = QStringLiteral("Arial"), .size = 16};
    ctime_lbl = ticking(
        label<ClockLabel>(w, Placard1, QStringLiteral("00:00.0"), {467, 73, 72, 24}, clock));
    ctime_lbl->setToolTip(QStringLiteral("Count Up Clock"));
    ctime_lbl->hide();
    // The clip's duration, under the count-up clock it overlaps: repainted with it ten times a
    // second, so drawn as a clock too.
    mtime_lbl = label<ClockLabel>(w, Placard1, QStringLiteral("00:00.0"), {467, 95, 72, 24}, clock);
    mtime_lbl->setToolTip(QStringLiteral("Duration of current clip"));
    mtime_lbl->hide();
    current_lbl = label(w,
                        Placard1,
                        QString(),
                        {438, 15, 284, 36},
                        {.size = 14, .align = Qt::AlignHCenter, .multiLine = true});
    // A child of current_lbl, so its window place is mapped through Placard1 and current_lbl in
    // turn.
    LastDelay = label(w,
                      current_lbl,
                      QString(),
                      {581, 19, 74, 20},
                      {.size = 9, .align = Qt::AlignRight, .color = Qt::white});
    // Created before BindEvents, which calls setuprelay.
    relaysock = new TCPSocket(this);
    Autotight_bt = checkBox(w, Placard1, QStringLiteral("Auto Tight"), {617, 85, 90, 20}, system12);
    Autotight_bt->hide();
    // Both hidden and disabled, so neither the mouse nor the keyboard can toggle it.
    Autotight_bt->setEnabled(false);
    StaticText1 = label(w, Placard1, QString(), {375, 112, 28, 23}, {.color = Qt::white});
    // The boxes are about 20 pixels wide. The bold labels StaticText5 to StaticText7, placed just
    // right of each, name them on screen.
    Loop_bt = boxOnly(w, Placard1, QStringLiteral("Loop"), {489, 120, 20, 20});
    Autoscroll_bt = boxOnly(w, Placard1, QStringLiteral("AutoScroll"), {553, 120, 19, 19});
    Automode_bt = boxOnly(w, Placard1, QStringLiteral("Auto Sched"), {395, 120, 20, 19});
    // 10 pixels short of its design width, which ran under the track count beside it.
    noschedpop = place<PopupMenu>(w, Placard1, 509, 144, 210, 21);
    noschedpop->addItems({QStringLiteral("Keep Playing Current"),
                          QStringLiteral("Reload Current Sched"),
                          QStringLiteral("Load -1hr Schedule")});
    noschedpop->setFont(arial12);
    whenno = label(w, Placard1, QStringLiteral("When no Schedule:"), {388, 145, 117, 20});
    const LabelStyle boldArial{.family = QStringLiteral("Arial"), .size = 12, .bold = true};
    StaticText5 = label(w, Placard1, QStringLiteral("AutoMode"), {416, 123, 73, 15}, boldArial);
    StaticText6 = label(w, Placard1, QStringLiteral("Loop"), {509, 123, 35, 15}, boldArial);
    StaticText7 =
        label(w, Placard1, QStringLiteral("AutoScroll"), {575, 123, 73, 15}, {.bold = true});
    // The bar runs from 0 to 100, with warningvalue 75 and criticalvalue 90 paired with their
    // colours.
    playprogress = place<Colorbar>(w, Placard1, 534, 69, 188, 21);
    playprogress->setToolTip(QStringLiteral("Progress of current clip."));
    playprogress->basecolor = QColor(12, 128, 255);
    playprogress->warningcolor = QColor(252, 255, 0);
    playprogress->criticalcolor = QColor(255, 0, 0);
    playprogress->clearcolor = Qt::black;
    playprogress->showvalue = false;
    playprogress->min = 0;
    playprogress->max = 100;
    playprogress->value = 0;
    playprogress->warningvalue = 75;
    playprogress->criticalvalue = 90;
    ModePop = place<PopupMenu>(w, Placard1, 581, 120, 150, 20);
    ModePop->addItems(
        {QStringLiteral("Manual"), QStringLiteral("Automatic"), QStringLiteral("Live Assist")});
    ModePop->setFont(arial12);
    ModePop->hide();
    ramp_pct = backdrop(w, Placard1, Pictures::rampicon(), {438, 75, 22, 23});
    audiometerdis = place<audiometer>(w, Placard1, 382, 13, 44, 101);
    // The meter promises to paint every pixel itself, so Qt does not erase its background before
    // each paint.
    audiometerdis->setAttribute(Qt::WA_OpaquePaintEvent);
    dtime_lbl = ticking(
        label<ClockLabel>(w, Placard1, QStringLiteral("00:00.0"), {467, 51, 72, 24}, clock));
    dtime_lbl->setToolTip(QStringLiteral("Count down clock"));
    dtime_lbl->hide();
    Canvas1 = backdrop(w, Placard1, Pictures::rampdwnicon(), {438, 52, 22, 23});
    Canvas2 = backdrop(w, Placard1, Pictures::totalicon(), {438, 101, 22, 13});
    relaydis = place<Rectangle>(w, Placard1, 720, 13, 20, 20);
    relaydis->setFillColor(Qt::white);
    relaydis->hide();
    syncbt = checkBox(w, Placard1, QStringLiteral("Sync"), {667, 14, 48, 19}, arial12);
    syncbt->hide();
    Catchupbt = checkBox(w, Placard1, QStringLiteral("Catch Up"), {667, 37, 73, 20}, arial12);
    Catchupbt->hide();
    numtracks = label(w,
                      Placard1,
                      QStringLiteral("1"),
                      {722, 143, 16, 19},
                      {.size = 9, .align = Qt::AlignRight, .color = QColor(180, 180, 180)});
    curiddis = label(w,
                     Placard1,
                     QStringLiteral("00000"),
                     {382, 160, 127, 11},
                     {.size = 9, .color = QColor(56, 48, 41)});
    curiddis->hide();

    // The transport row sits on the black rectangle below the movie. PAUSE and PAUSE@END share x
    // 204 as the two 30-pixel halves of one 60-pixel slot, and both start hidden, as does STOP.
    PLay_bt = bevel<CaptionBelowButton>(w,
                                        back,
                                        QStringLiteral("PLAY"),
                                        {11, 301, 60, 60},
                                        arial12,
                                        QStringLiteral("Play currently selected clip."));
    setIcon(PLay_bt, Pictures::playicon());
    PAUSE_BT = bevel(w,
                     back,
                     QStringLiteral("PAUSE"),
                     {204, 301, 92, 30},
                     arial12,
                     QStringLiteral("Pause playback / Unpause playback."));
    setIcon(PAUSE_BT, Pictures::pauseicon());
    PAUSE_BT->hide();
    STOP_BT = bevel<CaptionBelowButton>(w,
                                        back,
                                        QStringLiteral("STOP"),
                                        {302, 301, 60, 60},
                                        arial12,
                                        QStringLiteral("Stop Playback and go idle."));
    setIcon(STOP_BT, Pictures::stopicon());
    STOP_BT->hide();
    Jump_bt = bevel<CaptionBelowButton>(w,
                                        back,
                                        QStringLiteral("JUMP"),
                                        {137, 301, 60, 60},
                                        arial12,
                                        QStringLiteral("Jump to selected cue and start playing."));
    setIcon(Jump_bt, Pictures::jumpicon());
    Jpause_bt = bevel<CaptionBelowButton>(w,
                                          back,
                                          QStringLiteral("CUE"),
                                          {74, 301, 60, 60},
                                          arial12,
                                          QStringLiteral("Cue up selected clip to first frame "));
    setIcon(Jpause_bt, Pictures::cueicon());
    Pauseend_bt = bevel<CaptionBelowButton>(
        w,
        back,
        QStringLiteral("PAUSE@END"),
        {204, 331, 92, 30},
        arial12,
        QStringLiteral("Toggle playback pause at the end of the current clip."));
    // Checkable, so each press toggles it between down and up.
    Pauseend_bt->setCheckable(true);
    Pauseend_bt->hide();

    // The playlist and the file-path line go straight on the surface, below the black rectangle's
    // 368 pixels.
    CreatePlaylist(w);
    BigFilePath_lbl =
        label(w, w, QString(), {5, 537, 585, 18}, {.size = 10, .color = QColor(196, 196, 196)});
    // Created last; its signals are connected in BindEvents.
    autosocket = new TCPSocket(this);
}

// The playlist grid with its design-time settings.
void Window1::CreatePlaylist(QWidget *surface)
{
    // Like the black rectangle, the grid overhangs the surface by a pixel at each side.
    CSchedList = place<CustomCellListbox>(surface, surface, -1, 373, 752, 167);
    CSchedList->setColumnCount(20);
    CSchedList->setHasHeading(true);
    CSchedList->setInitialHeadings(QStringLiteral("OK\t\tClip Name\t\t\tDuration\tTRT"));
    // Of the 20 columns, only 0, 2, 5 and 6 have a width or a star here. Event_Resized later gives
    // column 2 whatever columns 0, 5 and 6 leave.
    CSchedList->setColumnWidths(QStringLiteral("25,0,*,0,0,75,75,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    CSchedList->setTextSize(12);
    CSchedList->EnableDragReorder = true;
    CSchedList->alternateRows = true;
    CSchedList->alternateColor = QColor(237, 243, 255);
    CSchedList->displayRowSeparator = true;
    CSchedList->displayColumnSeparator = true;
    CSchedList->separatorColor = QColor(238, 238, 238);
    CSchedList->useGradientSelection = true;
    CSchedList->enableMouseOver = false;
}

// The keys start in the playlist; Tab goes from it through the list's buttons, the transport and
// then the mode boxes and pop-ups.
void Window1::setKeyboardOrder()
{
    QWidget *const order[] = {CSchedList,
                              OpenSched_bt,
                              cschedadd,
                              cscheddelete,
                              cSchedUp,
                              cSchedDwn,
                              cschededitio,
                              BevelButton1,
                              Jpause_bt,
                              PLay_bt,
                              Jump_bt,
                              PAUSE_BT,
                              Pauseend_bt,
                              STOP_BT};
    // Chains each control to the next. Focus goes to the list only after the chain is set, so the
    // keys start there.
    for (size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    CSchedList->setFocus();
}

void Window1::BindEvents()
{
    auto onPress = [](QAbstractButton *button, auto handler) {
        // Handlers run on pressed, not clicked, and get the cursor position mapped into the
        // button, before any release.
        QObject::connect(button, &QAbstractButton::pressed, button, [button, handler] {
            const QPoint at = button->mapFromGlobal(QCursor::pos());
            handler(at.x(), at.y());
            // A press that hid its own button (STOP stops playout, which hides STOP) never gets
            // the release: the button would stay down, and be drawn pressed when next shown.
            if (!button->isVisible()) {
                button->setDown(false);
            }
        });
    };
    onPress(PLay_bt, [this](int x, int y) { return PLay_bt_MouseDown(x, y); });
    onPress(PAUSE_BT, [this](int x, int y) { return PAUSE_BT_MouseDown(x, y); });
    onPress(STOP_BT, [this](int x, int y) { return STOP_BT_MouseDown(x, y); });
    onPress(Jump_bt, [this](int x, int y) { return Jump_bt_MouseDown(x, y); });
    onPress(Jpause_bt, [this](int x, int y) { return Jpause_bt_MouseDown(x, y); });
    onPress(Pauseend_bt, [this](int x, int y) { return Pauseend_bt_MouseDown(x, y); });
    // The mode boxes announce a press of the mouse only: a key that toggles them says nothing.
    Loop_bt->installEventFilter(this);
    Automode_bt->installEventFilter(this);
    connect(syncbt, &QCheckBox::toggled, this, [this] { syncbt_Action(); });
    connect(Autotight_bt, &QCheckBox::toggled, this, [this] { Autotight_bt_Action(); });
    connect(cschedadd, &QPushButton::clicked, this, [this] { cschedadd_Action(); });
    // cschededitio has no clicked signal, so its press comes through the MouseDown hook.
    cschededitio->MouseDown = [this](int x, int y) { return cschededitio_MouseDown(x, y); };
    connect(cscheddelete, &QPushButton::clicked, this, [this] { cscheddelete_Action(); });
    connect(cSchedUp, &QPushButton::clicked, this, [this] { cSchedUp_Action(); });
    connect(cSchedDwn, &QPushButton::clicked, this, [this] { cSchedDwn_Action(); });
    connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
    connect(OpenSched_bt, &QPushButton::clicked, this, [this] { OpenSched_bt_Action(); });

    setuprelay();
    connect(autosocket, &QTcpSocket::connected, this, [this] { autosocket_Connected(); });
    connect(autosocket, &QTcpSocket::errorOccurred, this, [this] { autosocket_Error(); });
    connect(autosocket, &QTcpSocket::readyRead, this, [this] { autosocket_DataAvailable(); });
    // The output's clock thread writes the link through a descriptor of its own: it goes with
    // the connection.
    connect(autosocket, &QTcpSocket::stateChanged, this, [](QAbstractSocket::SocketState state) {
        // Any state other than connected, the connecting states included, drops the link.
        if (state != QAbstractSocket::ConnectedState) {
            Automation::get().droplink();
        }
    });

    CustomCellListbox *grid = CSchedList;
    connect(grid, &CustomCellListbox::Change, this, [this] { CSchedList_Change(); });
    grid->KeyDown = [this](const QString &key) { return CSchedList_KeyDown(key); };
    grid->HeaderPressed = [this](int column) { return CSchedList_HeaderPressed(column); };
    grid->DragRow = [this](int row) { return CSchedList_DragRow(row); };
    grid->DragReorderRows = [this](int newPosition, int parentRow) {
        return CSchedList_DragReorderRows(newPosition, parentRow);
    };
    grid->DropObject = [this](int action) { CSchedList_DropObject(action); };
    grid->DoubleClick = [this] { CSchedList_DoubleClick(); };
    grid->CellClick = [this](int row, int column, int x, int y) {
        return CSchedList_CellClick(row, column, x, y);
    };
    grid->CellTextPaint = [this](QPainter &g, QSize size, int row, int column, int x, int y) {
        return CSchedList_CellTextPaint(g, size, row, column, x, y);
    };
    // Runs after every grid hook is set.
    CSchedList_Open();
}

// ---- Window events ----

void Window1::Event_Open()
{
    // startup runs once, however often Event_Open is called.
    if (m_opened) {
        return;
    }
    m_opened = true;
    startup();
}

void Window1::Event_Close()
{
    Globals &g = Globals::get();
    // Prefs are written and bookcutoff runs before the state turns STOPPED and the video output is
    // told to Cease; a missing output is skipped.
    EasyPrefs::get().WritePrefsFile();
    bookcutoff();
    g.videostate = QStringLiteral("STOPPED");
    if (g.m_oVOUT) {
        g.m_oVOUT->Cease();
    }
    g.debugconsole(QStringLiteral("TAVRO DV:End Application"));
}

bool Window1::confirmquit() const
{
    const Globals &g = Globals::get();
    // Asks only while videostate is PLAYING or PAUSED; otherwise it returns true without a dialog.
    const bool onAir = sameText(g.videostate, "PLAYING") || sameText(g.videostate, "PAUSED");
    return !onAir
           || DialogService::current().confirm(
               QStringLiteral("Quit TAVRO DV?"), QStringLiteral("Quit"), QStringLiteral("Cancel"));
}

bool Window1::confirmstopfor(const QString &change) const
{
    const Globals &g = Globals::get();
    // Returns true at once when stopped. Otherwise it returns the dialog's answer, and the change
    // text starts the question: a change "X" asks "X stops playout. Stop playout now?".
    return sameText(g.videostate, "STOPPED")
           || DialogService::current().confirm(
               change + QStringLiteral(" stops playout. Stop playout now?"),
               QStringLiteral("Stop Playout"),
               QStringLiteral("Cancel"));
}

// The window manager's close (title bar, keyboard) ends the program as File › Quit does, after a
// question while something is on air. The quit itself closes the window again, and then it goes.
void Window1::closeEvent(QCloseEvent *event)
{
    Globals &g = Globals::get();
    // While quitting is unset, every close is ignored, whether or not it is confirmed. Once
    // quitting is set, the close runs Event_Close and the base close, which accepts it.
    if (!g.quitting) {
        event->ignore();
        if (!confirmquit()) {
            return;
        }
        // After this close has ended: the quit closes every window, this one among them.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Globals::get().quitanswered = true; // asked above
                FileQuit()->setEnabled(true);       // the close quits whatever the menu shows
                Menubar2::get().choose(FileQuit());
            },
            Qt::QueuedConnection);
        return;
    }
    Event_Close();
    QMainWindow::closeEvent(event);
}

void Window1::Event_Resized()
{
    // Column 2 takes the surface width less columns 0, 5 and 6. Example: at 750 wide, with
    // gridfontsize 12 giving 60 and 70 and column 0 at 25, it gets 595. In automation mode the
    // widths stay as sizecolumns set them.
    if (!Automation::get().automationon) {
        CSchedList->setColumnWidthActual(2,
                                         centralWidget()->width() - CSchedList->ColumnWidthActual(5)
                                             - CSchedList->ColumnWidthActual(6)
                                             - CSchedList->ColumnWidthActual(0));
    }
}

void Window1::Event_Resizing() {}

bool Window1::Event_MouseDown(int, int)
{
    // eventFilter returns this result, and true stops Qt from delivering the press to the surface.
    return true;
}

bool Window1::Event_KeyDown(const QString &)
{
    // false lets the key go on to the surface.
    return false;
}

bool Window1::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == Loop_bt || watched == Automode_bt) && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The position is in the box's own coordinates.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (watched == Loop_bt) {
            Loop_bt_MouseDown(at.x(), at.y());
        } else {
            Automode_bt_MouseDown(at.x(), at.y());
        }
        return false; // the press goes on as an ordinary click: the box toggles
    }
    if (watched == centralWidget()) {
        // Anchoring runs first, so Event_Resized fits column 2 against the grid's new width.
        if (event->type() == QEvent::Resize) {
            anchorControls(static_cast<QResizeEvent *>(event)->size());
            Event_Resized();
        } else if (event->type() == QEvent::MouseButtonPress) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            return Event_MouseDown(at.x(), at.y());
        } else if (event->type() == QEvent::KeyPress) {
            return Event_KeyDown(static_cast<QKeyEvent *>(event)->text());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Window1::anchorControls(const QSize &surface)
{
    // Extra width stretches the black rectangle, both panels, the grid and the path label; extra
    // height only deepens the grid and moves the path label down. Example: 850 by 600 gives grow
    // 100 and rise 41, a grid 852 by 208 and the label at y 578, 685 wide. At the 350 minimum the
    // grid's height is held at 0.
    const int grow = surface.width() - kDesignWidth;
    const int rise = surface.height() - kDesignHeight;
    Rectangle1->resize(751 + grow, 368);
    Placard1->resize(368 + grow, 164);
    Placard2->resize(368 + grow, 182);
    CSchedList->resize(752 + grow, std::max(0, 167 + rise));
    BigFilePath_lbl->setGeometry(5, 537 + rise, 585 + grow, 18);
}

// ---- Column sizing ----

void Window1::sizecolumns()
{
    // Widths follow the grid font size: with gridfontsize 12, columns 5 and 6 get 60 and 70. In
    // automation mode columns 15 and 16 get 99 and 35 (12 * 8.3 truncated); otherwise column 2 is
    // refitted.
    const int s = Globals::get().gridfontsize;
    CSchedList->setColumnWidthActual(5, 5 * s);
    CSchedList->setColumnWidthActual(6, 5 * s + 10);
    for (int column = 7; column <= 14; ++column) {
        CSchedList->setColumnWidthActual(column, 0);
    }
    if (Automation::get().automationon) {
        CSchedList->setColumnWidthActual(15, static_cast<int>(s * 8.3));
        CSchedList->setColumnWidthActual(16, 35);
    } else {
        Event_Resized();
    }
}

void Window1::Showclipcount()
{
    // Shows the row count in column 2's heading, for example "Clip Name (12 items)".
    CSchedList->setHeading(2,
                           QStringLiteral("Clip Name (") + QString::number(CSchedList->ListCount())
                               + QStringLiteral(" items)"));
}

// ---- The playlist grid's events ----

void Window1::CSchedList_Open()
{
    CSchedList->setColumnAlignment(0, 2);
}

void Window1::CSchedList_Change()
{
    const int row = CSchedList->ListIndex();
    // ListIndex -1 means nothing is selected. The path label then keeps its last text, and the
    // info, up and down buttons are disabled.
    if (row > -1) {
        // Column 1 of the row, which the grid shows at width 0, supplies the path line's text.
        BigFilePath_lbl->setText(CSchedList->Cell(row, 1));
    }
    cschededitio->setEnabled(row > -1);
    cSchedUp->setEnabled(row > -1);
    cSchedDwn->setEnabled(row > -1);
    // At rest, PLAY would start from the row chosen: the clocks show what that plays.
    if (playoutatrest()) {
        showstoppedclocks();
    }
}

bool Window1::CSchedList_KeyDown(const QString &key)
{
    // Character code 8 removes the selected row. The handler always returns false.
    if (key == QString(QChar(8))) {
        doremoverow();
    }
    return false;
}

bool Window1::CSchedList_HeaderPressed(int)
{
    return true;
}

bool Window1::CSchedList_DragRow(int row)
{
    // The row on air and the rows above it stay where they are.
    if (currow < row) {
        // Saved for CSchedList_DropObject; true allows the drag.
        mydragrow = row;
        return true;
    }
    return false;
}

bool Window1::CSchedList_DragReorderRows(int newPosition, int)
{
    // Only records the target for the drop that follows.
    mynewposition = newPosition;
    return false;
}

// Keeps currow on the item on air after a row moved from d to before position n (counted in the
// list as it was before the move).
void Window1::CSchedList_DropObject(int)
{
    const int d = mydragrow;
    const int n = mynewposition;
    const int c = currow;
    if (d == c) {
        // Examples with currow 5: row 5 moved to position 8 gives 7; row 2 dropped at 8 gives 4;
        // row 9 dropped at 3 gives 6; row 9 dropped at 7 leaves 5.
        currow = d < n ? n - 1 : n;
    } else if (d < c) {
        // A row from above dropped right before the row on air leaves it where it was.
        currow = n > c ? c - 1 : c;
    } else if (n <= c) {
        currow = c + 1;
    }
    // Totals are recomputed from the first row the move touched, the smaller of n and d: 3 for row
    // 9 dropped at 3.
    additup(n < d ? n : d);
}

void Window1::CSchedList_DoubleClick()
{
    // With Alt, the selected row, or -1, goes to dosetfile with an empty text. Without Alt, only a
    // double-click with no row selected plays: doplay(-1, ...).
    if (QGuiApplication::keyboardModifiers() & Qt::AltModifier) {
        dosetfile(CSchedList->ListIndex(), QString());
        return;
    }
    if (CSchedList->ListIndex() < 0) {
        // stopped compares videostate to STOPPED, ignoring case.
        const bool stopped =
            Globals::get().videostate.compare(QStringLiteral("STOPPED"), Qt::CaseInsensitive) == 0;
        doplay(-1, stopped, false);
    }
}

bool Window1::CSchedList_CellClick(int row, int, int, int)
{
    // With Alt, a click shows its row in the browser; the handler always returns false.
    if (QGuiApplication::keyboardModifiers() & Qt::AltModifier) {
        showrowinbrowser(row);
    }
    return false;
}

bool Window1::CSchedList_CellTextPaint(QPainter &g, QSize size, int row, int column, int, int)
{
    // Only column 0 is painted here; other columns return false at once.
    if (column != 0) {
        return false;
    }
    const QString status = CSchedList->Cell(row, 7);
    QColor fill(255, 255, 0);
    // The status in column 7 picks the fill: "0" red, "1" green, "2" orange, and any other text,
    // empty included, yellow.
    if (status == QStringLiteral("0")) {
        fill = QColor(255, 0, 0);
    } else if (status == QStringLiteral("1")) {
        fill = QColor(0, 255, 0);
    } else if (status == QStringLiteral("2")) {
        fill = QColor(255, 127, 0);
    }
    g.fillRect(QRect(QPoint(0, 0), size), fill);
    g.setPen(Qt::black);
    // The text is drawn at the grid's own text size.
    g.setFont(nearestFont(QStringLiteral("Arial"), CSchedList->TextSize()));
    // Drawn on the cell's top edge as its baseline; the grid's centred text follows.
    g.drawText(10, 0, CSchedList->Cell(row, column));
    return false;
}

void Window1::cscheddelete_Action()
{
    doremoverow();
}

void Window1::cSchedUp_Action()
{
    // ListIndex may be -1 when nothing is selected; shiftup receives it unchanged.
    shiftup(CSchedList->ListIndex());
}

void Window1::cSchedDwn_Action()
{
    // As with shiftup, -1 is passed on when nothing is selected.
    shiftdown(CSchedList->ListIndex());
}
