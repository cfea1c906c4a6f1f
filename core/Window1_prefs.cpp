/*
 * Reads the station's preferences at start-up into Globals and the Automation singleton, and
 * writes a subset of them back on save. loadprefs first sets aside a file that cannot be
 * preferences. It shows the first-run setup when no file exists, then initialises EasyPrefs and
 * reads the keys in groups through the helpers here. It also creates the log folders and asks for
 * or checks the two content roots before writing the file. saveprefs writes back the output, root,
 * standard, workstation and sync buffer keys. Both catch any std::exception and report it in a
 * message box instead of passing it on.
 */
#include "console/Window1.h"
#include "core/EasyPrefs.h"
#include "core/Globals.h"
#include "platform/DialogService.h"
#include "platform/Folders.h"
#include "schedule/CustomCellListbox.h"
#include "settings/EasySetupWin.h"
#include "sync/Automation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <exception>

namespace {
// The same name is joined to Folders::preferences() for the existence checks and passed to
// InitPrefFile, so both refer to one file.
const QString kPrefsFileName = QStringLiteral("TAVRO DVPrefs.ini");

// Creates folder when missing. Start-up reports once the folders of the data folder that could
// not be made.
QString ensureFolder(const QString &folder)
{
    // The result of mkpath is not checked here; the path is returned either way, so callers store
    // it even when the folder could not be made.
    QDir().mkpath(folder);
    return folder;
}

// A preferences file that cannot be preferences (not text, or far too large) is set aside as
// "TAVRO DVPrefs.ini.bad", and start-up goes on as a first run. One that cannot be set aside is
// left alone: the program then runs on its defaults and writes no preferences over it.
void setAsideUnreadablePrefs(const QString &path)
{
    QString why;
    // On failure, readableAsPreferences fills why with the reason, which both messages below
    // quote.
    if (EasyPrefs::readableAsPreferences(path, &why)) {
        return;
    }
    const QString aside = path + QStringLiteral(".bad");
    // An earlier ".bad" file is removed first because QFile::rename does not overwrite an existing
    // target.
    QFile::remove(aside);
    if (QFile::rename(path, aside)) {
        MsgBox(QStringLiteral("The preferences file %1 cannot be read as preferences (%2). It was "
                              "set aside as %3, and TAVRO DV starts as on its first run.")
                   .arg(path, why, aside));
    } else {
        MsgBox(QStringLiteral("The preferences file %1 cannot be read as preferences (%2) and "
                              "cannot be set aside. TAVRO DV starts with its defaults and does "
                              "not save preferences.")
                   .arg(path, why));
    }
}

// A configured root that is missing or not a folder is reported; the path stays configured.
void checkRoot(const QString &path, const QString &message)
{
    // isDir is false both for a missing path and for one that names a file.
    if (!QFileInfo(path).isDir()) {
        MsgBox(message + path);
    }
}

void readOutputKeys(Globals &g, const EasyPrefs &prefs)
{
    // Read only while empty, so that a first-run choice made just before wins.
    if (g.outdevicename.isEmpty()) {
        g.outdevicename =
            prefs.GetPrefString(QStringLiteral("Output Device"), QStringLiteral("Firewire"));
    }
    g.debugconsole(QStringLiteral("TAVRO DV:Post Get Output Device Prefs"));
    if (g.outdeviceformat.isEmpty()) {
        g.outdeviceformat = prefs.GetPrefString(QStringLiteral("Output Format"),
                                                QStringLiteral("Apple Firewire NTSC"));
    }
    g.debugconsole(QStringLiteral("TAVRO DV:Post Get Output Format Prefs"));
    g.outaudiodevice = prefs.GetPrefString(QStringLiteral("Output Sound Device"), QString());
    // The two roots are read without an emptiness check and default to empty; loadprefs then opens
    // a folder chooser for either one that is still empty.
    g.mybasepath = prefs.GetPrefString(QStringLiteral("Clip Base Path"), QString());
    g.schedbasepath = prefs.GetPrefString(QStringLiteral("Schedule Base Path"), QString());
    if (g.videostandard.isEmpty()) {
        g.videostandard =
            prefs.GetPrefString(QStringLiteral("Clip Video Standard"), QStringLiteral("NTSC"));
    }
    // The video format is never read from the file; it only gets this fixed value when nothing has
    // set it yet.
    if (g.vidformat.isEmpty()) {
        g.vidformat = QStringLiteral("DV/PRO NTSC 16bit 48000k");
    }
}

void readStationKeys(Globals &g, const EasyPrefs &prefs)
{
    // Unlike the output keys, every station key is assigned unconditionally, so any value set
    // before loading is replaced by the stored one or the default.
    g.relayip = prefs.GetPrefString(QStringLiteral("Relay IP"), QStringLiteral("0.0.0.0"));
    g.userelay = prefs.GetPrefBoolean(QStringLiteral("Use Relay"), false);
    g.usesyncstart = prefs.GetPrefBoolean(QStringLiteral("Sync On Start"), false);
    g.channelid = prefs.GetPrefString(QStringLiteral("Channel ID"), QStringLiteral("1"));
    // The switcher position is stored on Automation rather than Globals.
    Automation::get().chswposition =
        prefs.GetPrefNumber(QStringLiteral("Channel Switcher Position"), 1);
    g.mirrorvid = prefs.GetPrefBoolean(QStringLiteral("Mirror Video"), true);
    g.syncbuffer = prefs.GetPrefNumber(QStringLiteral("SyncBuffer"), 60);
    g.initaudiolevel = prefs.GetPrefNumber(QStringLiteral("AudioLevel"), 128);
    g.asrunformat = prefs.GetPrefString(QStringLiteral("AsRun Format"), QStringLiteral("Base"));
    g.valformat = prefs.GetPrefBoolean(QStringLiteral("Validate File Format"), true);
}

void makeLogFolders(Globals &g)
{
    g.debugconsole(QStringLiteral("TAVRO DV:Pre Make Contents"));
    const QDir app(g.myapppath);
    // Only the four sub-folder paths are kept in Globals. They sit under the application path, not
    // under the schedule root.
    ensureFolder(app.filePath(QStringLiteral("Logs")));
    g.debugconsole(QStringLiteral("TAVRO DV:Post Make Contents"));
    g.mycommerciallog = ensureFolder(app.filePath(QStringLiteral("Logs/Commercials")));
    g.myrunlog = ensureFolder(app.filePath(QStringLiteral("Logs/AsRun")));
    g.mydebuglog = ensureFolder(app.filePath(QStringLiteral("Logs/Debug")));
    g.myerrorlog = ensureFolder(app.filePath(QStringLiteral("Logs/Errors")));
}

void readAutomationKeys(const EasyPrefs &prefs)
{
    Automation &a = Automation::get();
    a.automationon = prefs.GetPrefBoolean(QStringLiteral("Automation On"), false);
    a.autoaddress =
        prefs.GetPrefString(QStringLiteral("Automation Address"), QStringLiteral("127.0.0.1"));
    a.autoport = prefs.GetPrefNumber(QStringLiteral("Automation port"), 2117);
    a.pauseonswitch = prefs.GetPrefBoolean(QStringLiteral("Automation Pause on Switch"), true);
    a.usevidcountdown = prefs.GetPrefBoolean(QStringLiteral("Use Video Countdown"), false);
    a.logokeyalwayson = prefs.GetPrefBoolean(QStringLiteral("LogoKeyAlwaysOn"), false);
    a.gpionparam = prefs.GetPrefNumber(QStringLiteral("GPIONDelay"), 25);
    a.gpioffparam = prefs.GetPrefNumber(QStringLiteral("GPIOFFDelay"), 10);
    // There are 13 entries. Entry 0 is fixed as "Server". For n = 3, the key "Switcher Label #3"
    // is read, with "Input #3" as its default.
    a.switchlabels = QStringList(13);
    a.switchlabels[0] = QStringLiteral("Server");
    for (int n = 1; n <= 12; ++n) {
        a.switchlabels[n] =
            prefs.GetPrefString(QStringLiteral("Switcher Label #") + QString::number(n),
                                QStringLiteral("Input #") + QString::number(n));
    }
}
} // namespace

void Window1::loadprefs()
{
    Globals &g = Globals::get();
    EasyPrefs &prefs = EasyPrefs::get();
    try {
        const QString file = QDir(Folders::preferences()).filePath(kPrefsFileName);
        // This runs before the existence check, so a file just renamed to ".bad" counts as missing
        // and brings up the first-run setup.
        setAsideUnreadablePrefs(file);
        if (!QFileInfo::exists(file)) {
            // The setup runs modally before InitPrefFile, so output values it has already put in
            // Globals survive the empty checks in readOutputKeys.
            DialogService::current().showModal(EasySetupWin::get());
        }
        g.debugconsole(QStringLiteral("TAVRO DV:Pre Init Prefs"));
        prefs.InitPrefFile(kPrefsFileName, false);
        g.debugconsole(QStringLiteral("TAVRO DV:Post Init Prefs"));

        // bounded(1, 10001) yields 1 to 10000, giving a default such as "local42". A new number is
        // drawn on every run, so the ID stays stable only once a stored WorkstationID exists.
        const int drawn = QRandomGenerator::global()->bounded(1, 10001);
        g.mymac = prefs.GetPrefString(QStringLiteral("WorkstationID"),
                                      QStringLiteral("local") + QString::number(drawn));
        g.debugconsole(QStringLiteral("TAVRO DV:Post Assign ID"));
        readOutputKeys(g, prefs);

        g.showaudio = prefs.GetPrefBoolean(QStringLiteral("Show Audio"), true);
        g.gridfontsize = prefs.GetPrefNumber(QStringLiteral("Font Size"), 12);
        // A stored size of zero or less leaves the grid's text size as it was.
        if (g.gridfontsize > 0) {
            CSchedList->setTextSize(g.gridfontsize);
        }
        readStationKeys(g, prefs);
        makeLogFolders(g);

        g.backgroundcolor = prefs.GetPrefColor(QStringLiteral("Background Color"), Qt::white);
        Rectangle1->setFillColor(g.backgroundcolor);
        readAutomationKeys(prefs);

        if (g.mybasepath.isEmpty()) {
            // The chooser stores a chosen folder and calls saveprefs itself. Cancelling leaves the
            // root empty, and the next start asks again.
            choosevidbasepath();
        } else {
            checkRoot(g.mybasepath,
                      QStringLiteral("Error: the specified video root directory is not available. "
                                     "Some functions will not work correctly. "));
        }
        if (g.schedbasepath.isEmpty()) {
            chooseschedbasepath();
        } else {
            checkRoot(g.schedbasepath,
                      QStringLiteral("Error: the specified schedule root directory is not "
                                     "available. Some functions will not work correctly. "));
        }
        // The file is written once, after every key has been read and both roots have been
        // handled.
        prefs.WritePrefsFile();
    } catch (const std::exception &) {
        MsgBox(QStringLiteral("Error: Loading Prefs: Video Standard may not be set."));
    }
}

void Window1::saveprefs()
{
    Globals &g = Globals::get();
    EasyPrefs &prefs = EasyPrefs::get();
    try {
        // Only these keys are written here; the station, automation, display and colour keys are
        // left as the file has them.
        prefs.SetPrefString(QStringLiteral("Output Device"), g.outdevicename);
        prefs.SetPrefString(QStringLiteral("Output Format"), g.outdeviceformat);
        prefs.SetPrefString(QStringLiteral("Clip Base Path"), g.mybasepath);
        prefs.SetPrefString(QStringLiteral("Schedule Base Path"), g.schedbasepath);
        prefs.SetPrefString(QStringLiteral("Clip Video Standard"), g.videostandard);
        prefs.SetPrefString(QStringLiteral("WorkstationID"), g.mymac);
        prefs.SetPrefNumber(QStringLiteral("SyncBuffer"), g.syncbuffer);
        // The screen's sound device goes last, and only once one was chosen: the file keeps the
        // layout other programs of the station read.
        const QString soundKey = QStringLiteral("Output Sound Device");
        // An empty device still overwrites a non-empty stored one, clearing it; the key is left
        // untouched only when both are empty.
        if (!g.outaudiodevice.isEmpty() || !prefs.GetPrefString(soundKey, QString()).isEmpty()) {
            prefs.SetPrefString(soundKey, g.outaudiodevice);
        }
        prefs.WritePrefsFile();
    } catch (const std::exception &) {
        MsgBox(QStringLiteral("Error: Saving Prefs "));
    }
}
