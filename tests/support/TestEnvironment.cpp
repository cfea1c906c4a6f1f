/*
 * Sets up and tears down the common test fixture. SetUp points the user folders at the test's
 * temporary home, hooks in the manual clock, the scripted dialogs and a console sink that collects
 * lines, then resets the modules' state. TearDown stops the video output and destroys the windows
 * and module state first, and unhooks the sink, dialogs and clock only after that, while nothing
 * left can still call them.
 */
#include "tests/support/TestEnvironment.h"

#include "console/Window1.h"
#include "core/EasyPrefs.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "editor/EdIOWin.h"
#include "info/MovieStatsWin.h"
#include "info/SplashWin.h"
#include "info/diserror_win.h"
#include "library/clipselect.h"
#include "platform/SystemConsole.h"
#include "platform/media/AudioSink.h"
#include "platform/media/VideoOut.h"
#include "settings/EasySetupWin.h"
#include "settings/prefs_win.h"
#include "sync/Automation.h"

#include <QDir>
#include <QTreeWidget>

void TavroTest::SetUp()
{
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/.local/share")).toUtf8());
    // Only the config folder is made here; the data folder is left for the code under test to
    // create.
    QDir().mkpath(m_home.path() + QStringLiteral("/.config"));
    Clock::setCurrent(&clock);
    media::AudioSink::forgetNotes();
    DialogService::setCurrent(&dialogs);
    SystemConsole::setSink([this](const QString &, const QString &text) { console.append(text); });
    Globals::reset();
    Automation::reset();
    EasyPrefs::reset();
}

void TavroTest::TearDown()
{
    // The output's threads stop before the test's folders and the program's objects go.
    if (Globals::get().m_oVOUT) {
        Globals::get().m_oVOUT->Cease();
    }
    Window1::destroy();
    Menubar2::destroy();
    Globals::reset();
    diserror_win::destroy();
    SplashWin::destroy();
    EasySetupWin::destroy();
    prefs_win::destroy();
    MovieStatsWin::destroy();
    EdIOWin::destroy();
    clipselect::destroy();
    SystemConsole::setSink(nullptr);
    DialogService::setCurrent(nullptr);
    Clock::setCurrent(nullptr);
}

QStringList TavroTest::reportedErrors() const
{
    QStringList messages;
    if (!diserror_win::exists()) {
        return messages;
    }
    const QTreeWidget *list = diserror_win::get().ListBox1;
    // Rows are read from the last to the first, and mid(12) drops the stamp's 1 + 10 + 1 = 12
    // characters.
    for (int row = list->topLevelItemCount() - 1; row >= 0; --row) {
        // "(" ten digits ")" then the message
        messages << list->topLevelItem(row)->text(1).mid(12);
    }
    return messages;
}
