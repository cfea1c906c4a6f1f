#pragma once

#include <QString>

// The numeric value of a text: the value of its leading decimal number (after leading blanks,
// with an optional sign and fraction), 0 when it has none. "00010000" gives 10000, "12ab" 12.
double textValue(const QString &text);
