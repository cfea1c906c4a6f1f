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

TEST_F(FoldersTest, TheLeftoversOfUnfinishedSavesAreToldFromNamesGiven)
{
    const std::pair<const char *, bool> cases[] = {
        {"1000.aBcDeF", true}, // as QSaveFile names it
        {"TAVRO DVPrefs.ini.QwErTy", true},
        {"sched.xYzzzz", true},
        {"1000.backup", false}, // one case: a name someone gave
        {"1000.BACKUP", false},
        {"notes.Sunday", false}, // a capital and five small letters
        {"1000.aBcDe1", false},  // not six letters
        {"1000.aBcDeFg", false},
        {".aBcDeF", false}, // nothing before the point
        {"aBcDeF", false},
        {"1000.aBc-eF", false},
    };
    for (const auto &[name, leftover] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Folders::isSaveLeftover(QString::fromLatin1(name)), leftover);
    }
}
