#pragma once

#include <QString>

#include <optional>

class FolderIndex;
class PassBudget;

// A check of many rows' clips: the folders it has listed, kept from row to row, and the pass's
// budget for listing more. unfinished tells that the last lookup has to go on at the next pass.
struct ClipLookup
{
    FolderIndex &names;
    const PassBudget &budget;
    bool unfinished = false;
};

// Where a playlist row's clip lives. Column 1 holds an absolute path ("/...") or the name of a
// source folder under the clip root; with a source folder, column 2 names the file in it. Names
// are matched exactly first, then without regard to letter case.
namespace ClipLocation {

bool isAbsolute(const QString &location);

// The path of the row's clip, whether or not a file is there; nothing when its source folder is
// missing. clipRoot must not be empty for a source-folder location.
std::optional<QString>
resolve(const QString &clipRoot, const QString &location, const QString &name);
// The same within a check of many rows: nothing also when a folder's listing has to go on at the
// next pass (lookup.unfinished).
std::optional<QString>
resolve(const QString &clipRoot, const QString &location, const QString &name, ClipLookup &lookup);

} // namespace ClipLocation
