/*
 * Resolves the program's folders from XDG variables and the home folder, and looks up names
 * regardless of case through a FolderIndex. It also names, recognises and removes the temporary
 * files of saves. saveLeftoverName builds the exact pattern that isSaveLeftover checks, and
 * removeSaveLeftovers deletes only files that pass that check.
 */
#include "platform/Folders.h"

#include "platform/FolderIndex.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
QString home()
{
    return QDir::homePath();
}

QString fromEnv(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    // A variable that is unset and one set to the empty text both take the fallback.
    return value.isEmpty() ? fallback : value;
}
} // namespace

QString Folders::preferences()
{
    return fromEnv("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
}

QString Folders::documents()
{
    return home() + QStringLiteral("/Documents");
}

QString Folders::temporary()
{
    return QDir::tempPath();
}

QString Folders::application()
{
    const QString data = fromEnv("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
    const QString path = data + QStringLiteral("/TAVRO DV");
    QDir().mkpath(path);
    return path;
}

QString Folders::findNoCase(const QString &folder, const QString &name)
{
    // A fresh index for each call lists the folder anew; nothing is kept between calls.
    return FolderIndex().findNoCase(folder, name);
}

namespace {
const QString kSaveMark = QStringLiteral(".tavrodv-save-");
constexpr qsizetype kSaveRandom = 6;
} // namespace

QString Folders::saveLeftoverName(const QString &fileName, const QString &random)
{
    return QLatin1Char('.') + fileName + kSaveMark + random;
}

bool Folders::isSaveLeftover(const QString &fileName, const QString &ofFile)
{
    // mark is where the marker starts, counted back from the end: ".a.mov.tavrodv-save-Ab12Cd" has
    // 26 characters, so 26 - 6 - 14 = 6. Below 2 leaves no room for the dot plus a name.
    const qsizetype mark = fileName.size() - kSaveRandom - kSaveMark.size();
    if (mark < 2 || !fileName.startsWith(QLatin1Char('.'))
        || QStringView(fileName).mid(mark, kSaveMark.size()) != kSaveMark) {
        return false;
    }
    // The text between the leading dot and the marker must equal ofFile exactly, letter case
    // included.
    if (!ofFile.isEmpty() && QStringView(fileName).mid(1, mark - 1) != ofFile) {
        return false;
    }
    const QStringView random = QStringView(fileName).mid(mark + kSaveMark.size());
    return std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
}

QStringList Folders::removeSaveLeftovers(const QString &folder, const QString &ofFile)
{
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QStringList removed;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        // A file modified at or after the start may belong to a save under way and is kept; a
        // removal that fails is not reported.
        if (isSaveLeftover(file.fileName(), ofFile) && file.lastModified().toUTC() < start
            && QFile::remove(file.absoluteFilePath())) {
            removed << file.absoluteFilePath();
        }
    }
    return removed;
}
