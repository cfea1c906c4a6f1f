/*
 * Tests the station's start-up and what it leaves behind: how long the splash stands, the console
 * lines of the preferences steps, the main window's final state with and without automation, how
 * one failing step stops the later ones, how an unwritable data folder is reported, and the
 * removal of temporary files that interrupted saves left behind. Before each test the fixture
 * writes station preferences, and startUp opens the window and advances the test clock past the
 * splash. restart tears the environment down and sets it up again while the files stay, so a
 * second start can be checked against the first. brightnessBySecond sends the active movie through
 * a separate DV output to a file and measures each second's share of bright pixels.
 */
#include "console/Window1.h"
#include "core/App.h"
#include "core/Globals.h"
#include "info/SplashWin.h"
#include "platform/Folders.h"
#include "platform/SaveFile.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "schedule/CustomCellListbox.h"
#include "sync/Automation.h"
#include "tests/core/PrefsFile.h"
#include "tests/media/DvFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {
// The splash stands 121 ticks: 2016.7 ms on the clock.
constexpr qint64 kSplashMs = 2017;

// The console lines the preferences steps write, in this order, before any other start-up line;
// tests compare the head of the console against them.
const QStringList kPrefsLines = {"TAVRO DV:Pre Init Prefs",
                                 "TAVRO DV:Post Init Prefs",
                                 "TAVRO DV:Post Assign ID",
                                 "TAVRO DV:Post Get Output Device Prefs",
                                 "TAVRO DV:Post Get Output Format Prefs",
                                 "TAVRO DV:Pre Make Contents",
                                 "TAVRO DV:Post Make Contents"};
} // namespace

class StartupTest : public TavroTest
{
protected:
    // Every test starts with a clips folder under home, and preferences that name it as both roots
    // with PAL; a test that needs more pairs calls writeStationPrefs again before startUp.
    void SetUp() override
    {
        TavroTest::SetUp();
        QDir().mkpath(home() + "/clips");
        writeStationPrefs({});
    }

    // A station's preferences: both roots present, plus the given pairs.
    void writeStationPrefs(const QStringList &more)
    {
        // The list alternates keys and values, and the pairs in more are appended the same way.
        writePrefsFile(QStringList({"Clip Base Path",
                                    home() + "/clips",
                                    "Schedule Base Path",
                                    home() + "/clips",
                                    "Clip Video Standard",
                                    "PAL"})
                       + more);
    }

    Window1 &startUp()
    {
        // Returns the single window; the clock advance is what lets the splash's ticks pass, so
        // the start-up steps have all run when this returns.
        Window1 &w = Window1::get();
        w.Event_Open();
        clock.advance(kSplashMs);
        return w;
    }

    // exists() is checked first, so get() is only reached when a splash is there.
    static bool splashShown() { return SplashWin::exists() && SplashWin::get().isVisible(); }

    // The program ends and its state goes; the files it made stay.
    void restart()
    {
        // This ends one program run and begins the next on the same home folder; the console and
        // the dialog messages are emptied after SetUp so that only the next start's lines are
        // checked.
        TavroTest::TearDown();
        TavroTest::SetUp();
        console.clear();
        dialogs.messages.clear();
    }

    // The share of bright pixels in each second of the PAL program from frame first to its end,
    // as the DV stream output sends it: every frame once, as fast as it goes, to a file.
    std::vector<double> brightnessBySecond(qint64 first)
    {
        const auto &movie = Globals::get().activemovie;
        const QString sink = home() + QStringLiteral("/program.dv");
        VideoOutComponent component;
        component.UseDefault(0, 1);
        VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
        // Not real time, so the wait below lasts only as long as the frames take to send.
        out.setRealTime(false);
        out.setSinkPath(sink);
        EXPECT_TRUE(out.Open());
        out.setMovie(movie);
        // The output sends from frame first onward, so the shares cover only the program after it.
        movie->setTimeValue(first);
        EXPECT_TRUE(out.Commence());
        movie->PlayMBS();
        (void)QTest::qWaitFor([&] { return out.framesSent() >= movie->TimeDuration() - first; },
                              60000);
        out.Cease();
        // The middle frame of each second.
        QStringList select;
        // At 25 frames a second, frame 12 of each second is its middle; with 300 frames left this
        // picks 12, 37, and so on up to 287, which is 12 frames.
        for (qint64 n = 12; n < movie->TimeDuration() - first; n += 25) {
            // Each term matches one frame number, and the terms are joined with '+' into the
            // expression passed to decodeGrey; the comma is escaped with a backslash.
            select << QStringLiteral("eq(n\\,%1)").arg(n);
        }
        const QByteArray grey = DvFixture::decodeGrey(sink, select.join(QLatin1Char('+')));
        std::vector<double> shares;
        // One PAL frame of grey is 720 by 576 bytes, one per pixel; the loop walks the buffer a
        // frame at a time and ignores a partial frame at the end.
        const qsizetype size = 720 * 576;
        for (qsizetype offset = 0; offset + size <= grey.size(); offset += size) {
            // A pixel is bright above 128; the cast to uchar keeps bytes above 127 from reading as
            // negative.
            const auto bright = std::count_if(grey.begin() + offset,
                                              grey.begin() + offset + size,
                                              [](char c) { return uchar(c) > 128; });
            shares.push_back(double(bright) / double(size));
        }
        return shares;
    }
};

TEST_F(StartupTest, TheSplashStandsItsTicksBeforeAnythingElse)
{
    Window1 &w = Window1::get();
    w.Event_Open();
    // One millisecond short of the splash's time, start-up has not begun: no console line and no
    // video state.
    clock.advance(kSplashMs - 1);
    EXPECT_TRUE(splashShown());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(console.isEmpty());
    EXPECT_TRUE(Globals::get().videostate.isEmpty());

    // The last millisecond ends the splash and shows the main window.
    clock.advance(1);
    EXPECT_FALSE(SplashWin::exists());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(StartupTest, AQuietStartEndsWithTheMainWindow)
{
    // With Sync On Start, the start sets g.sync and checks the sync button.
    writeStationPrefs({"Sync On Start", "true"});
    Window1 &w = startUp();
    Globals &g = Globals::get();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(console,
              kPrefsLines
                  + QStringList{QStringLiteral("TAVRO DV: audio meter  1 set to track #2")});
    EXPECT_EQ(g.myapppath, Folders::application());
    EXPECT_EQ(g.videostate, "STOPPED");
    EXPECT_EQ(g.blanklogerror, QByteArray(10, '\xFF'));
    EXPECT_TRUE(g.sync);
    EXPECT_TRUE(w.syncbt->isChecked());
    EXPECT_TRUE(w.oktogo);
    EXPECT_FALSE(g.instartup);
    EXPECT_TRUE(QFileInfo(g.myapppath + "/logs").isDir());
    EXPECT_TRUE(QFileInfo(g.myapppath + "/errors").isDir());
    // No relay, no automation: nothing connects and the window keeps its width.
    EXPECT_EQ(w.relaysock->state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(w.autosocket->state(), QAbstractSocket::UnconnectedState);
    // Without automation the window stays 750 wide and column 15 has no heading.
    EXPECT_EQ(w.width(), 750);
    EXPECT_TRUE(w.CSchedList->Heading(15).isEmpty());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(StartupTest, WithAutomationTheWindowWidensAndTheLinkConnects)
{
    QTcpServer controller;
    // Port 0 lets the system pick a free local port, and the chosen port goes into the preferences
    // so the automation socket has something to connect to.
    ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
    writeStationPrefs(
        {"Automation On", "true", "Automation Port", QString::number(controller.serverPort())});
    Window1 &w = startUp();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // With automation on, the window widens to 950 and columns 15 to 18 gain their headings.
    EXPECT_EQ(w.width(), 950);
    EXPECT_EQ(w.CSchedList->Heading(15), "Source");
    EXPECT_EQ(w.CSchedList->Heading(16), "K");
    EXPECT_EQ(w.CSchedList->Heading(17), "Logos");
    EXPECT_EQ(w.CSchedList->Heading(18), "GPIs");
    EXPECT_NE(w.autosocket->state(), QAbstractSocket::UnconnectedState);
}

TEST_F(StartupTest, FromTheFirstStartWithAutomationALiveEventPlaysAsFillerAndCountdown)
{
    QTcpServer controller;
    ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
    writeStationPrefs({"Automation On",
                       "true",
                       "Automation Port",
                       QString::number(controller.serverPort()),
                       "Use Video Countdown",
                       "true"});
    // Both starts run in one home folder; restart at the end of the loop keeps the clips the first
    // start built, so the second start finds them.
    ASSERT_FALSE(QFileInfo::exists(home() + "/Documents/TAVRODV")); // no support clips yet

    // The first start builds the support clips; the second finds them.
    for (const char *start : {"first start", "second start"}) {
        SCOPED_TRACE(start);
        Window1 &w = startUp();
        Globals &g = Globals::get();
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
        for (const QString &line : std::as_const(console)) {
            EXPECT_FALSE(line.contains("Can't find")) << line.toStdString();
        }

        // A timed live event of 12 s: 2 s of filler, then the 10 s countdown.
        w.CSchedList->AddRow();
        w.dosetlive(0, QStringLiteral("Live"), 12, 0);
        w.dostartplay(false);
        EXPECT_TRUE(reportedErrors().isEmpty()) << reportedErrors().join('\n').toStdString();
        // nextmoviebase is the frame where the live event starts; its 12 seconds at 25 frames a
        // second add 300 frames.
        const auto first = static_cast<qint64>(g.nextmoviebase);
        ASSERT_EQ(g.activemovie->TimeDuration(), first + 12 * 25);

        // On the DV stream: black, then the numbers 10 to 3, then the countdown's black end.
        w.dostop();
        g.m_oVOUT->Cease();
        const std::vector<double> shares = brightnessBySecond(first);
        ASSERT_EQ(shares.size(), 12u);
        for (size_t second = 0; second < shares.size(); ++second) {
            SCOPED_TRACE(second);
            // Seconds 2 to 9 must show a number, meaning more than 1% bright pixels; seconds 0 and
            // 1 are filler and 10 and 11 the countdown's black end. No second may be half bright.
            const bool number = second >= 2 && second < 10;
            EXPECT_EQ(shares[second] > 0.01, number) << shares[second];
            EXPECT_LT(shares[second], 0.5);
        }
        restart();
    }
}

TEST_F(StartupTest, AFailingStepEndsStartUpAndShowsTheWindow)
{
    // Relay and automation are turned on so the test can show that their sockets never connect
    // once start-up stops at the bars.
    writeStationPrefs({"Use Relay", "true", "Relay IP", "127.0.0.1", "Automation On", "true"});
    // A bars clip that is no movie: the output set-up fails.
    QDir().mkpath(Folders::application() + "/Resources");
    QFile bars(Folders::application() + "/Resources/blackpal.mov");
    ASSERT_TRUE(bars.open(QIODevice::WriteOnly));
    bars.write("not a movie");
    bars.close();
    Window1 &w = startUp();
    Globals &g = Globals::get();

    // The bars failure comes first, then the message that start-up ended.
    EXPECT_EQ(dialogs.messages, QStringList({"Error: Failed to load bars", "Error: Starting Up"}));
    // The steps before it ran, in order ...
    EXPECT_EQ(console.mid(0, kPrefsLines.size()), kPrefsLines);
    EXPECT_EQ(g.blanklogerror.size(), 10);
    // ... the ones after it did not.
    EXPECT_FALSE(w.oktogo);
    // The errors folder is never made, so that step comes after the bars load.
    EXPECT_FALSE(QFileInfo::exists(g.myapppath + "/errors"));
    EXPECT_EQ(w.relaysock->state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(w.autosocket->state(), QAbstractSocket::UnconnectedState);
    // Even after the failure the splash is still shown while the window is visible and instartup
    // is cleared.
    EXPECT_TRUE(splashShown());
    EXPECT_EQ(w.width(), 750);
    EXPECT_TRUE(w.CSchedList->Heading(15).isEmpty());
    EXPECT_FALSE(g.instartup);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(StartupTest, AnUnwritableDataFolderIsNamedOnceAndStartUpGoesOn)
{
    // A data folder under a regular file can never be made (a chmod would not stop root).
    QFile blocker(home() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Pointing XDG_DATA_HOME under a regular file makes the data folder impossible to create.
    qputenv("XDG_DATA_HOME", (home() + "/blocker/share").toUtf8());
    writeStationPrefs({"Use Relay", "true", "Relay IP", "127.0.0.1"});
    Window1 &w = startUp();
    Globals &g = Globals::get();

    // One message names the folder and every subfolder that could not be made, rather than one
    // message for each.
    EXPECT_EQ(dialogs.messages,
              QStringList({"Error: the data folder " + home()
                           + "/blocker/share/TAVRO DV cannot be written: Logs/AsRun, "
                             "Logs/Commercials, Logs/Debug, Logs/Errors, logs, errors could not "
                             "be made or written there. As-run records and logs are not kept "
                             "until it can be written."}));
    // The rest of start-up ran: the output is up on its bars, the relay connects.
    EXPECT_TRUE(w.oktogo);
    EXPECT_FALSE(g.instartup);
    EXPECT_TRUE(w.isVisible());
    EXPECT_GT(g.starttrackcount, 0);
    EXPECT_NE(w.relaysock->state(), QAbstractSocket::UnconnectedState);
}

TEST_F(StartupTest, SavesKilledHalfWayLeaveNothingBehindAfterTheNextStart)
{
    const QString schedules = home() + "/clips/Schedules/Monday";
    QDir().mkpath(schedules);

    struct File
    {
        QString path;
        bool leftover;
        // The modification time is set ageSeconds before now, so -60 puts it a minute after the
        // start.
        int ageSeconds; // negative: written after the start, as by a save under way
    };

    const QString prefs = Folders::preferences();
    // Removed: a dot name plus .tavrodv-save- plus six letters or digits, after the prefs file's
    // or a schedule's name, older than the start. Kept: one newer than the start, .backup in
    // either case, five letters, another ini's name, and the old patterns.
    const File files[] = {
        {prefs + "/.TAVRO DVPrefs.ini.tavrodv-save-aBcDeF", true, 60},
        {schedules + "/.1000.tavrodv-save-XyZ4bc", true, 3600},
        {home() + "/clips/Schedules/.0930.tavrodv-save-qWErty", true, 60},
        {schedules + "/.1000.tavrodv-save-QwErTy", false, -60},
        {schedules + "/1000.backup", false, 3600},
        {schedules + "/1000.BACKUP", false, 3600},
        {schedules + "/.1000.tavrodv-save-aBcDe", false, 3600},
        {prefs + "/.other.ini.tavrodv-save-aBcDeF", false, 3600},
        // The temporary names of earlier versions: as likely an operator's file, left alone.
        {schedules + "/1000.aBcDeF", false, 3600},
        {prefsFilePath() + ".QwErTy", false, 3600},
    };
    for (const File &f : files) {
        QFile file(f.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.path.toStdString();
        file.write("half a save");
        file.flush();
        file.setFileTime(QDateTime::currentDateTime().addSecs(-f.ageSeconds),
                         QFileDevice::FileModificationTime);
    }
    startUp();
    for (const File &f : files) {
        SCOPED_TRACE(f.path.toStdString());
        // A leftover is gone and named once on the console; every other file stays and is never
        // named.
        EXPECT_EQ(QFileInfo::exists(f.path), !f.leftover);
        EXPECT_EQ(console.contains("TAVRO DV: removed " + f.path
                                   + ", left by a save that did not finish"),
                  f.leftover);
    }
}

// Saves killed after their first bytes, each in a process of its own: every one leaves a
// temporary file, and the next start knows every one of them for its own, whatever its random
// letters.
TEST_F(StartupTest, EveryKilledSaveIsRemovedAtTheNextStart)
{
    const QString schedules = home() + "/clips/Schedules/Monday";
    QDir().mkpath(schedules);
    QDir().mkpath(Folders::preferences());
    const QString schedule = schedules + "/1000";
    QFile operators(schedules + "/1000.aBcDeF"); // an operator's copy, of the old pattern
    ASSERT_TRUE(operators.open(QIODevice::WriteOnly) && operators.write("S\r") == 2);
    operators.close();
    constexpr int kSaves = 64;
    for (int i = 0; i < kSaves; ++i) {
        // Each save runs in a child process that ends with _exit, so nothing commits the save or
        // cleans it up; exit status 1 means open or write failed.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Odd saves write the schedule and even saves the prefs file, 32 of each.
            SaveFile file(i % 2 ? schedule : prefsFilePath());
            const bool begun = file.open(nullptr) && file.write("half a save", nullptr);
            ::_exit(begun ? 0 : 1); // killed: no commit, no clean-up
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto hidden = [](const QString &folder) {
        return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    int left = 0;
    // Each hidden file is backdated a minute so it counts as older than the next start; newer ones
    // would be kept.
    for (const QString &folder : {schedules, Folders::preferences()}) {
        for (const QFileInfo &file : hidden(folder)) {
            if (file.fileName().startsWith('.')) {
                ++left;
                QFile(file.filePath())
                    .setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                 QFileDevice::FileModificationTime);
            }
        }
    }
    // Exactly 64 means each save left one file, whatever its random letters.
    ASSERT_EQ(left, kSaves);

    startUp();
    QStringList names;
    for (const QString &folder : {schedules, Folders::preferences()}) {
        for (const QFileInfo &file : hidden(folder)) {
            names << file.fileName();
        }
    }
    // No dot name survives, while the operator's copy and the real prefs file stay.
    EXPECT_TRUE(names.filter(QRegularExpression("^\\.")).isEmpty())
        << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("1000.aBcDeF"));
    EXPECT_TRUE(names.contains("TAVRO DVPrefs.ini"));
}

TEST_F(StartupTest, TheApplicationOpensWithItsConsoleLines)
{
    App app;
    app.Event_Open();
    // App's own Event_Open writes these two lines and takes the current time from the test clock.
    EXPECT_EQ(console, QStringList({"TAVRODV:Start Application", "TAVRO DV: Init Date"}));
    EXPECT_EQ(Globals::get().globalcurtime, clock.now());
}

TEST_F(StartupTest, DumpLogoRegWritesTheTenEntries)
{
    Automation::get().curlogos = {1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    App app;
    // menuHandler returns a callable; calling the dump item returns false after it writes one
    // console line per register entry, in order.
    EXPECT_FALSE(app.menuHandler("MNEUDUMPLOGOREG")());
    QStringList expected;
    for (int value : {1, 0, 0, 1, 0, 0, 0, 0, 0, 1}) {
        expected << "TAVRO DV Logo Register " + QString::number(value);
    }
    EXPECT_EQ(console, expected);
    // An unknown item gives a handler that converts to false.
    EXPECT_FALSE(app.menuHandler("NoSuchItem"));
}

TEST_F(StartupTest, QuittingStopsPlayout)
{
    Globals::get().videostate = "PLAYING";
    // doquit stops playout, so a playing state becomes STOPPED.
    Globals::get().doquit();
    EXPECT_EQ(Globals::get().videostate, "STOPPED");
}
