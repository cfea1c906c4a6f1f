#pragma once

#include <QString>

// What a row's four automation cells show, taken from its automation string. Positions count from
// 1 as on the automation link: 9-10 the switcher source, 13-14 DSK and logo key, 15-24 logos 1 to
// 10, 27-34 the eight GPIs. A string shorter than 38 characters reads as if padded with "0".
struct AutomationBits
{
    static constexpr int kLength = 38;
    static constexpr int kSourcePosition = 9;
    static constexpr int kKeyerPosition = 13;
    static constexpr int kLogoPosition = 15;
    static constexpr int kGpiPosition = 27;
    // The highest source number: entries 0 ("Server") to 12 of the switcher labels.
    static constexpr int kLastSource = 12;

    // The source number, -1 (nothing selected) when positions 9-10 hold none of 0 to 12.
    int source = 0;
    QString keyer = QStringLiteral("00");
    QString logos = QStringLiteral("0000000000");
    QString gpis = QStringLiteral("00000000");

    static AutomationBits fromString(const QString &autostring);
    // The automation string of a new row: 38 "0" with the source at positions 9-10, two digits
    // (the last two characters of "00" followed by the number).
    static QString withSource(int source);
};
