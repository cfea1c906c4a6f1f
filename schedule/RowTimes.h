#pragma once

#include <QLatin1StringView>
#include <QString>

// The text forms of the playlist's numbers.
namespace RowTimes {

// A short text kept on the stack: the running times of a long list are compared with the texts
// already in it and written only where they differ, with no allocation for the rest.
struct ShortText
{
    char data[40];
    qsizetype size = 0;

    QLatin1StringView view() const { return QLatin1StringView(data, size); }
};

// The decimal number at the start of text: "12.5s" gives 12.5; an empty or non-numeric text 0.
double decimalValue(const QString &text);
// A number as decimal text that decimalValue reads back to the same number ("12.04", "0").
QString decimalText(double value);
ShortText decimalChars(double value);
// Display time of seconds: MM:SS.t, minutes not wrapped at 60 (7503.4 s is "125:03.4").
QString secondstodistime(double seconds);
ShortText distimeChars(double seconds);
// MM:SS.t from its parts (none below 0, seconds below 100, tenths one digit): minutes have at
// least two digits.
ShortText clockChars(qint64 minutes, qint64 seconds, int tenths);

// Where a row ends in the running time of the list: the seconds the rows before it ran plus its
// duration (a decimal text), to the microsecond, and that as the texts of the running end's two
// columns.
struct RunningEnd
{
    double seconds = 0;
    ShortText decimal; // column 4
    ShortText display; // column 6
};

RunningEnd runningEnd(double before, const QString &duration);

} // namespace RowTimes
