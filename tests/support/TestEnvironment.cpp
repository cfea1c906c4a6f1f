#include "tests/support/TestEnvironment.h"

#include "console/Window1.h"
#include "core/Globals.h"
#include "platform/SystemConsole.h"
#include "sync/Automation.h"

#include <QDir>

void TavroTest::SetUp()
{
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/.local/share")).toUtf8());
    QDir().mkpath(m_home.path() + QStringLiteral("/.config"));
    Clock::setCurrent(&clock);
    DialogService::setCurrent(&dialogs);
    SystemConsole::setSink([this](const QString &, const QString &text) { console.append(text); });
    Globals::reset();
    Automation::reset();
}

void TavroTest::TearDown()
{
    Window1::destroy();
    SystemConsole::setSink(nullptr);
    DialogService::setCurrent(nullptr);
    Clock::setCurrent(nullptr);
}
