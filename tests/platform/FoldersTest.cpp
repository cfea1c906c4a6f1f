#include "platform/Folders.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

class FoldersTest : public TavroTest
{
};

TEST_F(FoldersTest, UserFoldersFollowTheEnvironment)
{
    EXPECT_EQ(Folders::preferences(), home() + "/.config");
    EXPECT_EQ(Folders::documents(), home() + "/Documents");
    EXPECT_EQ(Folders::application(), home() + "/.local/share/TAVRO DV");
    EXPECT_TRUE(QDir(Folders::application()).exists());
}

TEST_F(FoldersTest, NamesAreMatchedExactlyFirstThenWithoutLetterCase)
{
    const QString folder = home() + "/support";
    QDir().mkpath(folder);
    QFile(folder + "/blackblockNTSC.mov").open(QIODevice::WriteOnly);
    EXPECT_EQ(Folders::findNoCase(folder, "blackblockntsc.mov"), folder + "/blackblockNTSC.mov");
    QFile(folder + "/blackblockntsc.mov").open(QIODevice::WriteOnly);
    EXPECT_EQ(Folders::findNoCase(folder, "blackblockntsc.mov"), folder + "/blackblockntsc.mov");
    EXPECT_EQ(Folders::findNoCase(folder, "missing.mov"), folder + "/missing.mov");
}
