#include "console/Window1.h"
#include "core/Globals.h"
#include "core/mylogthread.h"
#include "info/SplashWin.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Folders.h"
#include "schedule/CustomCellListbox.h"
#include "sync/Automation.h"
#include "sync/autowin.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <exception>

namespace {
// The splash stays this many ticks (1/60 s) before start-up goes on: about two seconds.
constexpr qint64 kSplashTicks = 121;

// ---- Steps whose machinery lives elsewhere ----

// The as-run writer: made into Globals::logthread and started here, once for the program's life.
// Returns false when no writer could be made.
bool startAsRunWriter()
{
    Globals &g = Globals::get();
    if (!g.logthread) {
        g.logthread = std::make_shared<mylogthread>();
    }
    g.logthread->Run();
    return true;
}

// The automation panel (sync/autowin): shown, docked with its left edge at left.
void showAutomationPanel(int left)
{
    autowin::get().move(left, Window1::get().y());
}

// ---- Start-up's own steps ----

// "logs" and "errors" in the application folder, made when missing. A name that is taken by a
// file, or a folder that cannot be made, fails start-up: the program could not keep its logs.
bool makeAppLogFolders(const QString &appFolder)
{
    for (const QString &name : {QStringLiteral("logs"), QStringLiteral("errors")}) {
        const QString path = QDir(appFolder).filePath(name);
        if (QFileInfo(path).isDir()) {
            continue;
        }
        if (QFileInfo::exists(path) || !QDir().mkdir(path)) {
            Globals::get().debugconsole(QStringLiteral("TAVRO DV: Error: cannot create the folder ")
                                        + path);
            return false;
        }
    }
    return true;
}

void setUpGridAndAutomation(Window1 &w)
{
    const int width = w.width();
    if (!Automation::get().automationon) {
        QString list =
            QStringLiteral("25,0,") + QString::number(width - 125) + QStringLiteral(",0,0,75,75");
        for (int i = 7; i <= 20; ++i) {
            list += QStringLiteral(",0");
        }
        w.CSchedList->setColumnWidths(list);
        w.CSchedList->setColumnWidthActual(2, width - 140);
        return;
    }

    const struct
    {
        int column;
        const char *heading;
        int width;
    } columns[] = {{15, "Source", 100}, {16, "K", 35}, {17, "Logos", 290}, {18, "GPIs", 110}};

    for (const auto &c : columns) {
        w.CSchedList->setHeading(c.column, QString::fromLatin1(c.heading));
        w.CSchedList->setColumnWidthActual(c.column, c.width);
    }
    w.resize(950, w.height());
    showAutomationPanel(w.x() + w.width() + 10);
    const Automation &a = Automation::get();
    w.autosocket->connectToHost(a.autoaddress, static_cast<quint16>(a.autoport));
}

// Steps 2 to 23 of start-up, in order. False when a step failed; the later steps then do not run.
bool runStartupSteps(Window1 &w)
{
    Globals &g = Globals::get();
    g.instartup = true;
    g.myapppath = Folders::application();
    w.hide();
    g.videostate = QStringLiteral("STOPPED");
    w.loadprefs();
    g.blanklogerror = QByteArray(10, '\xFF');
    w.setvideostandard(g.videostandard);
    if (Automation::get().automationon) {
        // The support clips are built before the output set-up opens them, so a live event has
        // its filler and countdown from the first start on.
        g.checkonclips();
    }
    w.initdvout();
    g.sync = g.usesyncstart;
    w.syncbt->setChecked(g.usesyncstart);
    g.mydebug = false;
    w.hide();
    w.oktogo = true;
    if (!startAsRunWriter()) {
        MsgBox(QStringLiteral("Error: Could not initialize logging."));
    }
    if (!makeAppLogFolders(g.myapppath)) {
        return false;
    }
    w.hide();
    w.autoloadflag = false;
    if (g.userelay) {
        w.relayconnect();
    }
    SplashWin::get().close();
    setUpGridAndAutomation(w);
    w.sizecolumns();
    g.instartup = false;
    w.show();
    return true;
}

void finishStartup(Window1 &w)
{
    bool done = false;
    try {
        done = runStartupSteps(w);
    } catch (...) {
        done = false;
    }
    if (!done) {
        MsgBox(QStringLiteral("Error: Starting Up"));
        Globals::get().instartup = false;
        // The operator must be able to act: the main window comes up whatever failed.
        w.show();
    }
}

// Waits on the event loop, not in a loop, until the splash has stood kSplashTicks since t0.
void continueAfterSplash(QPointer<Window1> window, qint64 t0)
{
    const qint64 dueTicks = t0 + kSplashTicks;
    if (Ticks() < dueTicks) {
        const qint64 dueMs = (dueTicks * 1000 + 59) / 60;
        Clock::current().callAfter(dueMs - Clock::current().msecs(),
                                   [window, t0] { continueAfterSplash(window, t0); });
        return;
    }
    if (window) {
        finishStartup(*window);
    }
}
} // namespace

void Window1::startup()
{
    SplashWin &splash = SplashWin::get();
    splash.show();
    splash.repaint();
    continueAfterSplash(QPointer<Window1>(this), Ticks());
}

void Window1::dumbassquittimer_Action()
{
    QApplication::exit(0);
}
