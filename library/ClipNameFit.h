#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>

class QFontMetricsF;

// How the clip browser shows the names of one listing in a column that may be too narrow for
// them: a name that fits is shown whole; one that does not is shortened to the words that tell it
// from the other names of the listing, each stretch left out shown as one ellipsis, and as many
// words of its start and its end as the column has room for besides. Beside "NTSC Promo Summer
// Evening News Part 1.dv" and "NTSC Promo Autumn Evening News Part 2.dv", "NTSC Promo Autumn
// Evening News Part 1.dv" becomes "NTSC…Autumn…Part 1.dv", not "NTSC P…art 1.dv" as the Summer
// one would too. Read with each ellipsis standing for one character or more, the text shown for
// a name fits that name and no other of the listing, so two clips never look alike, wherever the
// column has room for the words that tell them apart. Words and numbers are kept whole or left
// out, never cut: where no word fits, the text is the plain end of the name.
class ClipNameFit
{
public:
    // The names of a new listing; what was worked out for the last one is forgotten.
    void setNames(const QStringList &names);

    // What to show of name, one of the names, in width pixels of font.
    QString shown(const QString &name, const QFont &font, int width);

private:
    QString cut(const QString &name, const QFontMetricsF &metrics, int width) const;

    QStringList m_names;
    // Texts worked out for m_font and m_width, by name.
    QHash<QString, QString> m_shown;
    QFont m_font;
    int m_width = -1;
};
