#pragma once

#include <QString>
#include <QStringList>

// What the clip browser shows of a name too long for its column, read as the operator reads it.

// Whether each piece of shown (the stretches between its ellipses) stands in name, in order, as
// whole words: no letter or digit of name joins it on either side.
inline bool piecesWhole(const QString &shown, const QString &name)
{
    const QStringList pieces = shown.split(QStringLiteral("\u2026"));
    const auto joined = [&name](qsizetype a, qsizetype b) {
        return a >= 0 && b < name.size() && name[a].isLetterOrNumber()
               && name[b].isLetterOrNumber();
    };
    qsizetype at = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces[i];
        if (piece.isEmpty()) {
            continue;
        }
        qsizetype found = name.indexOf(piece, at);
        while (found >= 0
               && (joined(found - 1, found)
                   || joined(found + piece.size() - 1, found + piece.size())
                   || (i == 0 && found != 0)
                   || (i == pieces.size() - 1 && found + piece.size() != name.size()))) {
            found = name.indexOf(piece, found + 1);
        }
        if (found < 0) {
            return false;
        }
        at = found + piece.size();
    }
    return true;
}
