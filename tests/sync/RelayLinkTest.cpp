// The relay over real sockets: the program and scripted stations on a loopback hub of the test's.
#include "console/Window1.h"
#include "core/Globals.h"
#include "schedule/CustomCellListbox.h"
#include "sync/RelayBus.h"
#include "tests/support/RelayHub.h"
#include "tests/support/TestEnvironment.h"

class RelayLinkTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        ASSERT_NE(hub.port(), 0);
        Globals &g = Globals::get();
        g.sync = true;
        g.userelay = true;
        g.relayip = "127.0.0.1";
        g.channelid = "1";
        g.mymac = "A";
        g.videostate = "STOPPED";
        w = &Window1::get();
        w->relayport = hub.port();
        for (const char *name : {"Clip A", "Clip B", "Clip C"}) {
            w->CSchedList->AddRow();
            w->CSchedList->setCell(w->CSchedList->ListCount() - 1, 2, name);
        }
    }

    bool connected() const { return w->relaysock->state() == QAbstractSocket::ConnectedState; }

    // The lamp, the boxes and the timer agree with the link.
    void expectLink(bool up) const
    {
        EXPECT_EQ(w->relaydis->FillColor(), up ? QColor(0, 255, 0) : QColor(255, 0, 0));
        EXPECT_EQ(w->syncbt->isHidden(), !up);
        EXPECT_EQ(w->Catchupbt->isHidden(), !up);
        EXPECT_EQ(w->recon.mode(), up ? Timer::ModeOff : Timer::ModeMultiple);
    }

    // The program connects as start-up has it do.
    void connectProgram()
    {
        w->relayconnect();
        ASSERT_TRUE(waitFor([this] { return connected() && hub.clientCount() == 1; }));
        expectLink(true);
    }

    RelayHub hub;
    Window1 *w = nullptr;
};

TEST_F(RelayLinkTest, AStationFollowsAnotherAndIgnoresItsOwnEcho)
{
    hub.echo = true;
    connectProgram();
    ScriptedStation b(hub);
    b.send("AIR\t1\tB\tLOOP\tON\nAIR\t2\tB\tAUTOMODE\tON\nAIR\t1\tB\tPLAYFROMSELECTION\tclip b\n");
    b.roundTrip("B");
    EXPECT_TRUE(w->Loop_bt->isChecked());
    EXPECT_FALSE(w->Automode_bt->isChecked()); // another channel's line
    EXPECT_EQ(w->CSchedList->ListIndex(), 1);

    // The program's own notice reaches B, and comes back to the program, which ignores it.
    Globals::get().relayNotice("LOOP", {"OFF"});
    EXPECT_EQ(b.nextLine(), "AIR\t1\tA\tLOOP\tOFF");
    b.roundTrip("B");
    EXPECT_TRUE(w->Loop_bt->isChecked());
}

TEST_F(RelayLinkTest, StatusReplyByteForByte)
{
    connectProgram();
    ScriptedStation b(hub);
    ScriptedStation c(hub);
    Globals &g = Globals::get();
    w->Automode_bt->setChecked(true);
    w->current_lbl->setText("Evening News");
    // A stopped station with no schedule loaded: three TABs follow "STATUS".
    b.send("AIR\t1\tB\tREFRESH\n");
    EXPECT_EQ(c.nextLine(), "AIR\t1\tB\tREFRESH"); // the hub passes every line to the others
    EXPECT_EQ(c.nextLine(), "AIR\t1\tA\tSTATUS\t\t\tEvening News\tOFF\tOFF\tOFF\tON\t");
    EXPECT_EQ(b.nextLine(), "AIR\t1\tA\tSTATUS\t\t\tEvening News\tOFF\tOFF\tOFF\tON\t");

    g.videostate = "PAUSED";
    g.pauseatend = true;
    w->Loop_bt->setChecked(true);
    w->Automode_bt->setChecked(false);
    w->cschedfolderitem = home() + "/clips/Schedules/Monday/0930";
    // A name on air that holds a TAB, a CR or an LF cannot break the line.
    w->current_lbl->setText("Late\tNews\r\n");
    g.channelid = "Ch 7";
    g.mymac = "Studio\tA";
    c.send("AIR\tch 7\tC\tREFRESH\n");
    EXPECT_EQ(b.nextLine(), "AIR\tch 7\tC\tREFRESH");
    EXPECT_EQ(b.nextLine(),
              "AIR\tCh 7\tStudio A\tSTATUS\tMonday\t0930\tLate News  \tON\tON\tON\tOFF\t");
}

TEST_F(RelayLinkTest, CatchUpFollowsTheNextItemChangeOfARunningStation)
{
    connectProgram();
    ScriptedStation b(hub);
    w->Catchupbt->setChecked(true);
    b.send("AIR\t1\tB\tCLIPNAME\tNot here\n");
    b.roundTrip("B");
    EXPECT_TRUE(w->Catchupbt->isChecked());
    EXPECT_EQ(w->CSchedList->ListIndex(), -1);
    b.send("AIR\t1\tB\tCLIPNAME\tClip C\n");
    b.roundTrip("B");
    EXPECT_FALSE(w->Catchupbt->isChecked());
    EXPECT_EQ(w->CSchedList->ListIndex(), 2);
    // Once only: the box is off now.
    b.send("AIR\t1\tB\tCLIPNAME\tClip A\n");
    b.roundTrip("B");
    EXPECT_EQ(w->CSchedList->ListIndex(), 2);
}

TEST_F(RelayLinkTest, GarbageAMegabyteAndATruncatedLineChangeNothingElse)
{
    connectProgram();
    ScriptedStation b(hub);
    QByteArray garbage(1024 * 1024, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<char>((i * 7919) % 251 + 1); // no LF until the end
        if (garbage[i] == '\n') {
            garbage[i] = 'x';
        }
    }
    b.send(garbage + "\tAIR\t1\tB\tLOOP\tON\n"); // one line of a megabyte: dropped whole
    const char odd[] = "AIR\t1\tB\tLOOP\tON\0\n\x01\x02\xff\n\n\t\t\t\nAIR\t1\tB\n";
    b.send(QByteArray(odd, sizeof odd - 1));
    b.roundTrip("B");
    EXPECT_FALSE(w->Loop_bt->isChecked());
    EXPECT_TRUE(Globals::get().myrelaybuffer.isEmpty());

    // A line cut short at the end of a read waits for the rest of it.
    b.send("AIR\t1\tB\tCUE\tClip B\nAIR\t1\tB\tLO");
    ASSERT_TRUE(waitFor([] { return Globals::get().myrelaybuffer == "AIR\t1\tB\tLO"; }));
    EXPECT_EQ(w->CSchedList->ListIndex(), 1);
    EXPECT_FALSE(w->Loop_bt->isChecked());
    b.send("OP\tON\n");
    ASSERT_TRUE(waitFor([this] { return w->Loop_bt->isChecked(); }));
    EXPECT_TRUE(connected());
}

TEST_F(RelayLinkTest, NoticesGoOutOnlyWhileSyncIsOn)
{
    connectProgram();
    ScriptedStation b(hub);
    Globals &g = Globals::get();
    g.sync = false;
    g.relayNotice("STOP");
    EXPECT_EQ(w->recon.mode(), Timer::ModeOff);
    // Lines received meanwhile are dropped, not kept for later.
    b.send("AIR\t1\tB\tLOOP\tON\nAIR");
    ASSERT_TRUE(waitFor([&] { return g.myrelaybuffer == "AIR"; }));
    g.sync = true;
    b.send("\t1\tB\tCUE\tClip C\n");
    ASSERT_TRUE(waitFor([this] { return w->CSchedList->ListIndex() == 2; }));
    EXPECT_FALSE(w->Loop_bt->isChecked());

    g.relayNotice("CUE", {"Two\tlines\nin one"});
    g.relay("AIR\t1\tA\tPAUSE\tON\r\nAIR\t1\tA\tSTOP");
    EXPECT_EQ(b.nextLine(), "AIR\t1\tA\tCUE\tTwo lines in one");
    EXPECT_EQ(b.nextLine(), "AIR\t1\tA\tPAUSE\tON  AIR\t1\tA\tSTOP");
}

TEST_F(RelayLinkTest, TheLinkComesBackAfterTheHubRestarts)
{
    connectProgram();
    hub.close();
    ASSERT_TRUE(waitFor([this] { return !connected(); }));
    expectLink(false);
    // Every 5 s one attempt; the hub is still down, so the attempt fails and the timer re-arms.
    clock.advance(5000);
    ASSERT_TRUE(waitFor([this] { return w->recon.mode() == Timer::ModeMultiple; }));
    expectLink(false);
    ASSERT_TRUE(hub.listen());
    clock.advance(5000);
    ASSERT_TRUE(waitFor([this] { return connected() && hub.clientCount() == 1; }));
    expectLink(true);
    ScriptedStation b(hub);
    b.send("AIR\t1\tB\tLOOP\tON\n");
    ASSERT_TRUE(waitFor([this] { return w->Loop_bt->isChecked(); }));
}

TEST_F(RelayLinkTest, ANoticeWithoutALinkArmsOneAttemptWhenUseRelayIsSet)
{
    Globals &g = Globals::get();
    g.userelay = false;
    g.relayNotice("STOP");
    EXPECT_EQ(w->recon.mode(), Timer::ModeMultiple);
    clock.advance(5000);
    EXPECT_EQ(w->recon.mode(), Timer::ModeOff);
    EXPECT_EQ(w->relaysock->state(), QAbstractSocket::UnconnectedState);
    clock.advance(60000);
    EXPECT_EQ(hub.clientCount(), 0);

    g.userelay = true;
    g.relayNotice("STOP");
    clock.advance(4999);
    EXPECT_EQ(w->relaysock->state(), QAbstractSocket::UnconnectedState);
    clock.advance(1);
    ASSERT_TRUE(waitFor([this] { return connected(); }));
    expectLink(true);
}

TEST_F(RelayLinkTest, ANewRelayAddressIsTakenUpByTheNextAttempt)
{
    connectProgram();
    RelayHub other;
    w->relayport = other.port();
    w->recon.setMode(Timer::ModeMultiple); // as the preferences dialog does for a new address
    clock.advance(5000);
    ASSERT_TRUE(waitFor([&] { return other.clientCount() == 1 && connected(); }));
    ASSERT_TRUE(waitFor([this] { return hub.clientCount() == 0; }));
    expectLink(true);
}

TEST_F(RelayLinkTest, NoticesForAServerThatStopsReadingAreDroppedNotHoarded)
{
    connectProgram();
    ScriptedStation b(hub);
    Globals &g = Globals::get();
    // Nothing leaves before the event loop turns, as with a server that has stopped reading.
    const QString big(600 * 1024, u'x');
    g.relayNotice("CUE", {big});
    g.relayNotice("CUE", {big + "y"});
    EXPECT_LE(w->relaysock->bytesToWrite(), RelayBus::kMaxBacklogBytes);
    EXPECT_EQ(console,
              QStringList({"TAVRO DV: the relay server is not reading; notices are dropped"}));
    g.relayNotice("STOP");
    EXPECT_EQ(b.nextLine(), "AIR\t1\tA\tCUE\t" + big.toUtf8());
    EXPECT_EQ(b.nextLine(), "AIR\t1\tA\tSTOP");
    EXPECT_TRUE(connected());
}

TEST_F(RelayLinkTest, AnEmptyRelayAddressFailsLikeARefusedServer)
{
    Globals::get().relayip.clear();
    w->relayconnect();
    ASSERT_TRUE(waitFor([this] { return w->recon.mode() == Timer::ModeMultiple; }));
    expectLink(false);
    Globals::get().relayip = "127.0.0.1";
    clock.advance(5000);
    ASSERT_TRUE(waitFor([this] { return connected(); }));
    expectLink(true);
}
