#include "core/SonyASRun.h"

#include <cmath>

namespace SonyASRun {

char bcd(int n)
{
    return static_cast<char>(16 * (n / 10) + n % 10);
}

QByteArray datetohex(const QDateTime &d)
{
    const QDate date = d.date();
    QByteArray out;
    out.append(bcd(date.month()));
    out.append(bcd(date.day()));
    out.append(bcd(((date.year() % 100) + 100) % 100));
    return out;
}

QByteArray timetohex(const QDateTime &d)
{
    const QTime time = d.time();
    QByteArray out;
    out.append('\0');
    out.append(bcd(time.second()));
    out.append(bcd(time.minute()));
    out.append(bcd(time.hour()));
    return out;
}

QByteArray durtohex(double seconds)
{
    // A negative or unreadable length counts as 0.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds) : 0;
    QByteArray out;
    out.append('\0');
    out.append(bcd(static_cast<int>(whole % 60)));
    out.append(bcd(static_cast<int>((whole / 60) % 60)));
    out.append(bcd(static_cast<int>((whole / 3600) % 24)));
    return out;
}

} // namespace SonyASRun
