#pragma once

#include <QString>
#include <QStringList>

// A declared file type: its name (the filter the open dialogs use), extensions and Mac codes.
struct FileType
{
    QString name;
    QStringList extensions; // with their points: ".dv"
    QString macType;
    QString macCreator;
};

// The three declared file types, and the open dialogs' filters made from their names.
namespace FileTypes {

const FileType &pVideoXDv();
const FileType &pVideoQuicktime();
const FileType &pTextPlain();

// The name filter of an open dialog for file type names joined by ";"
// ("video/x-dv;video/quicktime"), matching the extensions of those types in any letter case.
// Unknown names add nothing.
QString nameFilter(const QString &typeNames);

} // namespace FileTypes
