/*
 * Builds the modal "Easy Setup" dialog: a backdrop canvas, three radio buttons in one button
 * group, a prompt, and OK and Cancel buttons. The two FireWire buttons map by index onto the
 * kChoices table, so button i reads row i; the third button has no row. On OK, a checked FireWire
 * choice writes the video standard, clip format, output device name and output format into
 * Globals, turns automation off, and accepts. With "Manual setup" checked, OK accepts without
 * writing anything. Cancel only rejects.
 */
#include "settings/EasySetupWin.h"

#include "console/CaptionFont.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "sync/Automation.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace {
// One FireWire preset: the radio caption and the three texts OK copies into Globals, kept as
// Latin-1 C strings and made into QString where used.
struct Choice
{
    const char *caption;
    const char *videostandard;
    const char *vidformat;
    const char *outdeviceformat;
};

// The two FireWire choices; "Manual setup" sets nothing.
const Choice kChoices[] = {
    {"Firewire with PAL Video", "PAL", "DV PAL 16bit 48000k", "Apple Firewire PAL"},
    {"Firewire with NTSC Video", "NTSC", "DV/PRO NTSC 16bit 48000k", "Apple Firewire NTSC"},
};
} // namespace

EasySetupWin::EasySetupWin()
{
    setWindowTitle(QStringLiteral("Easy Setup"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(400, 345);
    setModal(true);
    Canvas1 = new Canvas(this);
    Canvas1->setGeometry(0, 0, 400, 156);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    Canvas1->setBackdrop(Pictures::vidisplash());
    auto *group = new QButtonGroup(this);
    const QString captions[] = {QString::fromLatin1(kChoices[0].caption),
                                QString::fromLatin1(kChoices[1].caption),
                                QStringLiteral("Manual setup")};
    const int lefts[] = {23, 144, 270};
    // The loop index is the button's slot in EasyFormatRB and its id in the group, and for 0 and 1
    // also the kChoices row whose caption it shows.
    for (int i = 0; i < 3; ++i) {
        EasyFormatRB[i] = new QRadioButton(captions[i], this);
        EasyFormatRB[i]->setGeometry(lefts[i], 224, 112, 59);
        // Sizes as the window was drawn (pixels), so the captions fit their places.
        QFont small = EasyFormatRB[i]->font();
        small.setPixelSize(11);
        EasyFormatRB[i]->setFont(small);
        group->addButton(EasyFormatRB[i], i);
    }
    // PAL starts checked, so OK pressed without a click applies the PAL preset.
    EasyFormatRB[0]->setChecked(true);
    StaticText1 = new StaticText(
        QStringLiteral("Please select the connection and video format you want to use."), this);
    StaticText1->setGeometry(20, 174, 362, 45);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setWordWrap(true);
    QFont big = StaticText1->font();
    big.setPixelSize(18);
    StaticText1->setFont(big);
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setGeometry(302, 305, 80, 20);
    PushButton1->setDefault(true);
    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setGeometry(214, 305, 80, 20);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    fitCaptions(this);
}

void EasySetupWin::PushButton1_Action()
{
    // Only indices 0 and 1 have a kChoices row, so with "Manual setup" checked no pass writes. The
    // group is exclusive, so at most one pass does.
    for (int i = 0; i < 2; ++i) {
        if (!EasyFormatRB[i]->isChecked()) {
            continue;
        }
        Globals &g = Globals::get();
        g.videostandard = QString::fromLatin1(kChoices[i].videostandard);
        g.vidformat = QString::fromLatin1(kChoices[i].vidformat);
        g.outdevicename = QStringLiteral("Firewire");
        g.outdeviceformat = QString::fromLatin1(kChoices[i].outdeviceformat);
        Automation::get().automationon = false;
    }
    accept();
}

void EasySetupWin::PushButton2_Action()
{
    reject();
}
