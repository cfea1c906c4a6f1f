#include "library/ClipLocation.h"

#include "platform/Folders.h"

#include <QFileInfo>

bool ClipLocation::isAbsolute(const QString &location)
{
    return location.startsWith(QLatin1Char('/'));
}

std::optional<QString>
ClipLocation::resolve(const QString &clipRoot, const QString &location, const QString &name)
{
    if (isAbsolute(location)) {
        const QFileInfo info(location);
        return Folders::findNoCase(info.path(), info.fileName());
    }
    const QString folder = Folders::findNoCase(clipRoot, location);
    if (location.isEmpty() || !QFileInfo(folder).isDir()) {
        return std::nullopt;
    }
    return Folders::findNoCase(folder, name);
}
