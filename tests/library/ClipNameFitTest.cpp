#include "library/ClipNameFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {
const QString kEllipsis = QStringLiteral("\u2026");

// What a cut text keeps of name: its start and its end around the ellipsis.
struct Kept
{
    QString start;
    QString end;
};

Kept kept(const QString &shown)
{
    const qsizetype at = shown.indexOf(kEllipsis);
    return {shown.left(at), shown.mid(at + 1)};
}

// Whether other could be the name behind the cut text: it has the kept start and end.
bool couldBe(const Kept &cut, const QString &other)
{
    return other.size() > cut.start.size() + cut.end.size() && other.startsWith(cut.start)
           && other.endsWith(cut.end);
}

// A listing's names in a column of some width (a share of the widest name's): each is shown whole
// when it fits, else cut once in its middle to within the width, keeping its own start and end,
// and no cut text could stand for another name of the listing.
TEST(ClipNameFitTest, ANameIsWholeOrCutWhereItDiffersFromTheOthers)
{
    const struct
    {
        const char *what;
        QStringList names;
        int percent; // the column's width, in per cent of the widest name's
        QString end; // what every cut name keeps at its end
    } cases[] = {
        {"alike but for their ends", {"NTSC Bars.dv", "NTSC Count.dv"}, 60, ".dv"},
        {"alike but for their middles",
         {"Promo 2026-12-13 evening news.dv", "Promo 2026-12-14 evening news.dv"},
         70,
         ".dv"},
        {"one the start of another", {"Promo.dv", "Promo.dv.bak"}, 70, ""},
        {"all fit", {"A.dv", "Sting.dv"}, 100, ""},
        {"a long listing of takes",
         {"take 1.dv", "take 2.dv", "take 10.dv", "take 11.dv", "take 12.dv", "a take.dv"},
         80,
         ".dv"},
        {"outside the basic plane", {"\U0001F4FA promo one.dv", "\U0001F4FA promo two.dv"}, 55, ""},
    };

    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int widest = 0;
        for (const QString &name : c.names) {
            widest = std::max(widest, metrics.horizontalAdvance(name));
        }
        const int width = widest * c.percent / 100;
        ClipNameFit fit;
        fit.setNames(c.names);
        QStringList shownTexts;
        for (const QString &name : c.names) {
            SCOPED_TRACE(name.toStdString());
            const QString shown = fit.shown(name, font, width);
            shownTexts << shown;
            if (metrics.horizontalAdvance(name) <= width) {
                EXPECT_EQ(shown, name);
                continue;
            }
            EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
            ASSERT_EQ(shown.count(kEllipsis), 1) << shown.toStdString();
            const Kept cut = kept(shown);
            EXPECT_TRUE(name.startsWith(cut.start) && name.endsWith(cut.end));
            EXPECT_TRUE(cut.end.endsWith(c.end)) << shown.toStdString();
            EXPECT_FALSE(cut.end.at(0).isLowSurrogate()) << "half a character";
            for (const QString &other : c.names) {
                EXPECT_TRUE(other == name || !couldBe(cut, other))
                    << shown.toStdString() << " could be " << other.toStdString();
            }
        }
        EXPECT_EQ(shownTexts.size(), QSet<QString>(shownTexts.begin(), shownTexts.end()).size());
    }
}

// A column too narrow for even the ellipsis shows the ellipsis; the same name in another width or
// font is worked out again, not taken from what was shown before.
TEST(ClipNameFitTest, TooNarrowAndChangesOfWidthAndFont)
{
    const QStringList names = {"Station Ident.dv", "Sting.dv"};
    ClipNameFit fit;
    fit.setNames(names);
    QFont font = QApplication::font();
    EXPECT_EQ(fit.shown(names[0], font, 1), kEllipsis);
    const int whole = QFontMetrics(font).horizontalAdvance(names[0]);
    EXPECT_EQ(fit.shown(names[0], font, whole), names[0]);
    EXPECT_NE(fit.shown(names[0], font, whole - 1), names[0]);
    font.setPointSizeF(font.pointSizeF() * 2);
    EXPECT_NE(fit.shown(names[0], font, whole), names[0]);
}
} // namespace
