#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The clip browser's listings, apart from its widgets: the source folders under the clip root and
// the files of one source folder.
namespace ClipFolders {

// One listed file: its name, its modification date (short form) and its size text.
struct Entry
{
    QString name;
    QString date;
    QString size;
};

// The sub-folders of clipRoot that hold clips (links followed), by name without regard to letter
// case; hidden folders and the program's own ("Logs", "Schedules", "SubSchedules") are left out.
// Empty when clipRoot is empty or no folder.
QStringList sourceFolders(const QString &clipRoot);

// Every visible file of folder, whatever its name or type, in the file system's order; folders
// and hidden files are left out. Empty when folder is missing.
QVector<Entry> listFolder(const QString &folder);

// The size column: bytes / 8000 (truncated), grouped by thousands with ",", then "k" ("0k" below
// 8000 bytes).
QString sizeText(qint64 bytes);

} // namespace ClipFolders
