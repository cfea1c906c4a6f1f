#include "console/Window1.h"
#include "core/App.h"
#include "core/ClipCheck.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "core/mylogthread.h"
#include "library/Scanfiles.h"
#include "platform/QuitSignals.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {
// Ends the program when the main window has closed. Other windows (the splash, the first-run
// setup, message boxes at start-up while the main window is still hidden) end nothing.
class QuitWithMainWindow : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            QPointer<QWidget> window = qobject_cast<QWidget *>(watched);
            // After the window has handled its close: a close it refused leaves it open.
            QTimer::singleShot(0, this, [window] {
                if (!window || !window->isVisible()) {
                    QApplication::quit();
                }
            });
        }
        return false;
    }
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVRO DV"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(App::MajorVersion)
                                            .arg(App::MinorVersion)
                                            .arg(App::BugVersion));
    QApplication::setQuitOnLastWindowClosed(false);

    // The clock's new minute and each schedule load start a clip checker over the playlist.
    setClipCheckStarter(&Scanfiles::start);
    App app;
    QuitWithMainWindow quitter;
    // SIGTERM and SIGINT quit as File > Quit does: the item cut off is booked, the preferences
    // written, and the as-run records go out below.
    QuitSignals quitSignals([](const QString &signalName) {
        Globals::get().debugconsole(QStringLiteral("TAVRO DV: ") + signalName
                                    + QStringLiteral(" received: quitting"));
        Menubar2 &bar = Menubar2::get();
        if (QAction *quit = bar.item(QStringLiteral("FileQuit"))) {
            quit->setEnabled(true); // a signal quits whatever the menu shows, asking nothing
            Globals::get().quitanswered = true;
            bar.choose(quit);
        }
    });
    // Once the event loop runs: the application opens, then its default window, the main window,
    // whose Open event runs the start-up sequence.
    QTimer::singleShot(0, &application, [&app, &quitter] {
        app.Event_Open();
        Window1 &window = Window1::get();
        window.installEventFilter(&quitter);
        window.Event_Open();
    });
    const int code = QApplication::exec();
    // Records booked in the last second (the item cut off by the quit among them) go out now.
    if (const auto &writer = Globals::get().logthread) {
        writer->flush();
    }
    Window1::destroy();
    Menubar2::destroy();
    return code;
}
