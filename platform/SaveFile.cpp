#include "platform/SaveFile.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Six random letters and digits for a temporary name.
QString randomPart()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < 6; ++i) {
        part += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    }
    return part;
}

// Makes the rename itself lasting: the folder's entry is flushed too. A folder that cannot be
// flushed (some file systems refuse) leaves the save done all the same.
void syncFolder(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

SaveFile::SaveFile(const QString &path)
{
    const QFileInfo info(path);
    m_target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

SaveFile::~SaveFile()
{
    cancel();
}

bool SaveFile::open(QString *error)
{
    cancel();
    const QFileInfo target(m_target);
    const QDir folder = target.absoluteDir();
    // A name taken (by a save under way beside this one) is drawn again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_file.setFileName(
            folder.filePath(Folders::saveLeftoverName(target.fileName(), randomPart())));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_made = true;
            if (target.exists()) {
                m_file.setPermissions(target.permissions());
            }
            return true;
        }
        if (!QFileInfo::exists(m_file.fileName())) {
            break; // not a name taken: the folder cannot be written
        }
    }
    return fail(error, m_file.errorString());
}

bool SaveFile::write(const QByteArray &bytes, QString *error)
{
    if (!m_file.isOpen() || m_file.write(bytes) != bytes.size()) {
        return fail(error, m_file.errorString());
    }
    return true;
}

bool SaveFile::commit(QString *error)
{
    if (!m_file.isOpen()) {
        return fail(error, QStringLiteral("the file is not open"));
    }
    // Every step is checked: a full disk shows at the flush or the sync, and the old file must
    // then stay in place of a short one.
    if (!m_file.flush()) {
        return fail(error, m_file.errorString());
    }
    if (::fsync(m_file.handle()) != 0) {
        return fail(error, systemError());
    }
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        return fail(error, m_file.errorString());
    }
    if (std::rename(QFile::encodeName(m_file.fileName()).constData(),
                    QFile::encodeName(m_target).constData())
        != 0) {
        return fail(error, systemError());
    }
    m_made = false;
    syncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

void SaveFile::cancel()
{
    m_file.close();
    if (m_made) {
        QFile::remove(m_file.fileName());
        m_made = false;
    }
}

bool SaveFile::replace(const QString &path, const QByteArray &bytes, QString *error)
{
    SaveFile file(path);
    return file.open(error) && file.write(bytes, error) && file.commit(error);
}

bool SaveFile::fail(QString *error, const QString &why)
{
    if (error) {
        *error = why;
    }
    cancel();
    return false;
}
