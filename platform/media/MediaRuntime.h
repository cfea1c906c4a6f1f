#pragma once

#include "platform/media/AvOwned.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace media {

// What tells one version of a file from another: the file itself (device and inode) and its
// contents as they stood (size and modification time).
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    // The file at path as it stands; all zero when there is none.
    static FileIdentity of(const QString &path);
    bool operator==(const FileIdentity &) const = default;
};

// A clip's file, opened once and kept open while it is used: the version looked at is read whole
// however its folder changes after (a new version renamed over it, or the old one removed and a
// new one written). A file written over where it lies changes that version itself, which
// isUnchanged tells. Any thread.
class OpenedFile
{
public:
    // Opens the regular file at path without waiting (a named pipe or a device is refused);
    // nullptr, and FFmpeg's error code in result, when it cannot be.
    static std::shared_ptr<const OpenedFile> open(const QString &path, int *result = nullptr);
    ~OpenedFile();
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;

    QString path() const { return m_path; }

    int descriptor() const { return m_fd; }

    // The version opened.
    FileIdentity identity() const { return m_identity; }

    // Whether its contents are still as opened (its size and modification time).
    bool isUnchanged() const;

    // Whether path still names the version opened.
    bool isAtItsPath() const { return FileIdentity::of(m_path) == m_identity; }

private:
    OpenedFile() = default;

    QString m_path;
    int m_fd = -1;
    FileIdentity m_identity;
};

// The media layer set up once a process: FFmpeg's log quiet, and a broken pipe a failed write
// rather than the end of the program. Any thread.
void ensureRuntime();

// What the streams of an input opened from file are (avformat_find_stream_info), reading no more of
// the file than that takes: a raw DV file names its sound only in its frames, so FFmpeg would read
// five megabytes of it looking for more; its first frames say everything. A DV picture stream is
// described from its first frame's header, as its decoder would describe it, so that no picture is
// decoded to learn its shape. standInBytes: the bytes of empty frames that stand in for damaged
// ones at the head of a raw DV file (RawDvInput::standInBytes), which carry no stream and are read
// past. FFmpeg's result.
int findStreamInfo(AVFormatContext *context, const OpenedFile &file, int64_t standInBytes = 0);

// Opens file as an input (avformat_open_input into *context): that very file, whatever has been
// put under its name since, and only ever a file: its name is never read as one of FFmpeg's
// protocols ("concat:", "http:"). FFmpeg's result.
int openInputFile(InputContextPtr &context, const OpenedFile &file);

} // namespace media
