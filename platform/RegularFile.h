#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// Files the program reads from outside (preferences, schedules) are read only when they are
// regular files, a link to one included. A named pipe or a device is never read: opening one for
// reading can wait for ever for a writer, and reading one may never end. The file is opened
// without waiting and its kind taken from what was opened, so a pipe put in a file's place
// between a look and the opening is refused all the same.
namespace RegularFile {

// The file at path, open for reading, or nothing with why: "not found", "is not a regular file"
// or "cannot be read: " and the system's reason.
std::unique_ptr<QFile> open(const QString &path, QString *why);

// The whole of the regular file at path when it holds at most maxBytes; otherwise nothing, with
// why as above or "is larger than ...".
std::optional<QByteArray> read(const QString &path, qint64 maxBytes, QString *why);

} // namespace RegularFile
