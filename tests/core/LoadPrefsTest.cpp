/*
 * Drives Window1::loadprefs and the two root-folder choosers through the scripted dialog service
 * `dialogs`. Each test queues modal answers and chosen paths, then checks the prompts, the
 * messages, the console lines, the Globals and Automation state and the preferences file on disk.
 * The cases cover a first run, a file that is read as it is, missing roots, a failing setup, a
 * cancelled chooser, and files set aside because they cannot be read as preferences. One test
 * turns the script off to check the program's own chooser dialogs. PipeWriter keeps the named-pipe
 * case from blocking the start-up.
 */
#include "console/Window1.h"
#include "core/EasyPrefs.h"
#include "core/Globals.h"
#include "platform/DialogService.h"
#include "platform/Folders.h"
#include "schedule/CustomCellListbox.h"
#include "settings/EasySetupWin.h"
#include "sync/Automation.h"
#include "tests/core/PrefsFile.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// These prompts follow the "Easy Setup" title in dialogs.prompts, clip root first, whenever both
// choosers are asked.
const QString kClipPrompt = "Choose the Root Media Directory. This should be the folder that "
                            "contains your clips in sub folders 'Commercials','Packages' etc.";
const QString kSchedPrompt = "Choose the Schedule Directory. This will be the folder where your "
                             "schedules and logs are stored.";

// The operator's part in the first-run setup: picks a choice and presses OK.
std::function<int(QDialog &)> chooseAndOk(int choice)
{
    // The dialog service runs this in place of the modal's own loop. It assumes the modal is the
    // first-run EasySetupWin, and it returns the result the OK button's handler left on the
    // dialog.
    return [choice](QDialog &dialog) {
        auto &setup = static_cast<EasySetupWin &>(dialog);
        // Choice 0 gives the PAL Firewire setup in the first test, and choice 2 leaves the NTSC
        // defaults in the second.
        setup.EasyFormatRB[choice]->setChecked(true);
        setup.PushButton1->click();
        return dialog.result();
    };
}

bool isDir(const QString &path)
{
    return QFileInfo(path).isDir();
}
} // namespace

class LoadPrefsTest : public TavroTest
{
protected:
    // The base set-up runs first. myapppath then names the application folder, where the first run
    // is expected to make its Logs folders. Both roots exist, so a chooser that returns them finds
    // real folders and no root is reported missing.
    void SetUp() override
    {
        TavroTest::SetUp();
        g().myapppath = Folders::application();
        clipRoot = home() + "/clips";
        schedRoot = home() + "/schedules";
        QDir().mkpath(clipRoot);
        QDir().mkpath(schedRoot);
    }

    static Globals &g() { return Globals::get(); }

    static Automation &a() { return Automation::get(); }

    QString clipRoot;
    QString schedRoot;
};

TEST_F(LoadPrefsTest, FirstRunAsksThenWritesTheFileAndMakesTheFolders)
{
    // Modal answers and chosen paths are used in order: the setup first, then the clip chooser,
    // then the schedule chooser.
    dialogs.modals.push_back(chooseAndOk(0));
    dialogs.paths = {clipRoot, schedRoot};
    Window1::get().loadprefs();

    EXPECT_EQ(dialogs.prompts, QStringList({"Easy Setup", kClipPrompt, kSchedPrompt}));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // Only these progress lines, in this order; a repeated or extra console line fails the test.
    EXPECT_EQ(console,
              QStringList({"TAVRO DV:Pre Init Prefs",
                           "TAVRO DV:Post Init Prefs",
                           "TAVRO DV:Post Assign ID",
                           "TAVRO DV:Post Get Output Device Prefs",
                           "TAVRO DV:Post Get Output Format Prefs",
                           "TAVRO DV:Pre Make Contents",
                           "TAVRO DV:Post Make Contents"}));
    // The first-run choice wins over the defaults of the keys that the empty file lacks.
    EXPECT_EQ(g().videostandard, "PAL");
    EXPECT_EQ(g().vidformat, "DV PAL 16bit 48000k");
    EXPECT_EQ(g().outdevicename, "Firewire");
    EXPECT_EQ(g().outdeviceformat, "Apple Firewire PAL");
    EXPECT_FALSE(a().automationon);
    // With no WorkstationID key, an id of "local" and a number from 1 to 10000 is made; mid(5)
    // skips the word.
    EXPECT_TRUE(g().mymac.startsWith("local"));
    const int drawn = g().mymac.mid(5).toInt();
    EXPECT_GE(drawn, 1);
    EXPECT_LE(drawn, 10000);

    // The file is written as alternate key and value lines in this order, the last ending in a
    // newline.
    const QString expected = "Output Device\nFirewire\nOutput Format\nApple Firewire PAL\n"
                             "Clip Base Path\n"
                             + clipRoot + "\nSchedule Base Path\n" + schedRoot
                             + "\nClip Video Standard\nPAL\nWorkstationID\n" + g().mymac
                             + "\nSyncBuffer\n60\n";
    EXPECT_EQ(QString::fromUtf8(readPrefsFile()), expected);

    // Each source sub-folder is made under the clip root, the schedule and log folders under the
    // schedule root, and the log folders again under the application folder.
    for (const char *sub : {"Packages", "Promos", "Transitions", "Commercials"}) {
        EXPECT_TRUE(isDir(clipRoot + "/" + sub)) << sub;
    }
    for (const char *sub : {"Schedules", "Logs/Commercials", "Logs/AsRun", "Logs/Debug"}) {
        EXPECT_TRUE(isDir(schedRoot + "/" + sub)) << sub;
    }
    const QString app = Folders::application();
    for (const char *sub : {"Logs/Commercials", "Logs/AsRun", "Logs/Debug", "Logs/Errors"}) {
        EXPECT_TRUE(isDir(app + "/" + sub)) << sub;
    }
    // The as-run and error logs point into the application folder, not into the schedule root.
    EXPECT_EQ(g().myrunlog, app + "/Logs/AsRun");
    EXPECT_EQ(g().myerrorlog, app + "/Logs/Errors");
}

TEST_F(LoadPrefsTest, ManualSetupOrCancelLeavesTheNtscDefaults)
{
    dialogs.modals.push_back(chooseAndOk(2));
    dialogs.paths = {clipRoot, schedRoot};
    Window1::get().loadprefs();
    EXPECT_EQ(g().videostandard, "NTSC");
    EXPECT_EQ(g().vidformat, "DV/PRO NTSC 16bit 48000k");
    EXPECT_EQ(g().outdevicename, "Firewire");
    EXPECT_EQ(g().outdeviceformat, "Apple Firewire NTSC");
}

TEST_F(LoadPrefsTest, AnExistingFileIsReadWithoutTheSetup)
{
    // The keys and values alternate. "Font Size" has a fraction, "TRUE" is upper case, the colour
    // has no blue part and only switcher label 3 is given.
    writePrefsFile(
        QStringList({"WorkstationID",       "studio-b", "Output Device",      "Screen",
                     "Clip Base Path",      clipRoot,   "Schedule Base Path", schedRoot,
                     "Clip Video Standard", "PAL",      "Font Size",          "14.7",
                     "Use Relay",           "TRUE",     "Background Color",   "10,20",
                     "Automation On",       "true",     "Automation Port",    "2300",
                     "Switcher Label #3",   "Studio A", "Schedule Root",      "/elsewhere"}));
    Window1::get().loadprefs();

    EXPECT_EQ(dialogs.prompts, QStringList());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(g().mymac, "studio-b");
    EXPECT_EQ(g().outdevicename, "Screen");
    // With no setup run and no Output Format key, the NTSC format default stays even though the
    // standard read is PAL.
    EXPECT_EQ(g().outdeviceformat, "Apple Firewire NTSC");
    EXPECT_EQ(g().videostandard, "PAL");
    // 14.7 is cut to 14, not rounded, and the same size reaches the schedule grid.
    EXPECT_EQ(g().gridfontsize, 14);
    EXPECT_EQ(Window1::get().CSchedList->TextSize(), 14);
    EXPECT_TRUE(g().userelay);
    // Keys the file lacks keep their defaults: this relay address, the automation address and the
    // GPI value.
    EXPECT_EQ(g().relayip, "0.0.0.0");
    EXPECT_EQ(g().backgroundcolor, QColor(10, 20, 0));
    EXPECT_EQ(Window1::get().Rectangle1->FillColor(), QColor(10, 20, 0));
    EXPECT_TRUE(a().automationon);
    EXPECT_EQ(a().autoport, 2300);
    EXPECT_EQ(a().autoaddress, "127.0.0.1");
    EXPECT_EQ(a().gpionparam, 25);
    // Label 0 defaults to "Server" and any label not given to "Input #n"; only label 3 comes from
    // the file.
    EXPECT_EQ(a().switchlabels.value(0), "Server");
    EXPECT_EQ(a().switchlabels.value(3), "Studio A");
    EXPECT_EQ(a().switchlabels.value(12), "Input #12");
    // The "Schedule Root" key does not replace the path read from "Schedule Base Path".
    EXPECT_EQ(g().schedbasepath, schedRoot);
    // Read keys are not added: the file is written back as it was.
    EXPECT_EQ(EasyPrefs::get().prefNames.size(), 12);
}

TEST_F(LoadPrefsTest, MissingRootsAreReportedAndKept)
{
    writePrefsFile(QStringList(
        {"Clip Base Path", home() + "/gone", "Schedule Base Path", home() + "/also gone"}));
    Window1::get().loadprefs();
    // One message for each missing root, clip root first, each ending with the path as written in
    // the file.
    EXPECT_EQ(dialogs.messages,
              QStringList({"Error: the specified video root directory is not available. Some "
                           "functions will not work correctly. "
                               + home() + "/gone",
                           "Error: the specified schedule root directory is not available. Some "
                           "functions will not work correctly. "
                               + home() + "/also gone"}));
    // The missing path is not cleared from the file.
    EXPECT_TRUE(readPrefsFile().contains(QString(home() + "/also gone").toUtf8()));
}

TEST_F(LoadPrefsTest, AFailureEndsTheReadingAndLeavesTheFileAlone)
{
    // A setup that throws stands for any failure during the reading.
    dialogs.modals.push_back([](QDialog &) -> int { throw std::runtime_error("setup failed"); });
    Window1::get().loadprefs();
    EXPECT_EQ(dialogs.messages,
              QStringList({"Error: Loading Prefs: Video Standard may not be set."}));
    // The console stays empty and no file is made, so nothing of the failed run is kept.
    EXPECT_TRUE(console.isEmpty());
    EXPECT_FALSE(QFile::exists(prefsFilePath()));
}

TEST_F(LoadPrefsTest, ACancelledChooserChangesNothing)
{
    // The clip root is absent, so its chooser is asked; an empty path is what a cancelled chooser
    // returns.
    writePrefsFile(QStringList({"Schedule Base Path", schedRoot}));
    dialogs.paths = {""};
    Window1::get().loadprefs();
    EXPECT_EQ(dialogs.messages,
              QStringList({"Invalid base path: please try again and choose the base folder for "
                           "video clips"}));
    // No root is stored after the cancel.
    EXPECT_TRUE(g().mybasepath.isEmpty());
}

TEST_F(LoadPrefsTest, AChooserThatCannotMakeASubFolderSaysSo)
{
    // A plain file named Promos stops that sub-folder from being made under the chosen root.
    QFile taken(clipRoot + "/Promos"); // a file where a source folder belongs
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EasyPrefs::get().InitPrefFile("TAVRO DVPrefs.ini", false);
    dialogs.paths = {clipRoot};
    Window1::get().choosevidbasepath();
    EXPECT_EQ(dialogs.messages, QStringList({"Error Choosing root folder"}));
    // What was done before stays: the root, the file, the other folders.
    EXPECT_EQ(g().mybasepath, clipRoot);
    // The root was written to the file and Commercials was made before the failure, and both stay.
    EXPECT_TRUE(readPrefsFile().contains(clipRoot.toUtf8()));
    EXPECT_TRUE(isDir(clipRoot + "/Commercials"));
}

// Opens a named pipe for writing, and closes it again, as soon as something waits to read it: a
// start-up that opened the pipe then goes on (and the test fails) instead of waiting for ever.
class PipeWriter
{
public:
    // The members are made in declaration order, so m_path and m_done are ready before the thread
    // starts. For a FIFO, a non-blocking open for writing fails until a reader has it open. A
    // regular file or a device opens at once, and the thread then ends.
    explicit PipeWriter(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_thread([this] {
            // The worker polls until the destructor sets m_done, for example while the path is a
            // folder, which cannot be opened for writing.
            while (!m_done) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a poll step
            }
        })
    {}

    // The worker ends at its next check, at most one poll step after the flag is set, or has
    // already ended after its open. join waits for it.
    ~PipeWriter()
    {
        m_done = true;
        m_thread.join();
    }

private:
    QByteArray m_path;
    // Atomic because the test thread writes it while the worker reads it.
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

TEST_F(LoadPrefsTest, AFileThatIsNotPreferencesIsSetAsideAndStartUpGoesOnAsAFirstRun)
{
    // Valid lines are repeated until the size is strictly over the limit, so size alone makes the
    // file unreadable.
    QByteArray large;
    while (large.size() <= EasyPrefs::kMaxFileBytes) {
        large += "Relay IP\n10.0.0.1\n";
    }
    const QString path = prefsFilePath();
    // Each maker keeps its own copy of the bytes and refers to path, which outlives every case. It
    // reports whether a regular file now stands at the path.
    const auto write = [&path](const QByteArray &bytes) {
        return [&path, bytes] {
            writePrefsFile(bytes);
            return QFileInfo(path).isFile();
        };
    };

    // Each makes the file in its way; bytes is what a regular file held.
    const struct
    {
        const char *name;
        std::function<bool()> make;
        const char *why;
        // The content expected in the set-aside file; it is empty for the cases that make no
        // regular file.
        QByteArray bytes;
    } cases[] = {
        {"binary",
         write(QByteArray("Font Size\n12\n\x00\x01\x02\xff garbage", 24)),
         "it is not text",
         QByteArray("Font Size\n12\n\x00\x01\x02\xff garbage", 24)},
        {"over 1 MiB", write(large), "it is larger than 1 MiB", large},
        // Neither is read: a pipe would wait for a writer, a device never ends.
        {"a named pipe",
         [&path] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "it is not a regular file",
         {}},
        {"a link to a device",
         [&path] { return QFile::link(QStringLiteral("/dev/null"), path); },
         "it is not a regular file",
         {}},
        {"a folder", [&path] { return QDir().mkdir(path); }, "it is not a regular file", {}},
        {"a link to nothing",
         [&path, this] { return QFile::link(home() + QStringLiteral("/gone"), path); },
         "it links to nothing",
         {}},
    };

    // All the cases run in one test, so the singletons, the dialog record and any leftover entry
    // are reset before each one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EasyPrefs::reset();
        Globals::reset();
        g().myapppath = Folders::application();
        dialogs.prompts.clear();
        dialogs.messages.clear();
        QDir().mkpath(Folders::preferences());
        QFile::remove(path);
        // QFile::remove takes files and links, and rmdir takes the folder case. Both run for the
        // current name and for the ".bad" name left by the previous case.
        for (const QString &old : {path + ".bad", path}) {
            QFile::remove(old);
            QDir().rmdir(old);
        }
        // A case that could not be made stops the test rather than checking the wrong thing.
        ASSERT_TRUE(c.make());
        // The kind of entry is recorded before loadprefs replaces it. isFile follows links, so a
        // link is ruled out separately to leave only true regular files.
        const QFileInfo made(path);
        const bool link = made.isSymLink();
        const bool folder = made.isDir();
        const bool regular = made.isFile() && !link;
        // The writer lives through loadprefs and is joined at the end of the iteration.
        const PipeWriter unblock(path);
        dialogs.modals.push_back(chooseAndOk(0));
        dialogs.paths = {clipRoot, schedRoot};
        Window1::get().loadprefs();

        // The path appears twice through %1, and %2 is this case's reason.
        EXPECT_EQ(dialogs.messages,
                  QStringList({QStringLiteral("The preferences file %1 cannot be read as "
                                              "preferences (%2). It was set aside as %1.bad, and "
                                              "TAVRO DV starts as on its first run.")
                                   .arg(path, QLatin1String(c.why))}));
        // The same thing is set aside, unread.
        const QFileInfo aside(path + ".bad");
        // A link stays a link and a folder stays a folder, which shows the entry was moved aside
        // rather than read and copied.
        EXPECT_EQ(aside.isSymLink(), link);
        EXPECT_EQ(aside.isDir(), folder);
        // Only a regular file's bytes can be compared with what was written.
        if (regular) {
            QFile file(aside.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.bytes);
        }
        // After the setting aside, a full first run follows: all three prompts, choice 0 giving
        // PAL, and a new regular file.
        EXPECT_EQ(dialogs.prompts, QStringList({"Easy Setup", kClipPrompt, kSchedPrompt}));
        EXPECT_EQ(g().videostandard, "PAL");
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_TRUE(readPrefsFile().startsWith("Output Device\nFirewire\n"));
    }
}

// The folder choosers as the first run shows them (the program's own dialogs, not the script):
// each prompt stands whole inside its dialog, where a title bar would cut it short, and the folder
// the operator selects with the "Select" button becomes the root.
TEST_F(LoadPrefsTest, TheFolderChoosersShowTheirPromptsWholeInside)
{
    // References to the prompts and roots, and member pointers for the chooser to call and the
    // Globals field it sets.
    const struct
    {
        const QString &prompt;
        void (Window1::*ask)();
        const QString &chosen;
        QString Globals::*root;
    } cases[] = {
        {kClipPrompt, &Window1::choosevidbasepath, clipRoot, &Globals::mybasepath},
        {kSchedPrompt, &Window1::chooseschedbasepath, schedRoot, &Globals::schedbasepath},
    };

    EasyPrefs::get().InitPrefFile("TAVRO DVPrefs.ini", false);
    // With no scripted service, the program's real dialogs open. The scripted service comes back
    // after the loop; the ASSERTs inside answer leave only the lambda, so that restore still runs.
    DialogService::setCurrent(nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prompt.toStdString());
        bool answered = false;
        // Runs inside the chooser's modal loop. The prompt must be absent from the title and
        // present, whole and visible, in a label tall enough for all its wrapped lines. The chosen
        // folder is then selected by its parent directory and its own name, and "Select" is
        // clicked.
        const auto answer = [&](QDialog *dialog) {
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(dialog->windowTitle().contains(c.prompt.left(20)));
            const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
            const auto prompt = std::find_if(labels.begin(), labels.end(), [&c](QLabel *label) {
                return label->text() == c.prompt;
            });
            ASSERT_NE(prompt, labels.end());
            EXPECT_TRUE((*prompt)->isVisible());
            EXPECT_GE((*prompt)->height(), (*prompt)->heightForWidth((*prompt)->width()))
                << "every line of the prompt shows";
            auto *chooser = dialog->findChild<QFileDialog *>();
            ASSERT_NE(chooser, nullptr);
            chooser->setDirectory(QFileInfo(c.chosen).path());
            chooser->selectFile(QFileInfo(c.chosen).fileName());
            QPushButton *select = nullptr;
            // If several buttons are labelled "Select", the last one found is clicked.
            for (QPushButton *button : chooser->findChildren<QPushButton *>()) {
                if (button->text() == QStringLiteral("Select")) {
                    select = button;
                }
            }
            ASSERT_NE(select, nullptr);
            QTest::mouseClick(select, Qt::LeftButton);
            answered = true;
        };
        // If the chooser returns without running events, this context object is destroyed at the
        // end of the iteration and takes the queued call with it.
        QObject answering; // this case's answer, if not given, is not left to the next case
        // A zero-delay shot fires once the chooser's modal loop processes events, when the active
        // modal widget is that dialog.
        QTimer::singleShot(0, &answering, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            answer(dialog);
            // answer returned early after a failed ASSERT, so the dialog is rejected to end the
            // modal loop.
            if (!answered && dialog) {
                dialog->reject(); // a failed check does not leave the dialog waiting
            }
        });
        (Window1::get().*c.ask)();
        EXPECT_TRUE(answered);
        EXPECT_EQ(g().*c.root, c.chosen);
    }
    DialogService::setCurrent(&dialogs);
}
