#include "platform/Folders.h"

#include "platform/FolderIndex.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString home()
{
    return QDir::homePath();
}

QString fromEnv(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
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
    return FolderIndex().findNoCase(folder, name);
}

bool Folders::isSaveLeftover(const QString &fileName)
{
    constexpr qsizetype kRandomLetters = 6;
    const qsizetype dot = fileName.size() - kRandomLetters - 1;
    if (dot < 1 || fileName.at(dot) != QLatin1Char('.')) {
        return false;
    }
    const QStringView letters = QStringView(fileName).mid(dot + 1);
    int upper = 0;
    int lower = 0;
    for (const QChar c : letters) {
        if (c >= u'A' && c <= u'Z') {
            ++upper;
        } else if (c >= u'a' && c <= u'z') {
            ++lower;
        } else {
            return false;
        }
    }
    const bool oneCase = upper == 0 || lower == 0;
    const bool capitalised = upper == 1 && letters.front().isUpper();
    return !oneCase && !capitalised;
}

QStringList Folders::removeSaveLeftovers(const QString &folder, const QString &ofFile)
{
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QStringList removed;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        const bool ofThatFile = ofFile.isEmpty()
                                || (file.fileName().size() == ofFile.size() + 7
                                    && file.fileName().startsWith(ofFile + QLatin1Char('.')));
        if (ofThatFile && isSaveLeftover(file.fileName()) && file.lastModified().toUTC() < start
            && QFile::remove(file.absoluteFilePath())) {
            removed << file.absoluteFilePath();
        }
    }
    return removed;
}
