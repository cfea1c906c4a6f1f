#pragma once

#include <QString>

// The text forms of the playlist's numbers.
namespace RowTimes {

// The decimal number at the start of text: "12.5s" gives 12.5; an empty or non-numeric text 0.
double decimalValue(const QString &text);
// A number as decimal text that decimalValue reads back to the same number ("12.04", "0").
QString decimalText(double value);
// Display time of seconds: MM:SS.t, minutes not wrapped at 60 (7503.4 s is "125:03.4").
QString secondstodistime(double seconds);

} // namespace RowTimes
