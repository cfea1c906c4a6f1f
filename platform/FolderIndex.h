#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class PassBudget;

// Names looked up in folders as Folders::findNoCase does (the exact name first, then one that
// differs only in letter case; of several such, the first in the order of their characters), each
// folder listed once and its listing used for keptMs: a check of many names in a few folders reads
// each folder once, not once a name. A name that differs in case from a file added to a folder
// after its listing is not found until the folder is listed again; the exact name always is.
// A look with a pass's budget lists a large folder a piece at a time, over as many looks as it
// takes, so that no pass is held by a folder of thousands of clips.
class FolderIndex
{
public:
    static constexpr qint64 kKeptForever = -1;

    // keptMs: how long a folder's listing is used, on the program's clock.
    explicit FolderIndex(qint64 keptMs = kKeptForever);
    ~FolderIndex();
    FolderIndex(const FolderIndex &) = delete;
    FolderIndex &operator=(const FolderIndex &) = delete;

    // The full path of the file found in folder, or folder/name when there is none.
    QString findNoCase(const QString &folder, const QString &name);
    // The same, listing the folder only while budget lasts: nothing when its listing has to go on
    // at the next look.
    std::optional<QString>
    findNoCase(const QString &folder, const QString &name, const PassBudget &budget);

    // The names the listings hold.
    qsizetype nameCount() const;
    // Lets go of up to count of the listings' names (a listing under way is dropped whole); true
    // while some are left. A large index freed a piece at a time leaves its memory in pieces small
    // enough to hand back to the system within a pass.
    bool releaseSome(qsizetype count);

private:
    struct Listing;

    std::optional<QString>
    find(const QString &folder, const QString &name, const PassBudget *budget);

    qint64 m_keptMs;
    // Folder path -> its listing, whole or under way.
    QHash<QString, std::shared_ptr<Listing>> m_folders;
};
