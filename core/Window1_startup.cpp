#include "console/Window1.h"
#include "core/Globals.h"
#include "core/mylogthread.h"
#include "info/SplashWin.h"
#include "library/SupportClips.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Folders.h"
#include "platform/WindowPlacement.h"
#include "schedule/CustomCellListbox.h"
#include "sync/Automation.h"
#include "sync/autowin.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>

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

// ---- Start-up's own steps ----

// "logs" and "errors" in the application folder, made when missing.
void makeAppLogFolders(const QString &appFolder)
{
    for (const char *name : {"logs", "errors"}) {
        QDir().mkpath(QDir(appFolder).filePath(QLatin1String(name)));
    }
}

// The folders the program keeps its logs in, under the data folder. When one cannot be made or
// written (a read-only disk, a name taken by a file), the operator is told once, naming the data
// folder and what could not be written; the station goes on without those logs.
void reportUnwritableDataFolder(const QString &appFolder)
{
    QStringList failed;
    for (const char *name :
         {"Logs/AsRun", "Logs/Commercials", "Logs/Debug", "Logs/Errors", "logs", "errors"}) {
        QTemporaryFile probe(QDir(appFolder).filePath(QLatin1String(name))
                             + QStringLiteral("/probe.XXXXXX"));
        if (!probe.open()) {
            failed << QLatin1String(name);
        }
    }
    if (failed.isEmpty()) {
        return;
    }
    const QString message =
        QStringLiteral("Error: the data folder %1 cannot be written: %2 could not be made or "
                       "written there. As-run records and logs are not kept until it can be "
                       "written.")
            .arg(QDir::toNativeSeparators(appFolder), failed.join(QStringLiteral(", ")));
    Globals::get().debugconsole(message);
    MsgBox(message);
}

// Files that saves killed half-way left beside the files they were saving (preferences, schedules,
// support clips) are removed, with a console line each.
void removeUnfinishedSaves(const Globals &g)
{
    QStringList removed =
        Folders::removeSaveLeftovers(Folders::preferences(), QStringLiteral("TAVRO DVPrefs.ini"));
    QStringList folders = {SupportClips::folder(),
                           QDir(g.myapppath).filePath(QStringLiteral("Resources"))};
    for (const QString &root : {g.schedbasepath, g.mybasepath}) {
        if (root.isEmpty()) {
            continue;
        }
        const QDir schedules(QDir(root).filePath(QStringLiteral("Schedules")));
        folders << schedules.path();
        for (const QString &day : schedules.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            folders << schedules.filePath(day);
        }
    }
    folders.removeDuplicates();
    for (const QString &folder : std::as_const(folders)) {
        removed << Folders::removeSaveLeftovers(folder);
    }
    for (const QString &path : std::as_const(removed)) {
        Globals::get().debugconsole(QStringLiteral("TAVRO DV: removed ") + path
                                    + QStringLiteral(", left by a save that did not finish"));
    }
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
        // At its design place, the screen's top left corner, as with automation: the windows that
        // open beside it (a report's Error Display, Item Settings) have the room to its right.
        keepOnScreen(&w);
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
    // Both places are given before the windows are shown, as their frames' corners: a window
    // manager would otherwise place the main window, still hidden, by its own rule, away from the
    // panel beside it.
    keepOnScreen(&w);
    autowin::beside(w);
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
    removeUnfinishedSaves(g);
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
    makeAppLogFolders(g.myapppath);
    reportUnwritableDataFolder(g.myapppath);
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
    splash.placeOver(nullptr); // the main window is not shown yet
    splash.show();
    splash.repaint();
    continueAfterSplash(QPointer<Window1>(this), Ticks());
}

void Window1::dumbassquittimer_Action()
{
    QApplication::exit(0);
}
