#include "platform/Folders.h"

#include "platform/FolderIndex.h"
#include "platform/PassBudget.h"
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

// A check of many names lists a folder once: the first of two names that differ only in case is
// found, as Folders::findNoCase finds it; a file added since the listing is found by its exact name
// only.
TEST_F(FoldersTest, AFolderIndexListsEachFolderOnce)
{
    const QString folder = home() + "/Commercials";
    QDir().mkpath(folder);
    QFile(folder + "/Spot.DV").open(QIODevice::WriteOnly);
    QFile(folder + "/spot.dv").open(QIODevice::WriteOnly);
    FolderIndex names;
    EXPECT_EQ(names.findNoCase(folder, "SPOT.dv"), Folders::findNoCase(folder, "SPOT.dv"));
    EXPECT_EQ(names.findNoCase(folder, "spot.dv"), folder + "/spot.dv");
    EXPECT_EQ(names.findNoCase(folder, "gone.dv"), folder + "/gone.dv");

    QFile(folder + "/Late.dv").open(QIODevice::WriteOnly);
    EXPECT_EQ(names.findNoCase(folder, "Late.dv"), folder + "/Late.dv");
    EXPECT_EQ(names.findNoCase(folder, "late.dv"), folder + "/late.dv");
    EXPECT_EQ(FolderIndex().findNoCase(folder, "late.dv"), folder + "/Late.dv");
}

// A folder of a station's library looked in with a pass's budget that is spent: each look lists a
// piece of it and says the listing goes on, and the look that ends it finds what a whole listing
// finds. A listing older than the index keeps is made again, so a file added meanwhile is found.
TEST_F(FoldersTest, AFolderIndexListsALargeFolderAPieceAtATimeAndAgainWhenItIsOld)
{
    const QString folder = home() + "/Commercials";
    QDir().mkpath(folder);
    for (int n = 0; n < 1000; ++n) {
        QFile(folder + QStringLiteral("/Spot %1.dv").arg(n)).open(QIODevice::WriteOnly);
    }
    FolderIndex names(1000);
    const PassBudget spent(std::chrono::microseconds(0));
    int looks = 1;
    std::optional<QString> found;
    while (!(found = names.findNoCase(folder, "SPOT 999.DV", spent)) && looks < 100) {
        ++looks;
    }
    EXPECT_EQ(found, folder + "/Spot 999.dv");
    EXPECT_GE(looks, 3);
    // Listed now: a look costs no listing.
    EXPECT_EQ(names.findNoCase(folder, "spot 5.DV", spent), folder + "/Spot 5.dv");
    EXPECT_EQ(names.findNoCase(folder, "gone.dv", spent), folder + "/gone.dv");

    QFile(folder + "/Late.dv").open(QIODevice::WriteOnly);
    EXPECT_EQ(names.findNoCase(folder, "late.dv"), folder + "/late.dv");
    clock.advance(1000);
    EXPECT_EQ(names.findNoCase(folder, "late.dv"), folder + "/Late.dv");
}

TEST_F(FoldersTest, TheLeftoversOfUnfinishedSavesAreToldFromNamesGiven)
{
    const struct
    {
        const char *name;
        const char *ofFile;
        bool leftover;
    } cases[] = {
        {".1000.tavrodv-save-aBcDeF", "", true},
        {".1000.tavrodv-save-abcdef", "", true}, // one case, digits: still ours
        {".1000.tavrodv-save-ABC123", "1000", true},
        {".TAVRO DVPrefs.ini.tavrodv-save-Qw3rTy", "TAVRO DVPrefs.ini", true},
        {".other.ini.tavrodv-save-Qw3rTy", "TAVRO DVPrefs.ini", false}, // another file's
        {".1000.tavrodv-save-aBcDe", "", false},                        // not six
        {".1000.tavrodv-save-aBcDeFg", "", false},
        {".1000.tavrodv-save-aBc-eF", "", false},
        {"1000.tavrodv-save-aBcDeF", "", false}, // not hidden
        {"..tavrodv-save-aBcDeF", "", false},    // no file named
        // Names of earlier versions' saves cannot be told from an operator's: they are not ours.
        {"1000.aBcDeF", "", false},
        {"1000.backup", "", false},
        {"notes.Sunday", "", false},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            Folders::isSaveLeftover(QString::fromLatin1(c.name), QString::fromLatin1(c.ofFile)),
            c.leftover);
    }
    EXPECT_TRUE(Folders::isSaveLeftover(Folders::saveLeftoverName("0930", "x1Y2z3"), "0930"));
}
