// Renders the automation panel offscreen, with a program and a preview input selected, two logos
// on, the downstream keyer on and three events waiting, into a PNG file:
// tavrodv_sync_screenshot <folder>.
#include "core/Globals.h"
#include "sync/Automation.h"
#include "sync/autowin.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    // The offscreen platform is set before QApplication is built, because the platform plugin is
    // chosen when the application object is constructed; the panel then renders with no display
    // attached.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    Globals &g = Globals::get();
    g.mytimescale = 25;
    g.fhour = 1500;
    Automation &a = Automation::get();
    a.automationon = true;
    a.autosockconnected = true;
    a.switchlabels = QStringList{QStringLiteral("Server"),
                                 QStringLiteral("Studio Cam 1"),
                                 QStringLiteral("Studio Cam 2"),
                                 QStringLiteral("Studio Cam 3"),
                                 QStringLiteral("Remote")};
    // The loop starts at the current size, so with five names given it appends "Input #5" through
    // "Input #12", leaving 13 labels in the list.
    for (int i = a.switchlabels.size(); i <= 12; ++i) {
        a.switchlabels.append(QStringLiteral("Input #") + QString::number(i));
    }
    a.curprogram = 3;
    a.curpreview = 4;
    a.curlogos[1] = 1;
    a.curlogos[3] = 1;
    a.curdskstate = 1;
    a.nexteventdesc = QStringLiteral("Switch to Remote");
    a.eventtimecue = {1500, 1750, 3000};
    a.eventdesccue = {QStringLiteral("Switch to Remote"),
                      QStringLiteral("Logo 2 Off"),
                      QStringLiteral("GPI 1 On")};

    autowin &panel = autowin::get();
    // The event list is rebuilt from the Automation state filled in above, so this call must come
    // after every field is set.
    panel.refreshevents();
    // The next-event clock gets a fixed text, so the image shows the same digits on each run.
    panel.nexttimedis->setText(QStringLiteral("00:00:12.40"));
    // Pending layout and paint events are handled before the grab.
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(QStringLiteral("automation-panel.png"));
    const bool ok = panel.grab().save(path);
    if (!ok) {
        QTextStream(stderr) << "cannot write " << path << "\n";
    }
    autowin::destroy();
    // The exit status is 1 when the PNG could not be written, and 0 otherwise.
    return ok ? 0 : 1;
}
