#include "schedule/RowTimes.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace RowTimes {

double decimalValue(const QString &text)
{
    // Most cells hold a plain number: read it without the pattern.
    bool plain = false;
    const double direct = text.toDouble(&plain);
    if (plain && std::isfinite(direct)) {
        return direct;
    }
    static const QRegularExpression leading(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = leading.match(text);
    if (!m.hasMatch()) {
        return 0;
    }
    const double value = m.captured(0).trimmed().toDouble();
    return std::isfinite(value) ? value : 0;
}

QString decimalText(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString secondstodistime(double seconds)
{
    const double s = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    const qint64 whole = static_cast<qint64>(s);
    const qint64 tenths = static_cast<qint64>(s * 10) % 10;
    return QStringLiteral("%1:%2.%3")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths);
}

} // namespace RowTimes
