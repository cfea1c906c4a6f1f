#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes a file whole or not at all. The bytes go to a temporary file of the program's own beside
// it (named as Folders::saveLeftoverName gives), which is flushed to the disk and renamed over the
// file only once complete: a failed or abandoned save leaves the old file as it was and removes
// its temporary file, and a save killed half-way leaves a name that start-up knows for certain as
// its own. The file keeps its permissions; a link is followed, so the file it names is replaced.
class SaveFile
{
public:
    explicit SaveFile(const QString &path);
    // Without a commit, the save is abandoned.
    ~SaveFile();
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    [[nodiscard]] bool open(QString *error);

    // The open temporary file's descriptor, for writers that write through it.
    int handle() const { return m_file.handle(); }

    [[nodiscard]] bool write(const QByteArray &bytes, QString *error);
    // Flushes the bytes to the disk and gives the file its name; false (the old file kept) when
    // any step fails.
    [[nodiscard]] bool commit(QString *error);
    // Abandons the save: the temporary file goes, the old file stays.
    void cancel();

    // Replaces the file at path with bytes in one save.
    [[nodiscard]] static bool replace(const QString &path, const QByteArray &bytes, QString *error);

private:
    bool fail(QString *error, const QString &why);

    QString m_target;
    QFile m_file;
    bool m_made = false; // the temporary file is ours, and there until renamed or removed
};
