#pragma once

#include <QString>
#include <QStringList>

// The system's special folders, as the program uses them on Linux.
namespace Folders {

// The user's Preferences folder: $XDG_CONFIG_HOME, by default ~/.config.
QString preferences();
// The user's Documents folder: ~/Documents.
QString documents();
// The system's temporary folder.
QString temporary();
// The writable folder where the program keeps "Logs", "logs" and "errors":
// $XDG_DATA_HOME/TAVRO DV, by default ~/.local/share/TAVRO DV. Made when missing.
QString application();
// Finds name in folder: the exact name first, then one that differs only in letter case.
// Returns the full path of the file found, or folder/name when there is none.
QString findNoCase(const QString &folder, const QString &name);

// The name of the temporary file a save of fileName writes before it renames it into place:
// ".<fileName>.tavrodv-save-" and six random letters and digits. Hidden, and of a pattern no
// operator gives a file, so leftovers of killed saves are known for certain.
QString saveLeftoverName(const QString &fileName, const QString &random);
// Whether a file name is that of a temporary file left by a save that never finished (see
// saveLeftoverName); when ofFile is given, one left by a save of that file only. Names of any
// other pattern are an operator's files: they are never taken for leftovers.
bool isSaveLeftover(const QString &fileName, const QString &ofFile = QString());
// Removes from folder (not its subfolders) the leftovers of saves older than the moment of the
// call (a younger one may be a save under way), only those of ofFile when it is given. Returns the
// paths removed.
QStringList removeSaveLeftovers(const QString &folder, const QString &ofFile = QString());

} // namespace Folders
