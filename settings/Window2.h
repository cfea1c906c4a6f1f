#pragma once

#include "platform/Controls.h"
#include "platform/media/AudioDevice.h"

#include <QDialog>

#include <memory>
#include <vector>

class QGroupBox;
class VideoOutComponent;

// "Video Output Component Settings": the operator chooses the output device and its display mode
// among those a VideoOutComponent lists and sees what the mode is; OK stores the two names and
// sets the output up again on them. A dialog that is not modal, without a shared instance: each
// opener makes its own (Window2::create), which closing destroys. Return is OK; Escape and the
// close box are Cancel. Row i of PopupMenu1 is the component's device i,
// row j of PopupMenu2 mode j of the chosen device. Beside a screen, PopupMenu3 chooses the audio
// device its sound goes to: row 0 the system's default, then the sound server's devices.
class Window2 : public QDialog
{
    Q_OBJECT

public:
    // A new dialog, shown, not modal; it closes itself and is destroyed then. The main window owns
    // it, so it goes with the main window at the latest.
    static Window2 *create();
    // A new dialog that lists this machine's outputs and chooses the saved device and mode.
    static Window2 *createListed();
    ~Window2() override;

    // Takes the component whose devices and modes the dialog lists (dropping one held before).
    void SetupComponent(std::shared_ptr<VideoOutComponent> c);
    // Lists the devices and chooses the saved device and mode. Needs a component.
    void PopulateWindow();
    // Chooses the saved device (Globals::outdevicename) and then the saved mode
    // (Globals::outdeviceformat), both by name regardless of letter case.
    void setcurrentprefs();

    void PopupMenu1_Change();
    void PopupMenu2_Change();
    void PushButton1_Action();
    void PushButton2_Action();

    PopupMenu *PopupMenu1 = nullptr; // the devices
    StaticText *StaticText1 = nullptr;
    PopupMenu *PopupMenu2 = nullptr; // the display modes of the chosen device
    StaticText *StaticText2 = nullptr;
    StaticText *StaticText3 = nullptr;
    StaticText *StaticText4 = nullptr;
    StaticText *StaticText5 = nullptr;
    StaticText *StaticText6 = nullptr;
    StaticText *StaticText7 = nullptr;  // dimensions: width * height
    StaticText *StaticText8 = nullptr;  // resolution: horizontal * vertical
    StaticText *StaticText9 = nullptr;  // refresh rate
    StaticText *StaticText10 = nullptr; // pixel type
    QPushButton *PushButton1 = nullptr; // OK
    QGroupBox *GroupBox1 = nullptr;
    QGroupBox *GroupBox2 = nullptr; // "Decompression": shown for modes that compress
    StaticText *StaticText11 = nullptr;
    StaticText *StaticText12 = nullptr;
    StaticText *StaticText13 = nullptr;
    StaticText *StaticText14 = nullptr; // the codec, as four characters
    StaticText *StaticText15 = nullptr; // the codec component
    StaticText *StaticText16 = nullptr; // "true" when the output shows pictures continuously
    QFrame *Separator1 = nullptr;
    QPushButton *PushButton2 = nullptr; // Cancel
    StaticText *StaticText17 = nullptr; // "Sound:"
    PopupMenu *PopupMenu3 = nullptr;    // the screen's audio device

    // The audio devices PopupMenu3 lists after its first row (the system's default).
    void setAudioOutputs(std::vector<media::AudioDevice::Output> outputs);

    std::shared_ptr<VideoOutComponent> component;

    // Escape and the close box: Cancel.
    void reject() override;

private:
    explicit Window2(QWidget *parent);
    // Lists the audio devices and chooses the saved one (Globals::outaudiodevice).
    void listAudioOutputs();
    // Chooses a row of a pop-up and runs its change handler at once, as a choice by the operator
    // would.
    void choose(PopupMenu *pop, int row);
    // Shows a mode's properties; with no mode the labels keep what they show.
    void showmode(int device, int mode);

    std::vector<media::AudioDevice::Output> m_audioOutputs;
    // Ends the dialog: hidden now, destroyed on the next pass of the event loop.
    void dismiss();
};
