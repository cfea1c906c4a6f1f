#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>

// How the clip browser shows the names of one listing in a column that may be too narrow for
// them: a name that fits is shown whole; one that does not is cut in the middle, keeping its end,
// at a place where it still differs from every other name of the listing, so that two clips never
// look alike ("NTSC Bars.dv" and "NTSC Count.dv" become "NTSC…rs.dv" and "NTSC…nt.dv", not both
// "NTSC …").
class ClipNameFit
{
public:
    // The names of a new listing; what was worked out for the last one is forgotten.
    void setNames(const QStringList &names);

    // What to show of name, one of the names, in width pixels of font.
    QString shown(const QString &name, const QFont &font, int width);

private:
    // The longest start and the longest end that a name shares with another name of the listing:
    // a cut shows the name's own when it keeps more of its start or more of its end than these.
    struct Shared
    {
        int start = 0;
        int end = 0;
    };

    QString cut(const QString &name, const QFont &font, int width) const;

    QHash<QString, Shared> m_shared;
    // Texts worked out for m_font and m_width, by name.
    QHash<QString, QString> m_shown;
    QFont m_font;
    int m_width = -1;
};
