#pragma once

#include <QString>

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

} // namespace Folders
