/*
 * Turns a playlist row's location and name into a clip path through findNoCase lookups in a
 * FolderIndex. Both resolve overloads go through resolveIn: one lists folders whole with a fresh
 * index, the other reuses a caller's ClipLookup index and pass budget across many rows.
 */
#include "library/ClipLocation.h"

#include "platform/FolderIndex.h"

#include <QFileInfo>

namespace {
// budget: nullptr to list a folder whole at once.
std::optional<QString> resolveIn(const QString &clipRoot,
                                 const QString &location,
                                 const QString &name,
                                 FolderIndex &names,
                                 const PassBudget *budget,
                                 bool *unfinished)
{
    // Each lookup sets *unfinished to whether it came back empty, so after two lookups the flag
    // describes the second.
    const auto find = [&](const QString &folder, const QString &entry) {
        std::optional<QString> found =
            budget ? names.findNoCase(folder, entry, *budget) : names.findNoCase(folder, entry);
        *unfinished = !found;
        return found;
    };
    // An absolute location names the clip itself: its folder and file name are looked up, and name
    // is not used.
    if (ClipLocation::isAbsolute(location)) {
        const QFileInfo info(location);
        return find(info.path(), info.fileName());
    }
    if (location.isEmpty()) {
        return std::nullopt;
    }
    // Source-folder form: first the folder in clipRoot, then name inside it; an entry that is a
    // file, not a folder, gives nothing.
    const std::optional<QString> folder = find(clipRoot, location);
    if (!folder || !QFileInfo(*folder).isDir()) {
        return std::nullopt;
    }
    return find(*folder, name);
}
} // namespace

bool ClipLocation::isAbsolute(const QString &location)
{
    return location.startsWith(QLatin1Char('/'));
}

std::optional<QString>
ClipLocation::resolve(const QString &clipRoot, const QString &location, const QString &name)
{
    FolderIndex names;
    bool unfinished = false;
    // A fresh index each call; the unfinished flag is set but not returned.
    return resolveIn(clipRoot, location, name, names, nullptr, &unfinished);
}

std::optional<QString> ClipLocation::resolve(const QString &clipRoot,
                                             const QString &location,
                                             const QString &name,
                                             ClipLookup &lookup)
{
    // The caller's index keeps its listings between rows, and the flag lands in lookup.unfinished.
    return resolveIn(clipRoot, location, name, lookup.names, &lookup.budget, &lookup.unfinished);
}
