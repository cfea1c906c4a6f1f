#pragma once

#include <QString>

// Text equality as the system compares states, kinds and commands: without regard to letter case.
inline bool sameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
