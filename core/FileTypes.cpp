/*
 * Holds the three declared file types in one fixed table and returns them by accessor, each
 * accessor giving a fixed slot of that table; nameFilter scans the same table to build an open
 * dialog's filter from type names.
 */
#include "core/FileTypes.h"

namespace {
// The order is what the accessors rely on: slot 0 is DV, 1 QuickTime, 2 plain text.
const FileType kTypes[] = {
    {QStringLiteral("video/x-dv"),
     {QStringLiteral(".dv"), QStringLiteral(".dif")},
     QStringLiteral("dvc!"),
     QStringLiteral("TVOD")},
    {QStringLiteral("video/quicktime"),
     {QStringLiteral(".mov"), QStringLiteral(".qt"), QStringLiteral(".moov")},
     QStringLiteral("MooV"),
     QStringLiteral("TVOD")},
    {QStringLiteral("text/plain"),
     {QStringLiteral(".asc"),
      QStringLiteral(".ascii"),
      QStringLiteral(".text"),
      QStringLiteral(".txt")},
     QStringLiteral("TEXT"),
     QStringLiteral("ttxt")},
};
} // namespace

const FileType &FileTypes::pVideoXDv()
{
    return kTypes[0];
}

const FileType &FileTypes::pVideoQuicktime()
{
    return kTypes[1];
}

const FileType &FileTypes::pTextPlain()
{
    return kTypes[2];
}

QString FileTypes::nameFilter(const QString &typeNames)
{
    // Names are trimmed only for matching; the label lists them as given, so "video/x-dv" gives
    // "video/x-dv (*.dv *.DV *.dif *.DIF)", and an unknown name still appears in the label but
    // adds no pattern.
    const QStringList names = typeNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList patterns;
    for (const QString &name : names) {
        for (const FileType &type : kTypes) {
            if (type.name.compare(name.trimmed(), Qt::CaseInsensitive) != 0) {
                continue;
            }
            for (const QString &extension : type.extensions) {
                patterns << QLatin1Char('*') + extension << QLatin1Char('*') + extension.toUpper();
            }
        }
    }
    return names.join(QStringLiteral(", ")) + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
           + QLatin1Char(')');
}
