/*
 * Scans the text's leading number by hand, then converts only that span, so trailing text never
 * spoils the result.
 */
#include "schedule/TextValue.h"

double textValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    const qsizetype start = i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        ++i;
    }
    bool digits = false;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
            ++i;
            digits = true;
        }
    }
    // A sign or point without a digit gives 0: "-" and "." both return 0.0, while "+3.5x" converts
    // "+3.5".
    return digits ? text.mid(start, i - start).toDouble() : 0.0;
}
