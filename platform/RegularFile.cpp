/*
 * Opens and reads outside files only when they are regular files. open looks at the path first,
 * then opens it without waiting, checks the kind of what was opened with fstat, clears the
 * non-blocking flag and hands the descriptor to a QFile that closes it. read builds on open and
 * adds a size bound. Both report failure through the optional why string, which they leave
 * untouched on success.
 */
#include "platform/RegularFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Sets why when one was given and returns nullptr, so each refusal in open is a single return.
std::unique_ptr<QFile> refuse(QString *why, const QString &reason)
{
    if (why) {
        *why = reason;
    }
    return nullptr;
}

// Puts strerror's text for error behind the same "cannot be read: " prefix that Qt's own error
// strings get.
QString systemReason(int error)
{
    return QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

std::unique_ptr<QFile> RegularFile::open(const QString &path, QString *why)
{
    // A look first, so a device is not even opened in the usual case.
    const QFileInfo info(path);
    if (!info.exists()) {
        return refuse(why, QStringLiteral("not found"));
    }
    if (!info.isFile()) {
        return refuse(why, QStringLiteral("is not a regular file"));
    }
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // ENOENT here means the path went away after the QFileInfo look, so it is reported as the
        // look would have reported it.
        return refuse(why, error == ENOENT ? QStringLiteral("not found") : systemReason(error));
    }
    struct stat st = {};
    // A path swapped for a pipe or a device after the look fails here, and the descriptor is
    // closed before refusing.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(why, QStringLiteral("is not a regular file"));
    }
    // Reads of a regular file never wait; the flag goes so that none reports "try again".
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(why, systemReason(error));
    }
    auto file = std::make_unique<QFile>(path);
    // With AutoCloseHandle the QFile closes fd when it closes; if the QFile cannot take fd, it is
    // closed here instead.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(why, QStringLiteral("cannot be read: ") + file->errorString());
    }
    return file;
}

std::optional<QByteArray> RegularFile::read(const QString &path, qint64 maxBytes, QString *why)
{
    const std::unique_ptr<QFile> file = open(path, why);
    if (!file) {
        return std::nullopt;
    }
    // For example, maxBytes 1048576 gives "is larger than 1 MiB", and maxBytes 1000 gives "is
    // larger than 1000 bytes".
    const auto tooLarge = [&] {
        if (why) {
            *why = maxBytes % (1024 * 1024) == 0
                       ? QStringLiteral("is larger than %1 MiB").arg(maxBytes / (1024 * 1024))
                       : QStringLiteral("is larger than %1 bytes").arg(maxBytes);
        }
        return std::nullopt;
    };
    if (file->size() > maxBytes) {
        return tooLarge();
    }
    // One byte past the bound tells a file that grew since its size was taken.
    QByteArray bytes = file->read(maxBytes + 1);
    if (file->error() != QFileDevice::NoError) {
        if (why) {
            *why = QStringLiteral("cannot be read: ") + file->errorString();
        }
        return std::nullopt;
    }
    // More than maxBytes read means the file grew after size() was checked.
    if (bytes.size() > maxBytes) {
        return tooLarge();
    }
    return bytes;
}
