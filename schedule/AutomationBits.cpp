#include "schedule/AutomationBits.h"

#include "schedule/RowCells.h"

namespace {
// The value of the leading decimal number of text, 0 when it has none.
int leadingNumber(const QString &text)
{
    int i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+'))) {
        i = 1;
    }
    int value = 0;
    for (; i < text.size() && text[i].isDigit(); ++i) {
        value = value * 10 + text[i].digitValue();
    }
    return negative ? -value : value;
}
} // namespace

AutomationBits AutomationBits::fromString(const QString &autostring)
{
    // A full string is read as it is; a short one is padded first.
    const QString a = autostring.size() >= kLength ? autostring : paddedautostring(autostring);
    AutomationBits bits;
    const int source = leadingNumber(a.mid(kSourcePosition - 1, 2));
    bits.source = source >= 0 && source <= kLastSource ? source : -1;
    bits.keyer = a.mid(kKeyerPosition - 1, 2);
    bits.logos = a.mid(kLogoPosition - 1, 10);
    bits.gpis = a.mid(kGpiPosition - 1, 8);
    return bits;
}

QString AutomationBits::withSource(int source)
{
    QString autostring(kLength, QLatin1Char('0'));
    const QString digits = (QStringLiteral("00") + QString::number(source)).right(2);
    autostring.replace(kSourcePosition - 1, 2, digits);
    return autostring;
}
