#include "core/Globals.h"

#include "platform/Clock.h"
#include "platform/SystemConsole.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {
std::unique_ptr<Globals> &instance()
{
    static std::unique_ptr<Globals> g = std::make_unique<Globals>();
    return g;
}
} // namespace

Globals &Globals::get()
{
    return *instance();
}

void Globals::reset()
{
    instance() = std::make_unique<Globals>();
}

void Globals::debugconsole(const QString &text)
{
    mydate = Clock::current().now();
    SystemConsole::writeLine(QLocale().toString(mydate.time(), QLocale::LongFormat), text);
}

QString Globals::framestodistime(double frames) const
{
    const qint64 perSecond = static_cast<qint64>(mytimescale);
    const qint64 perMinute = fhour;
    if (perSecond <= 0 || perMinute <= 0) {
        return QStringLiteral("00:00.0");
    }
    const qint64 f = static_cast<qint64>(frames);
    const qint64 minutes = f / perMinute;
    const qint64 seconds = (f - minutes * perMinute) / perSecond;
    const qint64 rest = f - (f / perSecond) * perSecond;
    // 24 frames of PAL are 0.96 s: shown as .9, never as a tenths digit of 10.
    const int tenths = std::clamp(static_cast<int>(std::lround(rest * 10.0 / mytimescale)), 0, 9);
    return QStringLiteral("%1:%2.%3")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(tenths);
}
