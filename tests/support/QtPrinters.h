/*
 * Writes Qt values as short readable text in GoogleTest's failure messages, with one PrintTo
 * overload for each of these Qt types.
 */
#pragma once

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable Qt values in GoogleTest's failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// The items are joined with " | " inside braces: {"a", "b"} prints as {a | b}, and an empty list
// prints as {}.
inline void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << '{' << texts.join(QStringLiteral(" | ")).toStdString() << '}';
}

// name() gives #rrggbb, so two colours that differ only in alpha print the same.
inline void PrintTo(const QColor &color, std::ostream *out)
{
    *out << color.name().toStdString();
}

inline void PrintTo(const QPoint &point, std::ostream *out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}

// Size comes first, then the top left corner: a 10 by 20 rect at (3, 4) prints as "10x20 at (3,
// 4)".
inline void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.width() << 'x' << rect.height() << " at (" << rect.x() << ", " << rect.y() << ')';
}

inline void PrintTo(const QMargins &margins, std::ostream *out)
{
    *out << "left " << margins.left() << ", top " << margins.top() << ", right " << margins.right()
         << ", bottom " << margins.bottom();
}
