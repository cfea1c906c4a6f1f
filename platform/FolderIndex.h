#pragma once

#include <QHash>
#include <QString>

// Names looked up in folders as Folders::findNoCase does (the exact name first, then one that
// differs only in letter case), each folder listed at most once for the life of the index: a check
// of many names in a few folders reads each folder once, not once a name. A name that differs in
// case from a file added to a folder after its listing is not found; the exact name always is.
class FolderIndex
{
public:
    // The full path of the file found in folder, or folder/name when there is none.
    QString findNoCase(const QString &folder, const QString &name);

private:
    // Folder path -> the case-folded names of its entries -> the first entry of each, by name.
    QHash<QString, QHash<QString, QString>> m_folders;
};
