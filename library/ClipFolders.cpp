#include "library/ClipFolders.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

QStringList ClipFolders::sourceFolders(const QString &clipRoot)
{
    if (clipRoot.isEmpty() || !QFileInfo(clipRoot).isDir()) {
        return {};
    }
    const QFileInfoList items =
        QDir(clipRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    QStringList names;
    for (const QFileInfo &item : items) {
        names.append(item.fileName());
    }
    return names;
}

QVector<ClipFolders::Entry> ClipFolders::listFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return {};
    }
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Unsorted);
    QVector<Entry> entries;
    entries.reserve(files.size());
    const QLocale locale;
    for (const QFileInfo &file : files) {
        if (Folders::isSaveLeftover(file.fileName())) {
            continue; // half a save, not a clip
        }
        entries.append({file.fileName(),
                        locale.toString(file.lastModified().date(), QLocale::ShortFormat),
                        sizeText(file.size())});
    }
    return entries;
}

QString ClipFolders::sizeText(qint64 bytes)
{
    QString digits = QString::number(bytes / 8000);
    const int firstGroup = digits.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (int at = digits.size() - 3; at > firstGroup; at -= 3) {
        digits.insert(at, QLatin1Char(','));
    }
    return digits + QLatin1Char('k');
}
