/*
 * Checks what RegularFile::read and RegularFile::open accept at one path. Each case puts one kind
 * of thing there. The read, bounded at 10 bytes, must return the bytes, or none with a reason.
 * Open must succeed for the regular files, whether or not they pass the bound.
 */
#include "platform/RegularFile.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <optional>
#include <sys/stat.h>

class RegularFileTest : public TavroTest
{
};

// What may stand where the program expects a file: only a regular file is read, and nothing else
// is even read from, so none of them can wait or read for ever.
TEST_F(RegularFileTest, OnlyARegularFileIsReadAndOnlyUpToItsBound)
{
    const QString path = home() + "/file";
    // Returns a maker rather than writing at once, so a case writes its file only in its turn,
    // after the path is cleared.
    const auto write = [&path](const QByteArray &bytes) {
        return [&path, bytes] {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
    };

    const struct
    {
        const char *name;
        std::function<bool()> make;
        std::optional<QByteArray> bytes;
        const char *why;
    } cases[] = {
        {"a regular file", write("ten bytes!"), QByteArray("ten bytes!"), ""},
        {"an empty file", write(""), QByteArray(""), ""},
        {"a link to a regular file",
         [&] {
             // The file is written then renamed, so the path itself becomes a link to it.
             return write("linked")() && QFile::rename(path, path + ".real")
                    && QFile::link(path + ".real", path);
         },
         QByteArray("linked"),
         ""},
        {"past the bound", write("eleven byte"), std::nullopt, "is larger than 10 bytes"},
        {"nothing", [] { return true; }, std::nullopt, "not found"},
        {"a named pipe",
         [&path] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         std::nullopt,
         "is not a regular file"},
        {"a link to an endless device",
         [&path] { return QFile::link("/dev/zero", path); },
         std::nullopt,
         "is not a regular file"},
        {"a folder", [&path] { return QDir().mkdir(path); }, std::nullopt, "is not a regular file"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever an earlier case left, a file, a link's renamed target or a folder, so
        // each make starts from an empty path.
        QFile::remove(path);
        QFile::remove(path + ".real");
        QDir().rmdir(path);
        ASSERT_TRUE(c.make());
        QString why;
        EXPECT_EQ(RegularFile::read(path, 10, &why), c.bytes);
        EXPECT_EQ(why, QString::fromLatin1(c.why));
        // A regular file opens whatever its size.
        EXPECT_EQ(RegularFile::open(path, nullptr) != nullptr,
                  c.bytes.has_value() || why.startsWith("is larger"));
    }
}
