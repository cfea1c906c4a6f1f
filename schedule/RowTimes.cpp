#include "schedule/RowTimes.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>

namespace RowTimes {

namespace {

// A cell that holds a plain number and nothing else ("30.03", "0"), read without the locale's or
// the pattern's cost: the running times of a long list read every row.
std::optional<double> plainNumber(const QString &text)
{
    char chars[32];
    if (text.isEmpty() || text.size() > qsizetype(sizeof chars)) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7F) {
            return std::nullopt;
        }
        chars[i] = char(c);
    }
    double value = 0;
    const char *end = chars + text.size();
    const auto result = std::from_chars(chars, end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}
} // namespace

double decimalValue(const QString &text)
{
    // Most cells hold a plain number: read it without the pattern.
    if (const std::optional<double> plain = plainNumber(text)) {
        return *plain;
    }
    bool number = false;
    const double direct = text.toDouble(&number);
    if (number && std::isfinite(direct)) {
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
    return decimalChars(value).view();
}

ShortText decimalChars(double value)
{
    // The shortest text that reads back to the same number, never with an exponent.
    ShortText text;
    const auto result =
        std::to_chars(std::begin(text.data), std::end(text.data), value, std::chars_format::fixed);
    if (result.ec == std::errc()) {
        text.size = result.ptr - text.data;
    } else {
        text.data[0] = '0'; // too long for a running time: not a number the playlist holds
        text.size = 1;
    }
    return text;
}

QString secondstodistime(double seconds)
{
    return distimeChars(seconds).view();
}

ShortText distimeChars(double seconds)
{
    const double s = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    const qint64 whole = static_cast<qint64>(s);
    return clockChars(whole / 60, whole % 60, static_cast<int>(static_cast<qint64>(s * 10) % 10));
}

ShortText clockChars(qint64 minutes, qint64 seconds, int tenths)
{
    // Written backwards from the end of the buffer, then moved to its start.
    char digits[32];
    char *p = std::end(digits);
    *--p = char('0' + tenths);
    *--p = '.';
    *--p = char('0' + seconds % 10);
    *--p = char('0' + seconds / 10 % 10);
    *--p = ':';
    for (int n = 0; n < 2 || minutes > 0; ++n) {
        *--p = char('0' + minutes % 10);
        minutes /= 10;
    }
    ShortText text;
    text.size = std::end(digits) - p;
    std::copy(p, std::end(digits), text.data);
    return text;
}

RunningEnd runningEnd(double before, const QString &duration)
{
    RunningEnd end;
    // Kept to the microsecond: the error of each binary sum would otherwise add up over a long
    // list (a thousand rows of 1.001 s ran to 1000.9999999999 s and read 16:40, not 16:41).
    end.seconds = std::round((before + decimalValue(duration)) * 1e6) / 1e6;
    end.decimal = decimalChars(end.seconds);
    end.display = distimeChars(end.seconds);
    return end;
}

} // namespace RowTimes
