/*
 * Lets the operator pick a video output device and one of its display modes, shows the mode's
 * details, and, for the device named "Screen", a sound output. createListed hands the dialog a
 * VideoOutComponent and the audio outputs, then PopulateWindow lists the devices and selects the
 * saved ones. Picking a device refills the modes and chooses the first; picking a mode shows its
 * details. Code-made selections go through choose, which silences the popup and calls the handler
 * itself. OK stores the choice in Globals, stops playout if needed, saves the preferences and sets
 * the output up again; every way out hides and deletes the dialog.
 */
#include "settings/Window2.h"

#include "console/CaptionFont.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "platform/DialogService.h"
#include "platform/WindowPlacement.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"

#include <QGroupBox>
#include <QScreen>

#include <exception>

namespace {
// Pixel types up to this are bit depths, shown as numbers; above it they are four-character codes.
constexpr qint32 kLargestDepth = 40;

// Positions are given in window coordinates, as the layout counts them, and moved into the
// parent's own. A label at 210,157 in GroupBox2, which sits at 205,114, lands at 5,43 inside the
// box.
StaticText *label(QWidget *parent, const QString &text, int left, int top, int width)
{
    auto *l = new StaticText(text, parent);
    const QPoint origin = parent->mapTo(parent->window(), QPoint(0, 0));
    l->setGeometry(left - origin.x(), top - origin.y(), width, 20);
    return l;
}
} // namespace

// Parented to the main window, so Qt deletes it with that window if it is still open. It lists
// nothing until SetupComponent and PopulateWindow are called, as createListed does.
Window2 *Window2::create()
{
    auto *dialog = new Window2(&Window1::get());
    bringForward(dialog);
    return dialog;
}

// The component must be set before PopulateWindow, which returns at once without one.
Window2 *Window2::createListed()
{
    Window2 *dialog = create();
    dialog->SetupComponent(std::make_shared<VideoOutComponent>());
    dialog->setAudioOutputs(media::AudioDevice::outputs());
    dialog->PopulateWindow();
    return dialog;
}

Window2::Window2(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::WindowMinimizeButtonHint)
{
    Menubar2::get().attach(this);
    setWindowTitle(QStringLiteral("Video Output Component Settings"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    setFixedSize(405, 285);
    QFont font = this->font();
    font.setPixelSize(12); // a point a pixel, as the layout counts
    setFont(font);

    PopupMenu1 = new PopupMenu(this);
    PopupMenu1->setGeometry(205, 33, 192, 20);
    StaticText1 = label(this, QStringLiteral("Component:"), 88, 33, 100);
    PopupMenu2 = new PopupMenu(this);
    PopupMenu2->setGeometry(205, 65, 192, 21);
    StaticText2 = label(this, QStringLiteral("Formats:"), 88, 65, 100);
    GroupBox1 = new QGroupBox(QStringLiteral("Display Mode"), this);
    GroupBox1->setGeometry(11, 114, 187, 119);
    GroupBox1->lower(); // it frames the labels that follow; they are not its children
    StaticText3 = label(this, QStringLiteral("Dimensions:"), 20, 135, 100);
    StaticText4 = label(this, QStringLiteral("Resolution:"), 20, 157, 100);
    StaticText5 = label(this, QStringLiteral("Refresh Rate:"), 20, 181, 100);
    StaticText6 = label(this, QStringLiteral("Pixel Type:"), 20, 205, 100);
    StaticText7 = label(this, QStringLiteral("720 X 340"), 120, 135, 100);
    StaticText8 = label(this, QStringLiteral("72"), 120, 157, 100);
    StaticText9 = label(this, QStringLiteral("29.00"), 120, 181, 100);
    StaticText10 = label(this, QStringLiteral("dv"), 120, 205, 100);
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setGeometry(328, 253, 69, 20);
    PushButton1->setDefault(true);
    GroupBox2 = new QGroupBox(QStringLiteral("Decompression"), this);
    GroupBox2->setGeometry(205, 114, 192, 119);
    StaticText11 = label(GroupBox2, QStringLiteral("Codec:"), 210, 157, 100);
    StaticText12 = label(GroupBox2, QStringLiteral("Component:"), 210, 181, 100);
    StaticText13 = label(GroupBox2, QStringLiteral("Continuous:"), 210, 205, 100);
    StaticText14 = label(GroupBox2, QStringLiteral("comp"), 312, 157, 73);
    StaticText15 = label(GroupBox2, QStringLiteral("0"), 312, 181, 52);
    StaticText16 = label(GroupBox2, QStringLiteral("false"), 312, 205, 57);
    Separator1 = new QFrame(this);
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    Separator1->setGeometry(11, 98, 386, 9);
    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setGeometry(11, 253, 69, 20);
    // Where a screen's sound goes: in the place of the decompression, which a screen has none of.
    StaticText17 = label(this, QStringLiteral("Sound:"), 210, 135, 100);
    PopupMenu3 = new PopupMenu(this);
    PopupMenu3->setGeometry(205, 157, 192, 21);
    // Shown only while a mode of the "Screen" device is displayed (see showmode).
    StaticText17->hide();
    PopupMenu3->hide();
    // The sound popup is listed again whenever setAudioOutputs supplies the outputs.
    listAudioOutputs();

    fitCaptions(this);

    // The operator's choices; choices made by code call the handlers themselves (choose).
    connect(PopupMenu1, &QComboBox::activated, this, [this] { PopupMenu1_Change(); });
    connect(PopupMenu2, &QComboBox::activated, this, [this] { PopupMenu2_Change(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });

    // Centred on the screen that holds the main window.
    if (parent) {
        move(parent->screen()->availableGeometry().center() - rect().center());
    }
}

Window2::~Window2() = default;

void Window2::SetupComponent(std::shared_ptr<VideoOutComponent> c)
{
    component = std::move(c);
}

void Window2::PopulateWindow()
{
    if (!component) {
        return;
    }
    {
        // The blocker keeps filling and clearing from firing handlers; setcurrentprefs then picks
        // the saved device through choose.
        const QSignalBlocker quiet(PopupMenu1);
        PopupMenu1->clear();
        for (int i = 0; i < component->flavorcount(); ++i) {
            PopupMenu1->addItem(component->Name(i));
        }
        PopupMenu1->setCurrentIndex(-1); // no device until the saved one is found
    }
    setcurrentprefs();
}

void Window2::setAudioOutputs(std::vector<media::AudioDevice::Output> outputs)
{
    m_audioOutputs = std::move(outputs);
    listAudioOutputs();
}

// Entry 0, "System Default", carries no item data, so choosing it stores an empty device name.
// saved stays 0 when no output name equals the stored one; with repeated names, the last match
// wins.
void Window2::listAudioOutputs()
{
    const QSignalBlocker quiet(PopupMenu3);
    PopupMenu3->clear();
    PopupMenu3->addItem(QStringLiteral("System Default"));
    int saved = 0;
    for (const media::AudioDevice::Output &output : m_audioOutputs) {
        PopupMenu3->addItem(output.description, output.name);
        if (output.name == Globals::get().outaudiodevice) {
            saved = PopupMenu3->count() - 1;
        }
    }
    PopupMenu3->setCurrentIndex(saved);
}

// Stored names match case-insensitively, and the device comes first because choosing it refills
// the modes. If the saved device is missing, nothing is chosen and OK asks for a choice. If only
// the format is missing, the first mode, picked by PopupMenu1_Change, stays.
void Window2::setcurrentprefs()
{
    const Globals &g = Globals::get();
    for (int i = 0; i < PopupMenu1->count(); ++i) {
        if (PopupMenu1->itemText(i).compare(g.outdevicename, Qt::CaseInsensitive) == 0) {
            choose(PopupMenu1, i);
            break;
        }
    }
    for (int j = 0; j < PopupMenu2->count(); ++j) {
        if (PopupMenu2->itemText(j).compare(g.outdeviceformat, Qt::CaseInsensitive) == 0) {
            choose(PopupMenu2, j);
            break;
        }
    }
}

// The index is set with signals blocked and the handler is called directly, so it runs once for a
// code-made choice.
void Window2::choose(PopupMenu *pop, int row)
{
    {
        const QSignalBlocker quiet(pop);
        pop->setCurrentIndex(row);
    }
    if (pop == PopupMenu1) {
        PopupMenu1_Change();
    } else {
        PopupMenu2_Change();
    }
}

// Modes are cleared before the device is checked, so with no device the format list is left empty.
void Window2::PopupMenu1_Change()
{
    {
        const QSignalBlocker quiet(PopupMenu2);
        PopupMenu2->clear();
    }
    const int device = PopupMenu1->currentIndex();
    if (!component || device < 0) {
        return;
    }
    for (int j = 0; j < component->NumberOfModes(device); ++j) {
        const QSignalBlocker quiet(PopupMenu2);
        PopupMenu2->addItem(component->DisplayModeName(device, j));
    }
    if (PopupMenu2->count() > 0) {
        choose(PopupMenu2, 0);
    }
}

void Window2::PopupMenu2_Change()
{
    const int device = PopupMenu1->currentIndex();
    const int mode = PopupMenu2->currentIndex();
    if (component && device >= 0 && mode >= 0) {
        showmode(device, mode);
    }
}

// The component fills width, height and resolutions through its out-parameters. A pixel type of 24
// shows as "24"; any value above kLargestDepth shows as its four-character code. The decompression
// texts are written only when the codec type is non-zero, so a hidden group keeps its older texts.
// Unlike setcurrentprefs, the "Screen" match is case-sensitive.
void Window2::showmode(int device, int mode)
{
    const VideoOutComponent &c = *component;
    int width = 0;
    int height = 0;
    int hRes = 0;
    int vRes = 0;
    c.DisplayPixels(device, mode, width, height);
    c.DisplayPixelsRes(device, mode, hRes, vRes);
    StaticText7->setText(QStringLiteral("%1 * %2").arg(width).arg(height));
    StaticText8->setText(QStringLiteral("%1 * %2").arg(hRes).arg(vRes));
    StaticText9->setText(QString::number(c.RefreshRate(device, mode), 'f', 2));
    const qint32 pixelType = c.PixelType(device, mode);
    StaticText10->setText(pixelType <= kLargestDepth ? QString::number(pixelType)
                                                     : VideoOut_OSType2String(pixelType));
    const qint32 codecType = c.DecompressorCodecType(device, mode);
    const qint32 codecComponent = c.DecompressorCodecComponent(device, mode);
    const bool continuous = c.DecompressorVideoDisplayContinuous(device, mode);
    GroupBox2->setVisible(codecType != 0);
    const bool screen = c.Name(device) == QStringLiteral("Screen");
    StaticText17->setVisible(screen);
    PopupMenu3->setVisible(screen);
    if (codecType != 0) {
        StaticText14->setText(VideoOut_OSType2String(codecType));
        StaticText15->setText(QString::number(codecComponent));
        StaticText16->setText(continuous ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

void Window2::PushButton1_Action()
{
    // Without a device and a mode chosen there is nothing to set up: the stored names stay.
    if (PopupMenu1->currentIndex() < 0 || PopupMenu2->currentIndex() < 0) {
        MsgBox(QStringLiteral("Please choose an output component and a format."));
        return;
    }
    Globals &g = Globals::get();
    // The output is set up anew on a new program movie: playout stops first. On air, the
    // operator says so first; Cancel leaves the dialog open and the output as it is.
    Window1 &main = Window1::get();
    // Any video state other than STOPPED, compared case-insensitively, counts as on air.
    const bool onAir = g.videostate.compare(QLatin1String("STOPPED"), Qt::CaseInsensitive) != 0;
    if (!main.confirmstopfor(QStringLiteral("Setting up the output"))) {
        return;
    }
    g.outdevicename = PopupMenu1->currentText();
    g.outdeviceformat = PopupMenu2->currentText();
    // The sound choice is stored only while its popup is shown (the "Screen" device); otherwise
    // the saved audio device stays.
    if (PopupMenu3->isVisibleTo(this)) {
        g.outaudiodevice = PopupMenu3->currentData().toString();
    }
    if (onAir) {
        main.dostop();
    }
    if (g.m_oVOUT) {
        g.m_oVOUT->Cease();
    }
    // Saved before the set-up, so the new choice is kept even if initdvout throws.
    main.saveprefs();
    // The set-up reports its own failures (a bars clip that does not open says "Error: Failed to
    // load bars"); what it throws ends here, and the program goes on without an output.
    try {
        main.initdvout();
    } catch (const std::exception &e) {
        g.debugconsole(QStringLiteral("TAVRO DV Error: output set-up failed: ")
                       + QString::fromLocal8Bit(e.what()));
    }
    // The dialog closes whether or not the set-up succeeded.
    dismiss();
}

void Window2::PushButton2_Action()
{
    dismiss();
}

// Escape and the close button reach reject, so they also delete the dialog rather than only hiding
// it.
void Window2::reject()
{
    PushButton2_Action();
}

// deleteLater defers the deletion until control returns to the event loop, so the handler that
// called dismiss can finish on a live object.
void Window2::dismiss()
{
    hide();
    deleteLater();
}
