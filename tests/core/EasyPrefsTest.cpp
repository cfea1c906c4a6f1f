/*
 * Tests EasyPrefs, the preferences store reached through EasyPrefs::get(). Each test sets or reads
 * named values through the typed getters and setters, then checks the parallel prefNames and
 * prefItems lists, the file on disk, or the messages the fixture's dialogs recorder caught.
 * InitPrefFile loads the file and WritePrefsFile saves it. The writePrefsFile and readPrefsFile
 * helpers prepare and inspect the raw bytes. EasyPrefs::reset() drops the instance, so a later
 * InitPrefFile reads the saved file afresh.
 */
#include "core/EasyPrefs.h"

#include "tests/core/PrefsFile.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

class EasyPrefsTest : public TavroTest
{
protected:
    // Calls get() on every use instead of holding a reference, so after EasyPrefs::reset() the
    // tests reach the new instance.
    static EasyPrefs &prefs() { return EasyPrefs::get(); }
};

TEST_F(EasyPrefsTest, StoredTextsReadAsTheirKind)
{
    struct Case
    {
        const char *stored;
        int number;
        bool boolean;
        QColor color;
    };

    // Numbers take the leading integer after spaces ("  12px" gives 12) and saturate at the int
    // maximum. Booleans are true only for "true" in any letter case. Colours take up to three
    // comma-separated parts, each clamped to 0..255, with missing parts as 0 ("300,-5,7" gives
    // 255,0,7). A present key never yields the default 77, true or blue, even when it is empty.
    const Case cases[] = {
        {"14.7", 14, false, QColor(14, 0, 0)},
        {"-3", -3, false, QColor(0, 0, 0)},
        {"  12px", 12, false, QColor(12, 0, 0)},
        {"Fourteen", 0, false, QColor(0, 0, 0)},
        {"", 0, false, QColor(0, 0, 0)},
        {"99999999999", 2147483647, false, QColor(255, 0, 0)},
        {"TRUE", 0, true, QColor(0, 0, 0)},
        {"true", 0, true, QColor(0, 0, 0)},
        {"yes", 0, false, QColor(0, 0, 0)},
        {"10,20", 10, false, QColor(10, 20, 0)},
        {"255,128,0", 255, false, QColor(255, 128, 0)},
        {"300,-5,7", 300, false, QColor(255, 0, 7)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        prefs().SetPrefString("Value", c.stored);
        EXPECT_EQ(prefs().GetPrefNumber("Value", 77), c.number);
        EXPECT_EQ(prefs().GetPrefBoolean("Value", true), c.boolean);
        EXPECT_EQ(prefs().GetPrefColor("Value", Qt::blue), c.color);
    }
}

TEST_F(EasyPrefsTest, KindsAreStoredInTheirTextForm)
{
    prefs().SetPrefNumber("Font Size", -14);
    prefs().SetPrefBoolean("Use Relay", true);
    prefs().SetPrefBoolean("Sync On Start", false);
    prefs().SetPrefColor("Background Color", QColor(10, 200, 255));
    // The names and their texts stay in two parallel lists in insertion order, so index i of
    // prefNames pairs with index i of prefItems.
    EXPECT_EQ(prefs().prefNames,
              QStringList({"Font Size", "Use Relay", "Sync On Start", "Background Color"}));
    EXPECT_EQ(prefs().prefItems, QStringList({"-14", "true", "false", "10,200,255"}));
}

TEST_F(EasyPrefsTest, AbsentKeysGiveTheirDefaultsAndAreNotAdded)
{
    EXPECT_EQ(prefs().GetPrefString("Relay IP", "0.0.0.0"), "0.0.0.0");
    EXPECT_EQ(prefs().GetPrefNumber("SyncBuffer", 60), 60);
    EXPECT_TRUE(prefs().GetPrefBoolean("Show Audio", true));
    EXPECT_EQ(prefs().GetPrefColor("Background Color", QColor(1, 2, 3)), QColor(1, 2, 3));
    // Reading an absent key returns the default without adding an entry.
    EXPECT_TRUE(prefs().prefNames.isEmpty());
}

TEST_F(EasyPrefsTest, RewriteKeepsEveryPairInPlace)
{
    // CR, CR LF and LF line ends; a duplicate key in another letter case; a key nobody reads;
    // a last key without its value line.
    writePrefsFile(QByteArray("Automation Port\r2200\r\nUnknown Key\nkept\nautomation port\n2300\n"
                              "Channel ID"));
    // Keys match regardless of letter case and the first match wins, so "Automation port" reads
    // 2200, not 2300. The dangling last key reads as an empty string rather than its default "1".
    prefs().InitPrefFile("TAVRO DVPrefs.ini", false);
    EXPECT_EQ(prefs().GetPrefNumber("Automation port", 2117), 2200);
    EXPECT_EQ(prefs().GetPrefString("Channel ID", "1"), "");

    // Setting a key in another case updates the first matching pair in place and keeps its stored
    // spelling. The new key is appended, and the write uses LF endings, including an empty value
    // line for Channel ID.
    prefs().SetPrefNumber("AUTOMATION PORT", 2400);
    prefs().SetPrefString("Relay IP", "10.0.0.2");
    EXPECT_TRUE(prefs().WritePrefsFile());
    EXPECT_EQ(readPrefsFile(),
              "Automation Port\n2400\nUnknown Key\nkept\nautomation port\n2300\nChannel ID\n\n"
              "Relay IP\n10.0.0.2\n");
}

TEST_F(EasyPrefsTest, ALineEndInsideAValueCannotShiftThePairs)
{
    prefs().InitPrefFile("TAVRO DVPrefs.ini", false);
    // The embedded line end must not split this pair on reload; the check is that Channel ID still
    // reads "2" afterwards.
    prefs().SetPrefString("Clip Base Path", "/media/a\nb");
    prefs().SetPrefString("Channel ID", "2");
    ASSERT_TRUE(prefs().WritePrefsFile());
    EasyPrefs::reset();
    EasyPrefs::get().InitPrefFile("TAVRO DVPrefs.ini", false);
    EXPECT_EQ(EasyPrefs::get().GetPrefString("Channel ID", "1"), "2");
}

TEST_F(EasyPrefsTest, AFileThatIsNotUtf8KeepsItsCharacters)
{
    // The byte 0xE9 is not valid UTF-8, and the expected text shows it read as the single
    // character é.
    writePrefsFile(QByteArray("Clip Base Path\n/Volumes/Vid\xe9os\n"));
    prefs().InitPrefFile("TAVRO DVPrefs.ini", false);
    EXPECT_EQ(prefs().GetPrefString("Clip Base Path", ""), QString::fromUtf8("/Volumes/Vidéos"));
}

TEST_F(EasyPrefsTest, AMissingFileIsCreatedEmpty)
{
    prefs().InitPrefFile("TAVRO DVPrefs.ini", false);
    EXPECT_TRUE(QFile::exists(prefsFilePath()));
    EXPECT_EQ(readPrefsFile(), "");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(EasyPrefsTest, NoPreferencesFolderMeansNothingIsWritten)
{
    // A plain file named blocker sits where a folder is needed, so no config folder can be created
    // beneath it.
    QFile blocker(home() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    qputenv("XDG_CONFIG_HOME", (home() + "/blocker/config").toUtf8());
    prefs().InitPrefFile("TAVRO DVPrefs.ini", false);
    prefs().SetPrefString("Channel ID", "3");
    EXPECT_FALSE(prefs().WritePrefsFile());
    EXPECT_EQ(dialogs.messages,
              QStringList({"Cannot init prefs file",
                           "Error: Prefereces file was never properly created. Preferences will "
                           "not be saved. Make sure the current user has write permission to the "
                           "user preferences folder."}));
}

TEST_F(EasyPrefsTest, AFileThatCannotBeCreatedIsReportedWithItsCode)
{
    QDir().mkpath(Folders::preferences());
    // A dangling link: the file is missing, yet it cannot be created.
    ASSERT_TRUE(QFile::link(home() + "/nowhere/prefs", prefsFilePath()));
    prefs().InitPrefFile("TAVRO DVPrefs.ini", false);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(
        "Error: Failed to Create Preference File... Make sure the current user has write "
        "permission in their preferences folder. Please fix and restart. Code:"));
    // The message ends in a numeric code appended after "Code:".
    EXPECT_TRUE(dialogs.messages[0].back().isDigit());
    EXPECT_TRUE(prefs().prefNames.isEmpty());
}

TEST_F(EasyPrefsTest, AFileThatCannotBeReadIsNeverReplaced)
{
    QDir().mkpath(Folders::preferences());
    const QByteArray path = QFile::encodeName(prefsFilePath());
    // Where the file should be: neither is read (a pipe would wait for a writer, the device
    // never ends), and neither is replaced.
    const std::pair<const char *, std::function<bool()>> cases[] = {
        {"a folder", [&] { return QDir().mkdir(prefsFilePath()); }},
        {"a named pipe", [&] { return ::mkfifo(path.constData(), 0600) == 0; }},
        {"a link to a device", [&] { return QFile::link("/dev/zero", prefsFilePath()); }},
    };
    // Each case starts from a fresh instance with no messages and with any earlier file, link or
    // folder removed from the path.
    for (const auto &[name, make] : cases) {
        SCOPED_TRACE(name);
        EasyPrefs::reset();
        dialogs.messages.clear();
        QFile::remove(prefsFilePath());
        QDir().rmdir(prefsFilePath());
        ASSERT_TRUE(make());
        const QFileInfo before(prefsFilePath());
        const bool link = before.isSymLink();
        const bool folder = before.isDir();
        prefs().InitPrefFile("TAVRO DVPrefs.ini", false);
        EXPECT_FALSE(prefs().WritePrefsFile());
        EXPECT_EQ(dialogs.messages.value(0), "Cannot init prefs file");
        const QFileInfo after(prefsFilePath());
        EXPECT_EQ(after.isSymLink(), link);
        EXPECT_EQ(after.isDir(), folder);
        // Fails if a regular file has taken the place of the folder or pipe.
        EXPECT_FALSE(after.isFile() && !link);
    }
}

// Lowers the largest file this process may write, so that a write fails even for root.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored so that exceeding the limit makes the write fail with an error instead of
    // ending the process. The previous limit is saved for the destructor to restore.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit m_old{};
};

TEST_F(EasyPrefsTest, AFailedSaveKeepsTheOldFile)
{
    writePrefsFile(QStringList({"Channel ID", "7"}));
    prefs().InitPrefFile("TAVRO DVPrefs.ini", false);
    prefs().SetPrefString("Clip Base Path", QString(200, 'x'));
    bool written = true;
    {
        // The old 13-byte file fits under 16 bytes, but the rewrite carrying the 200-character
        // path cannot.
        FileSizeLimit limit(16);
        written = prefs().WritePrefsFile();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(readPrefsFile(), "Channel ID\n7\n");
    EXPECT_EQ(dialogs.messages,
              QStringList({"Error: Failed to save preferences file. Make sure the current user has "
                           "write permission to the user preferences folder."}));
    // Only the preferences file remains, so the failed save leaves no other file in the folder.
    EXPECT_EQ(QDir(Folders::preferences()).entryList(QDir::Files),
              QStringList({"TAVRO DVPrefs.ini"}));
}
