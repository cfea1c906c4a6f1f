#pragma once

#include <QString>

#include <optional>

class FolderIndex;

// Where a playlist row's clip lives. Column 1 holds an absolute path ("/...") or the name of a
// source folder under the clip root; with a source folder, column 2 names the file in it. Names
// are matched exactly first, then without regard to letter case.
namespace ClipLocation {

bool isAbsolute(const QString &location);

// The path of the row's clip, whether or not a file is there; nothing when its source folder is
// missing. clipRoot must not be empty for a source-folder location.
std::optional<QString>
resolve(const QString &clipRoot, const QString &location, const QString &name);
// The same, the folders looked in listed once for all the rows a check resolves.
std::optional<QString>
resolve(const QString &clipRoot, const QString &location, const QString &name, FolderIndex &names);

} // namespace ClipLocation
