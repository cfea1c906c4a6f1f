/*
 * Checks SaveFile in the test's home folder. A replace writes new bytes over the file a path
 * names, through a link to its target, keeping its permissions. A save under way writes to a
 * hidden file of its own, so the old file reads unchanged until the save ends. An abandoned save
 * leaves nothing behind.
 */
#include "platform/SaveFile.h"

#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class SaveFileTest : public TavroTest
{
protected:
    QByteArray read(const QString &path) const
    {
        QFile file(path);
        // A file that cannot be opened reads as a marker that no expected content equals.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    // Every file of the folder, hidden ones too.
    QStringList names() const
    {
        return QDir(home()).entryList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString path(const QString &name) const { return home() + '/' + name; }
};

TEST_F(SaveFileTest, ASaveReplacesTheFileWholeKeepingItsPermissionsAndLinks)
{
    ASSERT_TRUE(SaveFile::replace(path("1000"), "old", nullptr));
    ASSERT_TRUE(QFile::setPermissions(path("1000"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // "today" is a link to "1000", so saving through it must change the target and leave the link
    // a link.
    ASSERT_TRUE(QFile::link(path("1000"), path("today")));

    QString error;
    EXPECT_TRUE(SaveFile::replace(path("today"), "new bytes", &error)) << error.toStdString();
    EXPECT_EQ(read(path("1000")), "new bytes");
    EXPECT_TRUE(QFileInfo(path("today")).isSymLink());
    EXPECT_EQ(QFileInfo(path("1000")).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(names(), QStringList({"1000", "today"}));
}

TEST_F(SaveFileTest, ASaveUnderWayHasANameOfItsOwnAndAnAbandonedOneLeavesTheOldFile)
{
    ASSERT_TRUE(SaveFile::replace(path("1000"), "old", nullptr));
    {
        SaveFile first(path("1000"));
        SaveFile second(path("1000"));
        ASSERT_TRUE(first.open(nullptr));
        ASSERT_TRUE(second.open(nullptr));
        ASSERT_TRUE(first.write("half", nullptr));
        const QStringList under = names();
        ASSERT_EQ(under.size(), 3);
        // The saves' names begin with a dot, which sorts before "1000" in name order, so the first
        // two entries are the two saves under way.
        for (const QString &name : under.mid(0, 2)) {
            EXPECT_TRUE(Folders::isSaveLeftover(name, "1000")) << name.toStdString();
        }
        EXPECT_EQ(read(path("1000")), "old");
        second.cancel();
    }
    // Leaving the scope also ends the first save without finishing it, so only the old file
    // remains.
    EXPECT_EQ(read(path("1000")), "old");
    EXPECT_EQ(names(), QStringList({"1000"}));

    // A folder that is not there: the save fails, with the system's reason.
    QString error;
    EXPECT_FALSE(SaveFile::replace(path("gone/1000"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(names(), QStringList({"1000"}));
}
