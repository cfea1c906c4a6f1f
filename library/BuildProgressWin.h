#pragma once

#include "platform/SharedInstance.h"

#include <QProgressBar>
#include <QWidget>

#include <memory>

class QLabel;

// The progress window of a support-clip build: two lines of text and a bar. One shared instance,
// made on first use; each build closes it, so the next use makes a new one.
class BuildProgressWin : public QWidget, public SharedInstance<BuildProgressWin>
{
public:
    // The shared instance: get(), exists(), destroy().
    using SharedInstance::destroy;
    // Closes the window and drops the shared instance.
    static void closeShared();
    // How many instances have been made (each showing of a build is one).
    static int instancesMade();

    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    // Redraws the window at once, without the event loop.
    void UpdateNow();

private:
    friend class SharedInstance<BuildProgressWin>;
    BuildProgressWin();
};
