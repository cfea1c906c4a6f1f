#include "console/Window1.h"
#include "core/Globals.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVRO DV"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(TAVRODV_VERSION_MAJOR)
                                            .arg(TAVRODV_VERSION_MINOR)
                                            .arg(TAVRODV_VERSION_BUG));

    Globals &globals = Globals::get();
    globals.debugconsole(QStringLiteral("TAVRODV:Start Application"));
    globals.globalcurtime = QDateTime::currentDateTime();
    globals.debugconsole(QStringLiteral("TAVRO DV: Init Date"));

    // The main window opens as the default window once the event loop runs.
    QTimer::singleShot(0, [] { Window1::get().Event_Open(); });
    return QApplication::exec();
}
