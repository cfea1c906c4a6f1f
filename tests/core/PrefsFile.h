#pragma once

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QStringList>

// The preferences file of the test's home, written and read as raw text.
inline QString prefsFilePath()
{
    return QDir(Folders::preferences()).filePath(QStringLiteral("TAVRO DVPrefs.ini"));
}

inline void writePrefsFile(const QByteArray &content)
{
    QDir().mkpath(Folders::preferences());
    QFile file(prefsFilePath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

// Key and value lines, each ended by LF.
inline void writePrefsFile(const QStringList &lines)
{
    writePrefsFile((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

inline QByteArray readPrefsFile()
{
    QFile file(prefsFilePath());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
