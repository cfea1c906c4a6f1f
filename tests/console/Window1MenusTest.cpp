// The main window's menu commands and list-edit buttons, driven as the operator drives them.
#include "console/Window1.h"
#include "core/EasyPrefs.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "editor/EdIOWin.h"
#include "info/SplashWin.h"
#include "platform/media/MoviePlayer.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/SCHED_WIN.h"
#include "tests/support/RelayHub.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QFileInfo>
#include <QTest>

namespace {

class Window1MenusTest : public TavroTest
{
protected:
    // The state is set to STOPPED before the window is fetched, so each test starts from a stopped
    // station.
    void SetUp() override
    {
        TavroTest::SetUp();
        Globals::get().videostate = "STOPPED";
        w = &Window1::get();
    }

    // Dispatches by item name through the shared bar, as a menu choice does.
    void choose(const char *name) { Menubar2::get().choose(QLatin1String(name)); }

    // Each row gets a path in column 1, the name in column 2 and 10 in column 3.
    void addRows(const QStringList &names)
    {
        for (const QString &name : names) {
            w->CSchedList->AddRow();
            const int row = w->CSchedList->ListCount() - 1;
            w->CSchedList->setCell(row, 1, "/clips/" + name + ".dv");
            w->CSchedList->setCell(row, 2, name);
            w->CSchedList->setCell(row, 3, "10");
        }
    }

    // Reads each row's Name column in list order.
    QStringList names() const
    {
        QStringList texts;
        for (int row = 0; row < w->CSchedList->ListCount(); ++row) {
            texts << w->CSchedList->Cell(row, PlaylistColumn::Name);
        }
        return texts;
    }

    // Pause at end as the flag and its button show it.
    void expectPauseAtEnd(bool on) const
    {
        EXPECT_EQ(Globals::get().pauseatend, on);
        EXPECT_EQ(w->Pauseend_bt->isChecked(), on);
    }

    Window1 *w = nullptr;
};

// Pause at end flips on each choice; Pause/Unpause and Stop both clear it.
TEST_F(Window1MenusTest, PauseAtEndTogglesAndTheOtherCommandsClearIt)
{
    Globals &g = Globals::get();
    choose("menupauseend");
    expectPauseAtEnd(true);
    choose("menupauseend");
    expectPauseAtEnd(false);

    // Pause/Unpause clears it; while stopped there is nothing to pause, and the station stays
    // stopped.
    choose("menupauseend");
    choose("MenuPause");
    expectPauseAtEnd(false);
    EXPECT_EQ(g.videostate, "STOPPED");

    choose("menupauseend");
    choose("MenuStop");
    expectPauseAtEnd(false);
    EXPECT_EQ(g.videostate, "STOPPED");
}

// Play and Jump each report the same error once, so the list holds two copies, and neither touches
// pause at end. Cue reports its own message.
TEST_F(Window1MenusTest, PlayAndJumpOnAnEmptyPlaylistReportAndChangeNothing)
{
    choose("menupauseend");
    choose("MenuPlay");
    choose("MenuJump");
    EXPECT_EQ(reportedErrors(),
              QStringList(2, "Please load a schedule or indvidual items into the playlist"));
    expectPauseAtEnd(true);
    EXPECT_EQ(Globals::get().videostate, "STOPPED");
    EXPECT_EQ(w->CSchedList->ListCount(), 0);

    choose("MenuCue");
    EXPECT_EQ(reportedErrors().last(), "Please choose an item before pressing play.");
}

TEST_F(Window1MenusTest, PlayJumpAndCueStartFromTheSelection)
{
    Globals &g = Globals::get();
    // Three rows set live through dosetlive give playout items to start from.
    for (int row = 0; row < 3; ++row) {
        w->CSchedList->AddRow();
        w->dosetlive(row, "Live Hold", 0, 0); // a hold needs no filler
    }
    // Play keeps pause at end; it starts from the selected row.
    w->CSchedList->setListIndex(1);
    choose("menupauseend");
    choose("MenuPlay");
    EXPECT_EQ(g.videostate, "PLAYING");
    EXPECT_EQ(w->currow, 1);
    EXPECT_EQ(w->CSchedList->Cell(1, PlaylistColumn::Mark), QString::fromUtf8("\u27A4"));
    expectPauseAtEnd(true);

    // Jump clears it.
    w->CSchedList->setListIndex(2);
    choose("MenuJump");
    EXPECT_EQ(g.videostate, "PLAYING");
    EXPECT_EQ(w->currow, 2);
    expectPauseAtEnd(false);

    // Cue starts paused on the selection.
    w->CSchedList->setListIndex(0);
    choose("menupauseend");
    choose("MenuCue");
    EXPECT_EQ(g.videostate, "PAUSED");
    EXPECT_EQ(w->currow, 0);
    expectPauseAtEnd(false);
    EXPECT_EQ(reportedErrors(), QStringList()) << console.join("\n").toStdString();
    choose("MenuStop");
}

TEST_F(Window1MenusTest, ShiftUpAndDownMoveTheSelectedRowOnly)
{
    addRows({"a", "b", "c"});

    // The cases run in order on one list. With no selection, Up on the first row or Down on the
    // last row, nothing moves. Down on row 0 gives b, a, c; Up on row 2 then lifts c over a to
    // give b, c, a.
    const struct
    {
        const char *item;
        int selected;
        QStringList after;
    } cases[] = {
        {"MenuShiftUp", -1, {"a", "b", "c"}},
        {"MenuShiftUp", 0, {"a", "b", "c"}},
        {"MenuShiftDwn", 2, {"a", "b", "c"}},
        {"MenuShiftDwn", -1, {"a", "b", "c"}},
        {"MenuShiftDwn", 0, {"b", "a", "c"}},
        {"MenuShiftUp", 2, {"b", "c", "a"}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.selected);
        w->CSchedList->setListIndex(c.selected);
        choose(c.item);
        EXPECT_EQ(names(), c.after);
    }
}

TEST_F(Window1MenusTest, TheStandardChangesOnlyWhenTheOtherIsChosen)
{
    const QString prefsFile = home() + "/prefs.ini";
    EasyPrefs::get().prefFile = prefsFile;
    // Setting PAL writes the prefs file; it is removed so that a later write can be seen.
    w->setvideostandard("PAL");
    ASSERT_TRUE(QFileInfo::exists(prefsFile));
    QFile::remove(prefsFile);

    choose("MenuPAL");
    EXPECT_FALSE(QFileInfo::exists(prefsFile)) << "the checked standard: no set-up, no write";
    EXPECT_EQ(Globals::get().videostandard, "PAL");

    choose("MenuNTSC");
    EXPECT_EQ(Globals::get().videostandard, "NTSC");
    // The two standard items are checked as a pair: choosing one unchecks the other.
    EXPECT_TRUE(w->MenuNTSC()->isChecked());
    EXPECT_FALSE(w->MenuPAL()->isChecked());
    EXPECT_TRUE(QFileInfo::exists(prefsFile));
}

// On air, a change of standard asks first, as it stops playout: Cancel keeps both as they were.
TEST_F(Window1MenusTest, OnAirTheStandardChangesOnlyWhenTheOperatorSaysStop)
{
    EasyPrefs::get().prefFile = home() + "/prefs.ini";
    w->setvideostandard("PAL");
    Globals &g = Globals::get();
    g.videostate = "PLAYING";
    const QStringList asked = {"Changing the video standard stops playout. Stop playout now?"};

    choose("MenuNTSC"); // answered Cancel
    EXPECT_EQ(dialogs.questions, asked);
    EXPECT_EQ(g.videostandard, "PAL");
    EXPECT_EQ(g.videostate, "PLAYING");
    EXPECT_TRUE(w->MenuPAL()->isChecked());

    // A queued true answers the second question with Stop, so the change goes through.
    dialogs.answers = {true};
    choose("MenuNTSC");
    // The question is asked again on each attempt.
    EXPECT_EQ(dialogs.questions, asked + asked);
    EXPECT_EQ(g.videostandard, "NTSC");
    EXPECT_TRUE(w->MenuNTSC()->isChecked());
}

TEST_F(Window1MenusTest, MirrorVideoTogglesTheMirrorInTheStoreOnly)
{
    Globals &g = Globals::get();
    const QString prefsFile = home() + "/prefs.ini";
    EasyPrefs::get().prefFile = prefsFile;
    // Starts true so that the first choice turns it off.
    g.mirrorvid = true;
    for (const bool on : {false, true}) {
        choose("MenuMirrorVideo");
        EXPECT_EQ(g.mirrorvid, on);
        EXPECT_EQ(w->MenuMirrorVideo()->isChecked(), on);
        // The fallback is the opposite of the expected value, so a missing entry would fail the
        // check.
        EXPECT_EQ(EasyPrefs::get().GetPrefBoolean("Mirror Video", !on), on);
    }
    EXPECT_FALSE(QFileInfo::exists(prefsFile)) << "the file has it at its next write";
}

TEST_F(Window1MenusTest, InteractiveShowsTheControllerBarBelowThePicture)
{
    MoviePlayer *player = w->MoviePlayer1;
    const int height = player->height();
    // Two rounds show that the height returns exactly to its start each time the bar is hidden.
    for (int round = 0; round < 2; ++round) {
        choose("MenuInteractive");
        // Controller reads 2 while the bar is shown and 0 while it is hidden.
        EXPECT_EQ(player->Controller(), 2);
        EXPECT_GT(player->ControlbarHeightMBS(), 0);
        EXPECT_EQ(player->height(), height + player->ControlbarHeightMBS());
        EXPECT_TRUE(w->MenuInteractive()->isChecked());
        choose("MenuInteractive");
        EXPECT_EQ(player->Controller(), 0);
        EXPECT_EQ(player->height(), height);
        EXPECT_FALSE(w->MenuInteractive()->isChecked());
    }
    EXPECT_EQ(player->width(), 360);

    // A click on the bar plays the monitor; a click on the picture does nothing.
    int plays = 0;
    player->PlayEvent = [&] { ++plays; };
    choose("MenuInteractive");
    // y = height + 5 falls in the control bar and height - 5 in the picture; only the first click
    // plays.
    QTest::mouseClick(player, Qt::LeftButton, {}, QPoint(8, height + 5));
    QTest::mouseClick(player, Qt::LeftButton, {}, QPoint(8, height - 5));
    EXPECT_EQ(plays, 1);
}

TEST_F(Window1MenusTest, DebugFollowsItsCheckMark)
{
    choose("MenuDebug");
    EXPECT_TRUE(Globals::get().mydebug);
    EXPECT_TRUE(w->MenuDebug()->isChecked());
    choose("MenuDebug");
    EXPECT_FALSE(Globals::get().mydebug);
    EXPECT_FALSE(w->MenuDebug()->isChecked());
}

TEST_F(Window1MenusTest, WindowsOpenAsSharedInstances)
{
    choose("menuabout");
    SplashWin *about = &SplashWin::get();
    EXPECT_TRUE(about->isVisible());
    choose("menuabout");
    // A second choice reuses the open About window.
    EXPECT_EQ(&SplashWin::get(), about);

    choose("MenuChSched");
    SCHED_WIN *chooser = &SCHED_WIN::get();
    EXPECT_TRUE(chooser->isVisible());
    chooser->hide();
    // The Open Schedule button shows the same chooser instance again.
    w->OpenSched_bt->click();
    EXPECT_EQ(&SCHED_WIN::get(), chooser);
    EXPECT_TRUE(chooser->isVisible());
}

TEST_F(Window1MenusTest, CommandsThatDoNothingHere)
{
    addRows({"a", "b"});
    const QStringList before = names();
    // Insert, ResetDVOut and Scan Current Item leave the rows unchanged.
    for (const char *item : {"MenuInsert", "MenuDVOpen", "MenuScanItem"}) {
        choose(item);
    }
    EXPECT_EQ(names(), before);
    EXPECT_TRUE(w->_MenuScanItem_Action()) << "Scan Current Item handles its command";
    EXPECT_FALSE(w->_MenuInsert_Action());

    // The output's listing always holds the DV stream output: no failure to report.
    choose("MenuSetOutput");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(Window1MenusTest, ManualClipAddCancelledAddsNoRow)
{
    addRows({"a", "b"});
    w->CSchedList->setListIndex(0);
    dialogs.paths.push_back(QString()); // the operator cancels the clip chooser
    choose("MenuManAdd");
    // The prompt appears once, and the selection stays on row 0.
    EXPECT_EQ(dialogs.prompts, QStringList({"Choose a DV clip..."}));
    EXPECT_EQ(names(), QStringList({"a", "b"}));
    EXPECT_EQ(w->CSchedList->ListIndex(), 0);
}

TEST_F(Window1MenusTest, ItemInfoNeedsASelection)
{
    addRows({"a"});
    w->CSchedList->setListIndex(-1);
    // Without a selection the press returns false and shows the message once.
    EXPECT_FALSE(w->cschededitio->MouseDown(3, 3));
    EXPECT_EQ(dialogs.messages,
              QStringList({"Please select a clip before trying to edit In/Out Points"}));
    w->CSchedList->setListIndex(0);
    w->cschededitio->MouseDown(3, 3);
    // With a row the editor opens on it (whatever it then says of the row's clip).
    EXPECT_EQ(dialogs.messages.count("Please select a clip before trying to edit In/Out Points"),
              1);
    EXPECT_TRUE(EdIOWin::exists() && EdIOWin::get().isVisible());
}

TEST_F(Window1MenusTest, ListEditButtonsActOnTheSelectedRow)
{
    addRows({"a", "b", "c"});
    w->CSchedList->setListIndex(1);
    // Up swaps rows 0 and 1 and the selection follows the moved row, so Down on it restores the
    // order and delete then removes b.
    w->cSchedUp->click();
    EXPECT_EQ(names(), QStringList({"b", "a", "c"}));
    w->cSchedDwn->click();
    EXPECT_EQ(names(), QStringList({"a", "b", "c"}));
    w->cscheddelete->click();
    EXPECT_EQ(names(), QStringList({"a", "c"}));
    w->cschedadd->click();
    EXPECT_EQ(names(), QStringList({"a", "c"}));
}

// Over a real relay bus: what the menu commands and the reload button send.
class MenuRelayTest : public Window1MenusTest
{
protected:
    void SetUp() override
    {
        // The hub must be joined before the scripted station is built on it; the ASSERT ends the
        // setup if joining fails.
        Window1MenusTest::SetUp();
        ASSERT_TRUE(joinRelay(hub));
        station = std::make_unique<ScriptedStation>(hub);
    }

    QStringList notices() { return station->noticesBeforeStatus("B"); }

    RelayHub hub;
    std::unique_ptr<ScriptedStation> station;
};

TEST_F(MenuRelayTest, MenuCommandsAnnounceNothingTheReloadButtonAnnouncesReload)
{
    addRows({"a", "b", "c"});
    w->CSchedList->setListIndex(1);
    // Every command here, Reload from the menu included, leaves the bus silent.
    for (const char *item : {"menupauseend",
                             "MenuPause",
                             "MenuPause",
                             "MenuShiftUp",
                             "MenuShiftDwn",
                             "MenuReload",
                             "MenuDebug",
                             "MenuStop"}) {
        choose(item);
    }
    EXPECT_TRUE(notices().isEmpty());

    w->BevelButton1->click();
    // The reload button sends one tab-separated RELOAD notice.
    EXPECT_EQ(notices(), QStringList({"AIR\t1\tWS\tRELOAD"}));

    Globals::get().sync = false;
    w->BevelButton1->click();
    Globals::get().sync = true; // the status round trip needs it
    EXPECT_TRUE(notices().isEmpty()) << "with sync off the reload stays here";
}

} // namespace
