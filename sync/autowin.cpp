/*
 * A tool window over the main window that shows and drives the automation link: pending events, a
 * connection lamp, program and preview input buttons, logo and GPI boxes, keyer buttons and the
 * manual-switch choices. Presses on the button groups and check boxes are caught in eventFilter
 * and sent, through m_pressHandlers, to a handler that gets the control's index; the handler calls
 * Automation and sets the panel's own controls. Automation's state comes back through
 * setinitialvalues, refreshevents and the set...bt methods. Globals::autowinopen records whether
 * the panel is open, and opened() hands the panel out only then, so outside callers reach it
 * without creating it.
 */
#include "sync/autowin.h"

#include "console/CaptionFont.h"
#include "console/ColorBT.h"
#include "console/NearestFont.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "core/NextEventLabel.h"
#include "platform/WindowPlacement.h"
#include "sync/Automation.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {
// The tops arrays in CreateControls hold exactly kLogos and kGpis entries, and the inputs are laid
// out four to a row, so these counts and those arrays change together.
constexpr int kInputs = 12;
constexpr int kLogos = 10;
constexpr int kGpis = 8;

// The lamp colours fill the connection lamp in setinitialvalues; kOnColor and kOffColor become
// every ColorBT's on and off colours.
const QColor kLampUp(0, 255, 0);
const QColor kLampDown(255, 0, 0);
const QColor kOnColor(0, 205, 0);
const QColor kOffColor(237, 0, 46);
// The selected inputs in the colours of a tally, red on program and green on preview, dark enough
// for a white caption to read at a glance and for the button to stand out from the others.
const QColor kProgramTally(200, 0, 0);
const QColor kPreviewTally(0, 120, 0);

QFont smallFont()
{
    return nearestFont(QStringLiteral("System"), 10);
}

QFont systemFont()
{
    return nearestFont(QStringLiteral("System"), 12);
}

// Each control is made a child of parent, so Qt deletes it with the panel.
template <typename T>
T *place(QWidget *parent, int left, int top, int width, int height, const QFont &font)
{
    auto *control = new T(parent);
    control->setGeometry(left, top, width, height);
    control->setFont(font);
    // Every press goes through its handler: keyboard activation would bypass it.
    control->setFocusPolicy(Qt::NoFocus);
    return control;
}

StaticText *label(QWidget *parent, const QString &text, QRect where, const QFont &font)
{
    auto *control =
        place<StaticText>(parent, where.x(), where.y(), where.width(), where.height(), font);
    control->setText(text);
    return control;
}

ColorBT *colorButton(QWidget *parent,
                     QRect where,
                     int fontsize,
                     const QString &ontext,
                     const QString &offtext,
                     const QColor &inicolor)
{
    auto *button =
        place<ColorBT>(parent, where.x(), where.y(), where.width(), where.height(), systemFont());
    button->fontsize = fontsize;
    button->Oncolor = kOnColor;
    button->offcolor = kOffColor;
    button->inicolor = inicolor;
    button->ontext = ontext;
    button->offtext = offtext;
    return button;
}

// The look of a selected (down) input button; an input not selected keeps the platform's look.
void showSelectionIn(BevelButton *button, const QColor &tally)
{
    // Only the :checked state is styled, so a button that selectOnly unchecks returns to the
    // platform's look; tally.name() gives "#rrggbb", so kProgramTally (200, 0, 0) becomes
    // "#c80000".
    button->setStyleSheet(
        QStringLiteral("QPushButton:checked { background-color: %1; color: white; "
                       "border: 2px solid black; border-radius: 3px; }")
            .arg(tally.name()));
}

// One button of a group down, the others up; none when index is outside the group.
void selectOnly(const QVector<BevelButton *> &buttons, int index)
{
    // For example, index 2 checks the third button and unchecks the rest, and index -1, which
    // setswitcherbt(0) passes, unchecks every button.
    for (int i = 0; i < buttons.size(); ++i) {
        buttons[i]->setChecked(i == index);
    }
}

} // namespace

autowin &autowin::get()
{
    // made is read before SharedInstance::get(), which may create the panel, so only the call that
    // made it shows it.
    const bool made = !exists();
    autowin &panel = SharedInstance::get();
    if (made) {
        panel.show();
    }
    return panel;
}

autowin &autowin::beside(Window1 &main)
{
    // As in get(): only the call that creates the panel places it beside main and shows it.
    const bool made = !exists();
    autowin &panel = SharedInstance::get();
    if (made) {
        placeBesideOf(&panel, &main, kGapBeside, Side::Right);
        // Made at start-up before the main window is shown, it opens just after it.
        showWithOwner(&panel, &main);
    }
    return panel;
}

void autowin::openShared()
{
    // The next-event label writer is registered before Event_Open marks the panel open and loads
    // Automation's state into it.
    setNextEventLabelWriter(&autowin::shownexttime);
    Event_Open();
}

autowin *autowin::opened()
{
    // autowinopen is tested first, and get() is reached only when a panel exists, so this never
    // creates or shows a panel.
    return Globals::get().autowinopen && exists() ? &get() : nullptr;
}

void autowin::shownexttime(const QString &text)
{
    // Text sent while the panel is not open is dropped, not kept for later.
    if (autowin *panel = opened()) {
        panel->nexttimedis->setText(text);
    }
}

autowin::autowin()
    : QWidget(&Window1::get(),
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::WindowMinimizeButtonHint)
{
    setWindowTitle(QStringLiteral("Automation"));
    // As a Qt::Tool child of the main window, the panel does not end the application when it is
    // closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(512, 564);
    CreateControls();
    // Switch_bt_Open indexes Switch_bt, so it must run after CreateControls has filled it.
    for (int i = 0; i < kInputs; ++i) {
        Switch_bt_Open(i);
    }
    AutoOnOff_Open();
    fitCaptions(this);
    // The event clock and the buttons stay in sight of a window the program opens beside it.
    keepClear({nexttimedis, nexteventdis}, Need::Clocks);
    QList<QWidget *> buttons = {AutoOnOff, DskOnOff, LogoOnOff};
    for (const auto *group : {&Switch_bt, &Preview_bt}) {
        buttons.append(QList<QWidget *>(group->begin(), group->end()));
    }
    for (const auto *group : {&Logobox, &GPIBox}) {
        buttons.append(QList<QWidget *>(group->begin(), group->end()));
    }
    keepClear(buttons, Need::Buttons);
    keepClear({eventlist}, Need::Lists);
}

autowin::~autowin()
{
    // A panel closed through closeEvent has already cleared the flag in Event_Close; this clears
    // it when the shared panel is destroyed without being closed first.
    if (isShared()) {
        Globals::get().autowinopen = false;
    }
}

void autowin::CreateControls()
{
    const QFont small = smallFont();
    const QFont normal = systemFont();
    // All geometry is in fixed pixels inside the 512 x 564 window that the constructor sets.
    nexttimedis = label(this, QStringLiteral("00:00:00.00"), {10, 10, 87, 20}, normal);
    nexteventdis = label(this, QString(), {99, 10, 238, 20}, normal);
    CleatautoList_bt = place<BevelButton>(this, 287, 26, 50, 16, small);
    CleatautoList_bt->setText(QStringLiteral("Clear"));
    CleatautoList_bt->setToolTip(QStringLiteral("Clear out pending automation commands"));
    connect(CleatautoList_bt, &QPushButton::clicked, this, [this] { CleatautoList_bt_Action(); });

    // refreshevents fills three columns: the event time in frames (hidden), that time as
    // displayed, and the description.
    eventlist = place<QTreeWidget>(this, 10, 42, 327, 126, small);
    eventlist->setColumnCount(3);
    eventlist->setHeaderHidden(true);
    eventlist->setRootIsDecorated(false);
    eventlist->setSelectionMode(QAbstractItemView::SingleSelection);
    eventlist->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    eventlist->setColumnHidden(0, true);
    eventlist->setColumnWidth(1, 90);
    eventlist->header()->setStretchLastSection(true);
    eventlist->setToolTip(QStringLiteral("Pending automation events"));

    StaticText1 = label(this, QStringLiteral("Status:"), {377, 10, 100, 20}, normal);
    autocondis = place<Rectangle>(this, 500, 0, 12, 12, normal);
    autocondis->setToolTip(QStringLiteral("Connection Status to TAVRODC application."));

    const int logoTops[kLogos] = {30, 51, 72, 94, 115, 136, 158, 179, 200, 222};
    for (int i = 0; i < kLogos; ++i) {
        auto *box = place<CheckBox>(this, 350, logoTops[i], 75, 20, normal);
        box->setText(QStringLiteral("Logo ") + QString::number(i + 1));
        Logobox.append(box);
    }
    const int gpiTops[kGpis] = {31, 58, 85, 112, 140, 167, 194, 222};
    for (int g = 0; g < kGpis; ++g) {
        auto *box = place<CheckBox>(this, 437, gpiTops[g], g == 0 ? 53 : 66, 20, normal);
        box->setText(QStringLiteral("GPI ") + QString::number(g + 1));
        GPIBox.append(box);
    }

    AutoOnOff = colorButton(this,
                            {10, 180, 143, 61},
                            18,
                            QStringLiteral("Automation On"),
                            QStringLiteral("Automation Off"),
                            QColor(255, 249, 33));
    DskOnOff = colorButton(this,
                           {163, 179, 69, 62},
                           14,
                           QStringLiteral("DSK ON"),
                           QStringLiteral("DSK OFF"),
                           QColor(255, 242, 0));
    LogoOnOff = colorButton(this,
                            {244, 179, 93, 62},
                            14,
                            QStringLiteral("Logo Key On"),
                            QStringLiteral("Logo Key Off"),
                            QColor(255, 242, 0));
    for (ColorBT *keyer : {DskOnOff, LogoOnOff}) {
        keyer->setToolTip(QStringLiteral("Click to toggle key status"));
    }
    // ColorBT passes press coordinates, which these handlers ignore.
    DskOnOff->MouseDown = [this](int, int) { return DskOnOff_MouseDown(); };
    LogoOnOff->MouseDown = [this](int, int) { return LogoOnOff_MouseDown(); };

    StaticText2 =
        label(this, QStringLiteral("On Manual switch from server"), {10, 254, 153, 20}, small);
    StaticText3 =
        label(this, QStringLiteral("On Manual switch to server"), {175, 253, 153, 20}, small);
    switchfrom_pop = place<PopupMenu>(this, 11, 274, 152, 20, small);
    switchfrom_pop->addItems({QStringLiteral("Pause"),
                              QStringLiteral("Recue"),
                              QStringLiteral("Cue Next"),
                              QStringLiteral("Keep Playing")});
    switchto_pop = place<PopupMenu>(this, 175, 274, 152, 20, small);
    switchto_pop->addItems({QStringLiteral("Unpause"),
                            QStringLiteral("Play Selected Item"),
                            QStringLiteral("Do Nothing")});
    // Connected only after addItems, so filling the menus does not write index 0 into Automation's
    // settings.
    connect(
        switchfrom_pop, &QComboBox::currentIndexChanged, this, [this] { switchfrom_pop_Change(); });
    connect(switchto_pop, &QComboBox::currentIndexChanged, this, [this] { switchto_pop_Change(); });

    lkeyon_check = place<CheckBox>(this, 350, 263, 100, 35, normal);
    lkeyon_check->setText(QStringLiteral("Logo Key Always On"));
    lkeyon_check->setToolTip(QStringLiteral("If on, the system will ignore the indivdual clip key "
                                            "settings and always keep the logo key on."));

    // For example, input i = 5 goes to column 5 % 4 = 1 (left 129) and row 5 / 4 = 1 (top 396),
    // with its preview button 50 pixels lower at 446.
    const int lefts[4] = {2, 129, 256, 383};
    const int programTops[3] = {311, 396, 482};
    for (int i = 0; i < kInputs; ++i) {
        const int left = lefts[i % 4];
        const int top = programTops[i / 4];
        auto *program = place<BevelButton>(this, left, top, 125, 50, normal);
        program->setText(QStringLiteral("Input ") + QString::number(i + 1));
        program->setCheckable(true);
        showSelectionIn(program, kProgramTally);
        Switch_bt.append(program);
        auto *preview = place<BevelButton>(this, left, top + 50, 125, 25, normal);
        preview->setText(QStringLiteral("Preview #") + QString::number(i + 1));
        preview->setCheckable(true);
        showSelectionIn(preview, kPreviewTally);
        Preview_bt.append(preview);
    }

    onPress(Switch_bt, &autowin::Switch_bt_MouseDown);
    onPress(Preview_bt, &autowin::Preview_bt_MouseDown);
    onPress(Logobox, &autowin::Logobox_MouseDown);
    onPress(GPIBox, &autowin::GPIBox_MouseDown);
    // The single check box has no index, so it is registered by hand rather than through onPress.
    m_pressHandlers.insert(lkeyon_check, [this] { return lkeyon_check_MouseDown(); });
    lkeyon_check->installEventFilter(this);
}

template <typename T>
void autowin::onPress(const QVector<T *> &controls, bool (autowin::*handler)(int))
{
    for (int i = 0; i < controls.size(); ++i) {
        // The member handler and the index are captured together: a press on controls[3] calls
        // (this->*handler)(3).
        m_pressHandlers.insert(controls[i], [this, handler, i] { return (this->*handler)(i); });
        controls[i]->installEventFilter(this);
    }
}

bool autowin::eventFilter(QObject *watched, QEvent *event)
{
    // A double click is a second press.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const auto handler = m_pressHandlers.constFind(watched);
        if (press->button() == Qt::LeftButton && handler != m_pressHandlers.cend()) {
            // The handler's result is the filter's result: true swallows the press so the control
            // never toggles itself, while false lets the check box or button go on to change its
            // own state.
            return (*handler)();
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool autowin::Switch_bt_MouseDown(int index)
{
    // Automation gets the 1-based input number; returning true keeps the button from toggling
    // itself, and selectOnly sets the group's state instead.
    Automation::get().doswitch(index + 1);
    selectOnly(Switch_bt, index);
    return true;
}

void autowin::Switch_bt_Open(int index)
{
    const QStringList &labels = Automation::get().switchlabels;
    // Entry 0 of switchlabels is not used: input i takes labels[i + 1], and a missing or empty
    // entry leaves the text "Input n" from CreateControls.
    if (index + 1 < labels.size() && !labels[index + 1].isEmpty()) {
        Switch_bt[index]->setText(labels[index + 1]);
    }
}

bool autowin::Logobox_MouseDown(int index)
{
    // The box has not yet toggled when this runs, so the new state is the opposite of isChecked();
    // returning false lets the press toggle it to match.
    Automation::get().dologo(index + 1, !Logobox[index]->isChecked());
    return false;
}

bool autowin::Preview_bt_MouseDown(int index)
{
    Automation::get().dopreview(index + 1);
    selectOnly(Preview_bt, index);
    return true;
}

void autowin::AutoOnOff_Open()
{
    AutoOnOff->setstate(-1);
    AutoOnOff->setstate(Automation::get().automationon ? 1 : 0);
}

bool autowin::DskOnOff_MouseDown()
{
    // The keyer states as the panel shows them; the buttons flip whether or not a line went out.
    const int logokey = LogoOnOff->state;
    // A DSK state of 1 becomes 0 and any other state becomes 1, and the logo key is sent
    // unchanged.
    const int dsk = DskOnOff->state == 1 ? 0 : 1;
    Automation::get().dokeys(dsk, logokey);
    DskOnOff->setstate(dsk);
    return false;
}

bool autowin::LogoOnOff_MouseDown()
{
    const int dsk = DskOnOff->state;
    // Mirrors DskOnOff_MouseDown: the logo key flips and the DSK state is sent as it stands.
    const int logokey = LogoOnOff->state == 1 ? 0 : 1;
    Automation::get().dokeys(dsk, logokey);
    LogoOnOff->setstate(logokey);
    return false;
}

bool autowin::GPIBox_MouseDown(int index)
{
    // As with the logo boxes, the requested state is the opposite of the box's state before the
    // press.
    Automation::get().dogpi(index, !GPIBox[index]->isChecked());
    return false;
}

void autowin::CleatautoList_bt_Action()
{
    Automation::get().clearevents();
}

void autowin::switchfrom_pop_Change()
{
    Automation::get().onmanswitchfrom = switchfrom_pop->currentIndex();
}

void autowin::switchto_pop_Change()
{
    Automation::get().onmanswitchto = switchto_pop->currentIndex();
}

bool autowin::lkeyon_check_MouseDown()
{
    // Memory only: the preference is not written.
    Automation::get().logokeyalwayson = !lkeyon_check->isChecked();
    return false;
}

void autowin::Event_Open()
{
    Globals::get().autowinopen = true;
    setinitialvalues();
}

void autowin::Event_Close()
{
    Globals::get().autowinopen = false;
}

void autowin::closeEvent(QCloseEvent *event)
{
    // The open flag is cleared and the panel stops being the shared instance before its deletion
    // is queued, so deletion waits until control returns to the event loop rather than happening
    // inside this handler.
    Event_Close();
    stopSharing();
    deleteLater();
    QWidget::closeEvent(event);
}

void autowin::refreshevents()
{
    const Automation &a = Automation::get();
    const Globals &g = Globals::get();
    nexteventdis->setText(a.nexteventdesc);
    eventlist->clear();
    // eventdesccue may be shorter than eventtimecue; events without a description get an empty
    // one, and framestodistime turns each frame count into the displayed time.
    for (qsizetype i = 0; i < a.eventtimecue.size(); ++i) {
        const double time = a.eventtimecue[i];
        const QString desc = i < a.eventdesccue.size() ? a.eventdesccue[i] : QString();
        new QTreeWidgetItem(eventlist, {QString::number(time), g.framestodistime(time), desc});
    }
}

void autowin::setswitcherbt(int n)
{
    // n is 1-based: 0, or any number past the last input, unchecks every button.
    selectOnly(Switch_bt, n - 1);
}

void autowin::setpreviewbt(int n)
{
    selectOnly(Preview_bt, n - 1);
}

void autowin::setlogobt(int n, int state)
{
    // A logo number outside 1..Logobox.size() is ignored.
    if (n >= 1 && n <= Logobox.size()) {
        Logobox[n - 1]->setChecked(state == 1);
    }
}

void autowin::setinitialvalues()
{
    Automation &a = Automation::get();
    autocondis->setFillColor(a.autosockconnected ? kLampUp : kLampDown);
    setswitcherbt(a.curprogram);
    setpreviewbt(a.curpreview);
    for (int n = 1; n <= kLogos; ++n) {
        // Reads curlogos[1] through curlogos[10] and sets each box through Automation::setlogo_bt.
        a.setlogo_bt(n, a.curlogos[n] == 1);
    }
    DskOnOff->setstate(a.curdskstate);
    LogoOnOff->setstate(a.curlogokeystate);
    lkeyon_check->setChecked(a.logokeyalwayson);
}

void autowin::setgpibt(int n, int state)
{
    if (n >= 1 && n <= GPIBox.size()) {
        GPIBox[n - 1]->setChecked(state == 1);
    }
}

void autowin::refreshlabels()
{
    const QStringList &labels = Automation::get().switchlabels;
    for (int i = 0; i < kInputs; ++i) {
        // Unlike Switch_bt_Open, an empty or missing label here resets the button to "Input #n".
        const QString label = i + 1 < labels.size() ? labels[i + 1] : QString();
        Switch_bt[i]->setText(label.isEmpty() ? QStringLiteral("Input #") + QString::number(i + 1)
                                              : label);
    }
}
