// The operator's manual device commands, and what a manual switch of the program bus does to
// playout, the relay bus and the as-run log.
#include "core/VidIdleC.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "tests/sync/AutomationFixture.h"

using namespace PlaylistColumn;

namespace {
// Values of onmanswitchfrom, 0 to 3: what playout does when a manual switch takes the program bus
// off the server, which is input 1 here.
enum From { Pause, Recue, CueNext, KeepPlaying };

// Values of onmanswitchto, 0 to 2: what playout does when a manual switch brings the program bus
// back to the server.
enum To { Unpause, PlaySelected, DoNothing };
} // namespace

// Adds a relay station that records the program's notices, and three playlist rows of 10 s each
// whose clips do not exist.
class AutomationManualTest : public AutomationTest
{
protected:
    void SetUp() override
    {
        AutomationTest::SetUp();
        ASSERT_TRUE(joinRelay(hub));
        station = std::make_unique<ScriptedStation>(hub);
        for (const char *name : {"Clip A", "Clip B", "Clip C"}) {
            CustomCellListbox &grid = *w->CSchedList;
            grid.AddRow();
            const int row = grid.ListCount() - 1;
            grid.setCell(row, Location, QStringLiteral("/nonexistent/") + name + ".dv");
            grid.setCell(row, Name, name);
            grid.setCell(row, Duration, "10");
            grid.setCell(row, ItemId, "I" + QString::number(row));
            grid.setCell(row, AutoString, QString(38, '0'));
        }
    }

    // The relay notices the program has sent since the last call.
    QStringList notices()
    {
        QStringList lines;
        for (const QByteArray &line : station->linesBeforeStatus("B")) {
            lines << QString::fromUtf8(line);
        }
        return lines;
    }

    // Playout in state, carried by an engine as on air (its passes wait for the clock, which
    // stands still here).
    static void onAir(const char *state)
    {
        Globals &g = Globals::get();
        g.videostate = state;
        // The engine is made and started once, on the first call; later cases reuse it and change
        // only videostate.
        if (!g.mydvidle) {
            g.mydvidle = std::make_shared<VidIdleC>();
            g.mydvidle->Run();
        }
    }

    RelayHub hub;
    std::unique_ptr<ScriptedStation> station;
};

TEST_F(AutomationManualTest, CommandLinesByteForByteWithTheirConsoleLinesAndState)
{
    connectLink();
    Automation &a = Automation::get();
    // Each command line holds the channel, a letter, a number and a fourth field: a blank for S
    // and P, 0 or 1 for L and G, and the logo key for K, so dokeys(1, 0) writes K 1 0.
    a.dopreview(3);
    a.dologo(4, true);
    a.dologo(4, false);
    a.dologo(10, true);
    a.dokeys(1, 0);
    a.dogpi(0, true);
    a.dogpi(7, false);
    a.doswitch(5); // from input 0: no policy
    EXPECT_EQ(written(),
              "1\tP\t3\t \n1\tL\t4\t1\n1\tL\t4\t0\n1\tL\t10\t1\n1\tK\t1\t0\n1\tG\t0\t1\n"
              "1\tG\t7\t0\n1\tS\t5\t \n");
    EXPECT_EQ(console,
              QStringList({"TAVRO DV Manual Preview Event... Input #3 was selected.",
                           "TAVRO DV Manual Logo Event #4 was turned ON.",
                           "TAVRO DV Manual Logo Event #4 was turned OFF.",
                           "TAVRO DV Manual Logo Event #10 was turned ON.",
                           "TAVRO DV Manual Keyer switch  DSK:1 LOGO:0",
                           "TAVRO DV Manual GPI Event #0 was turned ON.",
                           "TAVRO DV Manual GPI Event #7 was turned OFF.",
                           "TAVRO DV Manual Switcher Event... Input #5 was selected."}));
    EXPECT_EQ(a.curpreview, 3);
    // The local state follows each command sent: logo 4, turned on then off, ends at 0, logo 10
    // stays 1, and GPI 0 is 1.
    EXPECT_EQ(a.curlogos, QVector<int>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(a.curdskstate, 1);
    EXPECT_EQ(a.curlogokeystate, 0);
    EXPECT_EQ(a.curgpis, QVector<int>({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(a.curprogram, 5);
    // None of these manual commands sends a relay notice.
    EXPECT_TRUE(notices().isEmpty());

    // A channel id that would break the line goes out with blanks.
    Globals::get().channelid = "Ch\t7\n";
    a.dopreview(2);
    // The tab and the LF in the id each become a blank, which keeps one line of four fields.
    EXPECT_EQ(written(), "Ch 7 \tP\t2\t \n");
}

TEST_F(AutomationManualTest, WithTheLinkDownACommandDoesNothingAtAll)
{
    // The link is never connected here: each command writes no console line and changes no state,
    // not even the as-run record that a connected switch closes.
    Automation &a = Automation::get();
    a.curprogram = 1;
    Globals &g = Globals::get();
    g.videostate = "PLAYING";
    g.log_lname = "News";
    a.doswitch(5);
    a.dopreview(2);
    a.dologo(1, true);
    a.dokeys(1, 1);
    a.dogpi(3, true);
    EXPECT_TRUE(console.isEmpty());
    EXPECT_EQ(a.curprogram, 1);
    EXPECT_EQ(a.curpreview, 0);
    EXPECT_EQ(a.curlogos[1], 0);
    EXPECT_EQ(a.curdskstate + a.curlogokeystate + a.curgpis[3], 0);
    EXPECT_EQ(g.videostate, "PLAYING");
    EXPECT_TRUE(g.asrunbuffer.isEmpty());
    EXPECT_EQ(g.log_lname, "News");
    EXPECT_FALSE(controller.hasClient());
}

TEST_F(AutomationManualTest, SwitchingAwayFromTheServerSendsTheLineThenAppliesThePolicy)
{
    connectLink();
    // Written first in every case, before any line from the policy.
    const QString away = "TAVRO DV Manual Switcher Event... Input #5 was selected.";

    // currow is the row on air before the switch, and selected is the grid's selection after it,
    // -1 for none. Recue selects currow, or row 0 when currow is -1; cue next selects currow + 1;
    // a row past the grid's three leaves playout PLAYING and sends no notice.
    const struct Case
    {
        const char *name;
        int policy;
        int currow;
        int selected; // the grid's selection afterwards
        QString state;
        QStringList notices;
        QString consoleLine;
    } cases[] = {
        {"pause",
         Pause,
         1,
         -1,
         "PAUSED",
         {},
         "TAVRO DV  Pause on Switch Away from Server to souce #5"},
        {"recue",
         Recue,
         1,
         1,
         "PAUSED",
         {"AIR\t1\tWS\tCUE\tClip B"},
         "TAVRO DV  Recue on Manual Switch Away from Server to source #5"},
        {"recue the last row",
         Recue,
         2,
         2,
         "PAUSED",
         {"AIR\t1\tWS\tCUE\tClip C"},
         "TAVRO DV  Recue on Manual Switch Away from Server to source #5"},
        {"recue with no row on air",
         Recue,
         -1,
         0,
         "PAUSED",
         {"AIR\t1\tWS\tCUE\tClip A"},
         "TAVRO DV  Recue on Manual Switch Away from Server to source #5"},
        {"recue a row the grid no longer has",
         Recue,
         3,
         -1,
         "PLAYING",
         {},
         "TAVRO DV  Recue on Manual Switch Away from Server to source #5"},
        {"cue next",
         CueNext,
         1,
         2,
         "PAUSED",
         {"AIR\t1\tWS\tCUE\tClip C"},
         "TAVRO DV  Cue next on Manual Switch Away from Server to source #5"},
        {"cue next after the last row",
         CueNext,
         2,
         -1,
         "PLAYING",
         {},
         "TAVRO DV  Cue next on Manual Switch Away from Server to source #5"},
        {"keep playing", KeepPlaying, 1, -1, "PLAYING", {}, ""},
        {"a policy the pop-up does not have", 9, 1, -1, "PLAYING", {}, ""},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Automation &a = Automation::get();
        // Each case starts on the server with playout on air and no selection, then switches to
        // input 5.
        a.curprogram = 1;
        a.onmanswitchfrom = c.policy;
        onAir("PLAYING");
        w->currow = c.currow;
        w->CSchedList->setListIndex(-1);
        console.clear();
        a.doswitch(5);
        // The switch line goes out in every case, whatever the policy does.
        EXPECT_EQ(written(), "1\tS\t5\t \n");
        EXPECT_EQ(Globals::get().videostate, c.state);
        EXPECT_EQ(w->CSchedList->ListIndex(), c.selected);
        EXPECT_EQ(notices(), c.notices);
        EXPECT_EQ(console.value(0), away);
        // The policy's own line has two blanks after TAVRO DV, which sets it apart from the Manual
        // line; keep playing and an unknown policy write none.
        EXPECT_EQ(console.filter("TAVRO DV  ").join('|'), c.consoleLine);
        EXPECT_EQ(a.curprogram, 5);
    }
}

TEST_F(AutomationManualTest, SwitchingBackToTheServerAppliesThePolicyThenSendsTheLine)
{
    connectLink();

    // selectedBefore is the selection before the switch; playing the selected item plays row 0
    // when nothing is selected, and fails, staying PAUSED, on an empty grid.
    const struct Case
    {
        const char *name;
        int policy;
        int selectedBefore;
        bool emptyGrid;
        QString state;
        QStringList notices;
        QStringList consoleLines;
    } cases[] = {
        {"unpause", Unpause, -1, false, "PLAYING", {}, {}},
        {"play the selected item",
         PlaySelected,
         1,
         false,
         "PLAYING",
         {"AIR\t1\tWS\tPLAYFROMSELECTION\tClip B"},
         {"TAVRO DV  Play from Manual Switch to Server"}},
        {"play with no selection",
         PlaySelected,
         -1,
         false,
         "PLAYING",
         {"AIR\t1\tWS\tPLAYFROMSELECTION\tClip A"},
         {"TAVRO DV  Play from Manual Switch to Server"}},
        {"play an empty playlist",
         PlaySelected,
         -1,
         true,
         "PAUSED",
         {},
         {"TAVRO DV  FAILED Play from Manual Switch to Server...empty playlist."}},
        {"do nothing", DoNothing, -1, false, "PAUSED", {}, {}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Automation &a = Automation::get();
        // Each case starts on input 5 with playout PAUSED and switches to the server, input 1.
        a.curprogram = 5;
        a.onmanswitchto = c.policy;
        onAir("PAUSED");
        if (c.emptyGrid) {
            // The rows stay deleted, so the case after this one also runs on an empty grid.
            w->CSchedList->DeleteAllRows();
        }
        w->CSchedList->setListIndex(c.selectedBefore);
        console.clear();
        a.doswitch(1);
        EXPECT_EQ(written(), "1\tS\t1\t \n");
        EXPECT_EQ(Globals::get().videostate, c.state);
        EXPECT_EQ(notices(), c.notices);
        // mid(1) skips the Manual Switcher line, which always comes first.
        EXPECT_EQ(console.mid(1).filter("TAVRO DV  "), c.consoleLines);
        EXPECT_EQ(a.curprogram, 1);
    }
    // The rows name clips that do not exist: playout skips them and says so.
    EXPECT_EQ(reportedErrors().filter("indvidual"),
              QStringList({"Please load a schedule or indvidual items into the playlist"}));
}

TEST_F(AutomationManualTest, ThePlayedItemsEventsAreQueuedWhileTheInputLeftIsOnAir)
{
    connectLink();
    Automation &a = Automation::get();
    a.curprogram = 5;
    a.onmanswitchto = PlaySelected;
    // A held live event: it airs without a clip (a row whose clip cannot be played never airs,
    // and queues no events).
    w->CSchedList->setCell(1, Location, "Live");
    w->CSchedList->setCell(1, Name, "Live Event Hold");
    w->CSchedList->setCell(1, Duration, "0");
    w->CSchedList->setListIndex(1);
    a.doswitch(1);
    // The row's source "00" is the server input 1, compared with input 5 still on air.
    EXPECT_TRUE(a.eventdesccue.contains("Switch Program to #1"));
    EXPECT_EQ(a.curprogram, 1);
}

TEST_F(AutomationManualTest, BetweenServerAndServerOnlyTheRecordsAndTheStateChange)
{
    connectLink();
    Automation &a = Automation::get();
    a.curprogram = 1;
    a.onmanswitchfrom = Pause;
    a.onmanswitchto = Unpause;
    Globals::get().videostate = "PLAYING";
    // Already on the server, neither policy applies and no line goes out; the console line and an
    // as-run record still do.
    a.doswitch(1);
    EXPECT_EQ(written(), "");
    EXPECT_EQ(Globals::get().videostate, "PLAYING");
    EXPECT_EQ(console, QStringList({"TAVRO DV Manual Switcher Event... Input #1 was selected."}));
    EXPECT_FALSE(Globals::get().asrunbuffer.isEmpty());
    // Between two other inputs: the line again, also for the input already on air.
    a.curprogram = 2;
    // Neither input is the server, so no policy applies.
    a.doswitch(4);
    a.doswitch(4);
    EXPECT_EQ(written(), "1\tS\t4\t \n1\tS\t4\t \n");
    EXPECT_EQ(Globals::get().videostate, "PLAYING");
}

TEST_F(AutomationManualTest, TheClosedRecordLastsWholeSecondsOfTheClock)
{
    connectLink();
    Globals &g = Globals::get();
    g.log_lname = "News";
    // 89.4 s of measured time between 09:57:30.6 and 09:59:00.0: 90 s by the clock's seconds,
    // so the record's start plus its length is the next record's start.
    g.log_ldt = clock.now().addMSecs(-89400);
    // 89.4 s cut to whole seconds would give 01:29; the record shows 01:30.
    Automation::get().doswitch(5);
    EXPECT_TRUE(
        QString::fromUtf8(g.asrunbuffer).startsWith("2026-01-05\t09:57:30\tERR\tNews\t01:30\r"));
}

TEST_F(AutomationManualTest, AManualSwitchClosesThePendingRecordAndLogsItself)
{
    connectLink();
    Globals &g = Globals::get();
    g.log_lname = "News";
    g.log_ldt = clock.now().addSecs(-90);
    // The pending News record is closed as ERR with its 01:30, then the switch adds its own LIVE
    // record of 00:00; each record ends with a CR.
    Automation::get().doswitch(5);
    EXPECT_EQ(QString::fromUtf8(g.asrunbuffer),
              "2026-01-05\t09:57:30\tERR\tNews\t01:30\r"
              "2026-01-05\t09:59:00\tLIVE\tMANUAL SWITCH TO SOURCE 5\t00:00\r");
    EXPECT_EQ(g.log_cdt, clock.now());
    // An empty log_lname means no record is pending, which the second switch relies on.
    EXPECT_TRUE(g.log_lname.isEmpty());
    // A second switch has no pending record to close.
    g.asrunbuffer.clear();
    // Ten seconds on, the switch's own record carries the new time, 09:59:10.
    clock.advance(10000);
    Automation::get().doswitch(6);
    EXPECT_EQ(QString::fromUtf8(g.asrunbuffer),
              "2026-01-05\t09:59:10\tLIVE\tMANUAL SWITCH TO SOURCE 6\t00:00\r");
}

TEST_F(AutomationManualTest, SourceLabelsAreFoundWithoutRegardToCase)
{
    Automation &a = Automation::get();
    a.switchlabels[3] = "Camera";
    a.switchlabels[5] = "camera";

    // 'CAMERA' matches both index 3 and index 5 but gives 3, the lower; 'server' finds the
    // "Server" label at 0; a label found nowhere, or an empty one, gives -1.
    const struct
    {
        const char *label;
        int index;
    } cases[] = {{"server", 0}, {"CAMERA", 3}, {"Input #12", 12}, {"Studio", -1}, {"", -1}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(a.getsourceindex(c.label), c.index);
    }
}
