#include "library/ClipNameFit.h"

#include "tests/support/CutNames.h"

#include <QApplication>
#include <QFontMetrics>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>

namespace {
const QString kEllipsis = QStringLiteral("\u2026");

// Whether other could be the name behind a shown text: it reads as the text with each ellipsis
// standing for one character or more.
bool couldBe(const QString &shown, const QString &other)
{
    QStringList pieces = shown.split(kEllipsis);
    for (QString &piece : pieces) {
        piece = QRegularExpression::escape(piece);
    }
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(pieces.join(QStringLiteral(".+"))),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(other).hasMatch();
}

// Whether shown holds word whole: no letter or digit next to it.
bool showsWhole(const QString &shown, const QString &word)
{
    return QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}])%1(?![\\p{L}\\p{N}])")
                                  .arg(QRegularExpression::escape(word)))
        .match(shown)
        .hasMatch();
}

// Whether text holds half of a character outside the basic plane.
bool splitsACharacter(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pairedHigh =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const bool pairedLow = text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate();
        if ((text[i].isHighSurrogate() && !pairedHigh)
            || (text[i].isLowSurrogate() && !pairedLow)) {
            return true;
        }
    }
    return false;
}

// A listing's names in a column of some width (a share of the widest name's): each is shown whole
// when it fits, else shortened to within the width, each stretch left out shown as one ellipsis,
// keeping what tells it from the other names: read with each ellipsis standing for one character
// or more, no text shown could stand for another name of the listing. The words that tell a name
// from the others are shown whole where the width has room for them.
TEST(ClipNameFitTest, ANameIsWholeOrShortenedToWhatTellsItFromTheOthers)
{
    const struct
    {
        const char *what;
        QStringList names;
        int percent;                   // the column's width, in per cent of the widest name's
        QString end;                   // what every shortened name keeps at its end
        QList<QStringList> shows = {}; // by name: words it shows whole
    } cases[] = {
        {"alike but for their ends", {"NTSC Bars.dv", "NTSC Count.dv"}, 60, ".dv"},
        {"alike but for their middles",
         {"Promo 2026-12-13 evening news.dv", "Promo 2026-12-14 evening news.dv"},
         70,
         ".dv",
         {{"13"}, {"14"}}},
        {"one the start of another", {"Promo.dv", "Promo.dv.bak"}, 70, ""},
        {"all fit", {"A.dv", "Sting.dv"}, 100, ""},
        {"a long listing of takes",
         {"take 1.dv", "take 2.dv", "take 10.dv", "take 11.dv", "take 12.dv", "a take.dv"},
         80,
         ".dv"},
        {"outside the basic plane", {"\U0001F4FA promo one.dv", "\U0001F4FA promo two.dv"}, 55, ""},
        // Two words tell each promo from the others, one in its middle and one near its end; the
        // longest is one of them with more at its end.
        {"promos alike but for a word in the middle and one at the end",
         {"NTSC Promo Autumn Evening News Part 1 Extended Cut.dv",
          "NTSC Promo Autumn Evening News Part 1.dv",
          "NTSC Promo Autumn Evening News Part 2.dv",
          "NTSC Promo Summer Evening News Part 1.dv",
          "NTSC Promo Summer Evening News Part 2.dv"},
         32,
         ".dv",
         {{"Cut"}, {"Autumn", "1"}, {"Autumn", "2"}, {"Summer", "1"}, {"Summer", "2"}}},
    };

    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        qreal widest = 0;
        for (const QString &name : c.names) {
            widest = std::max(widest, metrics.horizontalAdvance(name));
        }
        const int width = int(widest * c.percent / 100);
        ClipNameFit fit;
        fit.setNames(c.names);
        QStringList shownTexts;
        for (qsizetype i = 0; i < c.names.size(); ++i) {
            const QString &name = c.names[i];
            SCOPED_TRACE(name.toStdString());
            const QString shown = fit.shown(name, font, width);
            shownTexts << shown;
            if (metrics.horizontalAdvance(name) <= width) {
                EXPECT_EQ(shown, name);
                continue;
            }
            EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
            EXPECT_TRUE(shown.contains(kEllipsis)) << shown.toStdString();
            EXPECT_FALSE(shown.contains(kEllipsis + kEllipsis)) << shown.toStdString();
            EXPECT_TRUE(couldBe(shown, name)) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(c.end)) << shown.toStdString();
            EXPECT_FALSE(splitsACharacter(shown)) << "half a character";
            for (const QString &other : c.names) {
                EXPECT_TRUE(other == name || !couldBe(shown, other))
                    << shown.toStdString() << " could be " << other.toStdString();
            }
            if (i < c.shows.size()) {
                for (const QString &word : c.shows[i]) {
                    EXPECT_TRUE(showsWhole(shown, word))
                        << shown.toStdString() << " shows no whole " << word.toStdString();
                }
            }
        }
        EXPECT_EQ(shownTexts.size(), QSet<QString>(shownTexts.begin(), shownTexts.end()).size());
    }
}

// Six promos alike but for a word in their middles and their numbers, in columns from wide to
// narrow: a name cut keeps whole words and numbers, never pieces of them ("St…mn…ws 1.dv" says
// nothing); where not even its number fits beside its ending, it shows the plain end of the name.
TEST(ClipNameFitTest, ACutNameKeepsWholeWordsOrItsPlainEnd)
{
    const QStringList names = {"Station Promo Autumn Evening News 1.dv",
                               "Station Promo Autumn Evening News 2.dv",
                               "Station Promo Autumn Morning News 1.dv",
                               "Station Promo Summer Evening News 1.dv",
                               "Station Promo Summer Evening News 2.dv",
                               "Station Promo Winter Evening News 1.dv"};
    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    const int widest = int(std::ceil(metrics.horizontalAdvance(names[0])));
    ClipNameFit fit;
    fit.setNames(names);
    for (int width = widest; width > 0; width -= 3) {
        for (const QString &name : names) {
            const QString shown = fit.shown(name, font, width);
            SCOPED_TRACE(name.toStdString() + " in " + std::to_string(width)
                         + " pixels: " + shown.toStdString());
            EXPECT_LE(metrics.horizontalAdvance(shown),
                      std::max<qreal>(width, metrics.horizontalAdvance(kEllipsis)));
            EXPECT_TRUE(couldBe(shown, name) || shown == kEllipsis);
            const QString number = kEllipsis + name.right(4); // "…1.dv"
            if (metrics.horizontalAdvance(number) <= width) {
                EXPECT_TRUE(piecesWhole(shown, name)) << "a piece of a word";
            } else {
                EXPECT_TRUE(shown.startsWith(kEllipsis) && name.endsWith(shown.mid(1)))
                    << "not the plain end of the name";
            }
        }
    }
}

// A column too narrow for even the ellipsis shows the ellipsis; a name shows whole only in a column
// as wide as its text with its fractions of a pixel (the style cuts a text that is wider by a
// fraction); the same name in another width or font is worked out again, not taken from what was
// shown before.
TEST(ClipNameFitTest, TooNarrowAndChangesOfWidthAndFont)
{
    const QStringList names = {"Station Ident.dv", "Sting.dv"};
    ClipNameFit fit;
    fit.setNames(names);
    QFont font = QApplication::font();
    EXPECT_EQ(fit.shown(names[0], font, 1), kEllipsis);
    const int whole = int(std::ceil(QFontMetricsF(font).horizontalAdvance(names[0])));
    EXPECT_EQ(fit.shown(names[0], font, whole), names[0]);
    EXPECT_NE(fit.shown(names[0], font, whole - 1), names[0]);
    font.setPointSizeF(font.pointSizeF() * 2);
    EXPECT_NE(fit.shown(names[0], font, whole), names[0]);
}
} // namespace
