/*
 * Builds outgoing link lines in the relay bus's line format and reads numbers from received fields
 * and automation strings, both through one digit reader whose value saturates one past the Int32
 * maximum.
 */
#include "sync/AutomationLine.h"

#include "sync/RelayBus.h"

#include <limits>

namespace AutomationLine {

namespace {

// One past the Int32 maximum. Clamping to it keeps number at or below 2^31, so number * 10 never
// overflows qint64 however many digits follow.
constexpr qint64 kSaturated = qint64(std::numeric_limits<qint32>::max()) + 1;

// The digits from pos on, as one number that stops growing past the Int32 range.
qint64 digitsFrom(QStringView text, qsizetype pos)
{
    qint64 number = 0;
    // isDigit() also accepts non-ASCII digits; the < 128 test keeps only '0' to '9', so
    // subtracting '0' gives 0 to 9.
    for (; pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 128; ++pos) {
        number = std::min(number * 10 + (text.at(pos).unicode() - u'0'), kSaturated);
    }
    return number;
}

} // namespace

QString
line(const QString &channel, const QString &letter, const QString &field2, const QString &field3)
{
    return RelayBus::line({channel, letter, field2, field3});
}

qint64 value(QStringView field)
{
    qsizetype pos = 0;
    while (pos < field.size() && field.at(pos) == u' ') {
        ++pos;
    }
    bool negative = false;
    if (pos < field.size() && (field.at(pos) == u'-' || field.at(pos) == u'+')) {
        negative = field.at(pos) == u'-';
        ++pos;
    }
    const qint64 number = digitsFrom(field, pos);
    // "-99999999999" saturates to 2147483648, then negates to -2147483648, the Int32 minimum.
    return negative ? -number : number;
}

qint64 digitsValue(QStringView text)
{
    return digitsFrom(text, 0);
}

} // namespace AutomationLine
