/*
 * Sets up the application object: it loads the built-in resources and hands the shared menu bar a
 * lookup that turns the three application item names into handlers. The destructor takes that
 * lookup back.
 */
#include "core/App.h"

#include "console/Window1.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/WindowPlacement.h"
#include "sync/Automation.h"
#include "sync/autowin.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

// The built-in resources (release notes) live in a static library: register them explicitly.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

App::App()
{
    initResources();
    Menubar2::get().setApplicationHandlers(
        [this](const QString &itemName) { return menuHandler(itemName); });
}

// Only while the bar exists; unbinding keeps the bar from calling a handler on a destroyed App.
App::~App()
{
    if (Menubar2::exists()) {
        Menubar2::get().setApplicationHandlers(nullptr);
    }
}

void App::Event_Open()
{
    Globals &g = Globals::get();
    g.debugconsole(QStringLiteral("TAVRODV:Start Application"));
    g.globalcurtime = Clock::current().now();
    g.debugconsole(QStringLiteral("TAVRO DV: Init Date"));
}

bool App::_ShowAutoWin_Action()
{
    bringForward(&autowin::beside(Window1::get()));
    return false;
}

bool App::_mneudumplogoreg_Action()
{
    const QVector<int> &logos = Automation::get().curlogos;
    // Always ten lines: with three logo entries, the last seven print as 0.
    for (int i = 0; i < 10; ++i) {
        const int value = i < logos.size() ? logos.at(i) : 0;
        Globals::get().debugconsole(QStringLiteral("TAVRO DV Logo Register ")
                                    + QString::number(value));
    }
    return false;
}

bool App::_MenuRelNotes_Action()
{
    QFile notes(QStringLiteral(":/releasenotes.txt"));
    if (!notes.exists()) {
        return false;
    }
    // The desktop's viewer needs a real file: a copy in the temporary folder.
    const QString copy = QDir(Folders::temporary()).filePath(QStringLiteral("releasenotes.txt"));
    // QFile::copy does not overwrite, so a copy left by an earlier run is removed first.
    QFile::remove(copy);
    if (notes.copy(copy)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(copy));
    }
    return false;
}

std::function<bool()> App::menuHandler(const QString &itemName)
{
    const struct
    {
        const char *name;
        bool (App::*action)();
    } handlers[] = {
        {"ShowAutoWin", &App::_ShowAutoWin_Action},
        {"mneudumplogoreg", &App::_mneudumplogoreg_Action},
        {"MenuRelNotes", &App::_MenuRelNotes_Action},
    };

    // Names match without letter case, so "showautowin" finds its handler; the returned function
    // holds this, so it must not run after the App is gone.
    for (const auto &h : handlers) {
        if (itemName.compare(QLatin1String(h.name), Qt::CaseInsensitive) == 0) {
            return [this, action = h.action] { return (this->*action)(); };
        }
    }
    return {};
}
