#include "platform/Folders.h"

#include <QDir>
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
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(name))) {
        return dir.filePath(name);
    }
    const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return dir.filePath(entry);
        }
    }
    return dir.filePath(name);
}
