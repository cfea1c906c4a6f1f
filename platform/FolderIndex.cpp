#include "platform/FolderIndex.h"

#include <QDir>
#include <QFileInfo>

QString FolderIndex::findNoCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact)) {
        return exact;
    }
    auto listed = m_folders.find(folder);
    if (listed == m_folders.end()) {
        QHash<QString, QString> names;
        const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            const QString key = entry.toCaseFolded();
            if (!names.contains(key)) { // entries come sorted by name: the first one is found
                names.insert(key, entry);
            }
        }
        listed = m_folders.insert(folder, std::move(names));
    }
    const auto found = listed->constFind(name.toCaseFolded());
    return found == listed->constEnd() ? exact : dir.filePath(*found);
}
