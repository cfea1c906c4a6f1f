/*
 * Turns an operator's duration text into whole seconds and back.
 */
#include "library/LiveDuration.h"

#include "schedule/TextValue.h"

#include <QStringList>

#include <algorithm>
#include <climits>

int LiveDuration::seconds(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(':'));
    const auto field = [&fields](int i) { return i < fields.size() ? textValue(fields[i]) : 0.0; };
    // "01:30" gives 3600 + 1800 = 5400. The clamp keeps a negative total at 0 and a huge one at
    // INT_MAX.
    const double total = field(0) * 3600 + field(1) * 60 + field(2);
    return int(std::clamp(total, 0.0, double(INT_MAX)));
}

QString LiveDuration::text(int seconds)
{
    const int s = std::max(seconds, 0);
    const auto two = [](int v) {
        return QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0'));
    };
    // Negative input shows 00:00:00.
    return two(s / 3600) + QLatin1Char(':') + two((s / 60) % 60) + QLatin1Char(':') + two(s % 60);
}
