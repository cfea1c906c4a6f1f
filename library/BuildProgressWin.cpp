/*
 * Builds the application-modal progress window and counts each construction in a file-local
 * counter that instancesMade reads. closeShared closes the current window and drops it, so the
 * next use constructs a new one and the count grows by one.
 */
#include "library/BuildProgressWin.h"

#include "console/CaptionFont.h"

#include <QLabel>

namespace {

// A function-local static starts at zero on first call, whatever order the program's static
// objects are set up in.
int &made()
{
    static int count = 0;
    return count;
}

} // namespace

BuildProgressWin::BuildProgressWin()
{
    setWindowTitle(QStringLiteral("Creating"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(444, 111);
    StaticText1 = new QLabel(this);
    StaticText1->setGeometry(14, 10, 416, 20);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText2 = new QLabel(this);
    StaticText2->setGeometry(14, 30, 416, 20);
    StaticText2->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(11, 64, 413, 20);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    fitCaptions(this);
    ++made();
}

void BuildProgressWin::closeShared()
{
    // Does nothing when no instance exists, so a second call in a row is harmless.
    if (exists()) {
        get().close();
        destroy();
    }
}

int BuildProgressWin::instancesMade()
{
    return made();
}

void BuildProgressWin::UpdateNow()
{
    repaint();
}
