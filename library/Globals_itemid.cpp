#include "core/Globals.h"
#include "platform/Clock.h"

QString Globals::getitemid(const QString &prefix)
{
    // One instant for every field, so the date and time never straddle a second.
    const QDateTime now = Clock::current().now();
    ++myitemcounter;
    if (myitemcounter > 100000) {
        myitemcounter = 0;
    }
    return prefix + now.toString(QStringLiteral("MMddyyyyHHmmss"))
           + QStringLiteral("%1").arg(myitemcounter, 6, 10, QLatin1Char('0'));
}
