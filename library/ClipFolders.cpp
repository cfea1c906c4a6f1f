/*
 * Reads clip listings straight from the file system with QDir: the sub-folders of the clip root,
 * less the program's own, and the files of one folder with their date and size text. listFolder
 * uses sizeText for each entry's size column.
 */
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
    // The program's own folders under the root hold schedules and logs, never clips.
    static const QStringList kProgramFolders = {
        QStringLiteral("Logs"), QStringLiteral("Schedules"), QStringLiteral("SubSchedules")};
    // NoDotAndDotDot drops "." and ".."; without QDir::Hidden, hidden folders are left out too.
    const QFileInfoList items = QDir(clipRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                             QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QFileInfo &item : items) {
        // The match ignores letter case, so a folder named "logs" is dropped as well.
        if (!kProgramFolders.contains(item.fileName(), Qt::CaseInsensitive)) {
            names.append(item.fileName());
        }
    }
    return names;
}

QVector<ClipFolders::Entry> ClipFolders::listFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return {};
    }
    // Asking only for QDir::Files keeps sub-folders out; Unsorted keeps the file system's own
    // order.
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
    // Integer division truncates toward zero: 12,345,678 bytes gives 1543, shown as "1,543k"; 7999
    // bytes gives "0k".
    QString digits = QString::number(bytes / 8000);
    // A leading minus sign is not a digit: "-1234" gets one comma at index 2, giving "-1,234", and
    // "-123" gets none.
    const int firstGroup = digits.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (int at = digits.size() - 3; at > firstGroup; at -= 3) {
        digits.insert(at, QLatin1Char(','));
    }
    return digits + QLatin1Char('k');
}
