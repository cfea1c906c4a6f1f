#include "library/ClipLocation.h"

#include "platform/FolderIndex.h"

#include <QFileInfo>

bool ClipLocation::isAbsolute(const QString &location)
{
    return location.startsWith(QLatin1Char('/'));
}

std::optional<QString>
ClipLocation::resolve(const QString &clipRoot, const QString &location, const QString &name)
{
    FolderIndex names;
    return resolve(clipRoot, location, name, names);
}

std::optional<QString> ClipLocation::resolve(const QString &clipRoot,
                                             const QString &location,
                                             const QString &name,
                                             FolderIndex &names)
{
    if (isAbsolute(location)) {
        const QFileInfo info(location);
        return names.findNoCase(info.path(), info.fileName());
    }
    const QString folder = names.findNoCase(clipRoot, location);
    if (location.isEmpty() || !QFileInfo(folder).isDir()) {
        return std::nullopt;
    }
    return names.findNoCase(folder, name);
}
