#pragma once

#include "platform/Controls.h"
#include "platform/SharedInstance.h"

#include <QDialog>

#include <array>

class QRadioButton;

// The first-run setup "Easy Setup": offers FireWire with PAL or NTSC video, or manual setup, and
// on OK presets the video standard, the accepted clip format and the output device and mode.
// Shown modally by Window1::loadprefs when the preferences file is missing.
class EasySetupWin : public QDialog, public SharedInstance<EasySetupWin>
{
    Q_OBJECT

public:
    // The shared instance (get(), exists(), destroy()): made on first use.
    using SharedInstance::destroy;

    Canvas *Canvas1 = nullptr;
    // One group: 0 "Firewire with PAL Video", 1 "Firewire with NTSC Video", 2 "Manual setup".
    std::array<QRadioButton *, 3> EasyFormatRB{};
    StaticText *StaticText1 = nullptr;
    QPushButton *PushButton1 = nullptr; // OK
    QPushButton *PushButton2 = nullptr; // Cancel

    void PushButton1_Action();
    void PushButton2_Action();

private:
    friend class SharedInstance<EasySetupWin>;
    EasySetupWin();
};
