// Two stations on a loopback hub: the program with its real playout controller, engine and program
// movie, and a scripted station that drives it.
#include "tests/core/PlayoutFixture.h"
#include "tests/support/RelayHub.h"

#include <QDir>
#include <QFile>
#include <QTest>

class RelayPlayoutTest : public PlayoutFixture
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        ASSERT_TRUE(joinRelay(hub));
        addClip("c1.dv");
        addClip("c2.dv");
        addClip("c3.dv");
        b = std::make_unique<ScriptedStation>(hub);
    }

    void TearDown() override
    {
        b.reset();
        PlayoutFixture::TearDown();
    }

    // Station B's line; returns once the program has handled it and its playout has run for ms.
    void fromB(const QByteArray &command, qint64 ms = 0)
    {
        b->send("AIR\t1\tB\t" + command + "\n");
        b->roundTrip("B");
        run(ms);
    }

    // The program's playout as B would see it: state, item on air, selected row, "Catch Up".
    std::string station() const
    {
        return QStringLiteral("%1 %2 sel=%3 catch=%4")
            .arg(Globals::get().videostate,
                 w->current_lbl->text(),
                 QString::number(w->CSchedList->ListIndex()),
                 QString::number(w->Catchupbt->isChecked()))
            .toStdString();
    }

    RelayHub hub;
    std::unique_ptr<ScriptedStation> b;
};

TEST_F(RelayPlayoutTest, AStationFollowsTheTransportOfAnother)
{
    fromB("PLAYFROMSELECTION\tC2.DV");
    EXPECT_EQ(station(), "PLAYING c2.dv sel=1 catch=0");

    fromB("PAUSE\tON", 500);
    EXPECT_EQ(station(), "PAUSED c2.dv sel=1 catch=0");
    fromB("PAUSE\tOFF", 3960); // play goes on with the frame after the one held
    EXPECT_EQ(station(), "PLAYING c3.dv sel=1 catch=0");

    fromB("STOP");
    EXPECT_EQ(Globals::get().videostate, "STOPPED");
    EXPECT_TRUE(w->STOP_BT->isHidden());

    fromB("CUE\tc1.dv", 100);
    EXPECT_EQ(station(), "PAUSED c1.dv sel=0 catch=0");
    fromB("PAUSE\tOFF", 100);
    EXPECT_EQ(station(), "PLAYING c1.dv sel=0 catch=0");

    fromB("PLAYFROMSELECTION\tc2.dv", 100);
    EXPECT_EQ(station(), "PLAYING c2.dv sel=1 catch=0");
    fromB("PLAYFROMSTART", 100);
    EXPECT_EQ(station(), "PLAYING c1.dv sel=0 catch=0");
}

TEST_F(RelayPlayoutTest, AStoppedStationCatchesUpAtTheNextItemChange)
{
    w->Catchupbt->setChecked(true);
    fromB("CLIPNAME\tc2.dv");
    EXPECT_EQ(station(), "PLAYING c2.dv sel=1 catch=0");
    // Playing now, so the next item change of B changes nothing here.
    fromB("CLIPNAME\tc1.dv");
    EXPECT_EQ(station(), "PLAYING c2.dv sel=1 catch=0");
}

TEST_F(RelayPlayoutTest, PauseAtEndFromAnotherStationPausesAtTheEndOfTheItem)
{
    fromB("PLAYFROMSELECTION\tc1.dv");
    fromB("PAUSE@END\tON", 3000);
    EXPECT_TRUE(w->Pauseend_bt->isChecked());
    EXPECT_EQ(station(), "PAUSED c1.dv sel=0 catch=0");
}

TEST_F(RelayPlayoutTest, APauseLineLeavesAStoppedStationStopped)
{
    // A stopped station has nothing to pause or resume: resuming would run its program movie with
    // no engine, and the next start would then play one item and never move on.
    fromB("PAUSE\tOFF", 100);
    fromB("PAUSE\tON", 100);
    EXPECT_EQ(Globals::get().videostate, "STOPPED");
    fromB("PLAYFROMSELECTION\tc1.dv", 3100);
    EXPECT_EQ(station(), "PLAYING c2.dv sel=0 catch=0");
}

// Another station loads a schedule and plays it from the start in one go. However long the
// schedule, the start plays the new list: the lines after a LOAD wait until its list is in.
TEST_F(RelayPlayoutTest, ALoadAndAPlayFromStartTogetherPlayTheNewList)
{
    Globals::get().mybasepath = home();
    for (const int filler : {2, 3000}) {
        SCOPED_TRACE(filler);
        QStringList row(20);
        row[1] = clipPath("c3.dv");
        row[2] = QStringLiteral("c3.dv");
        row[3] = QStringLiteral("2");
        row[10] = row[11] = QStringLiteral("0");
        QByteArray bytes = "S\r" + row.join(QLatin1Char('\t')).toUtf8() + '\r';
        row[1] = clipPath("c1.dv");
        row[2] = QStringLiteral("c1.dv");
        for (int r = 0; r < filler; ++r) {
            bytes += row.join(QLatin1Char('\t')).toUtf8() + '\r';
        }
        QDir().mkpath(home() + QStringLiteral("/Schedules/Monday"));
        QFile file(home() + QStringLiteral("/Schedules/Monday/1000"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        fromB("PLAYFROMSELECTION\tc2.dv", 100);

        // Both lines come in one read of the socket.
        Globals::get().myrelaybuffer += "AIR\t1\tB\tLOAD\tMonday\t1000\nAIR\t1\tB\tPLAYFROMSTART\n";
        Globals::get().parserelay();
        run(100);
        EXPECT_EQ(station(), "PLAYING c3.dv sel=0 catch=0");
        EXPECT_EQ(w->CSchedList->ListCount(), filler + 1);
        fromB("STOP");
    }
}

// The hub goes away and comes back while the station plays items of one second: each item change
// sends a notice that is dropped for want of a link, and the link is still tried again every 5 s.
TEST_F(RelayPlayoutTest, ALostLinkIsTriedAgainEveryFiveSecondsWhateverTheTraffic)
{
    w->CSchedList->DeleteAllRows();
    for (const char *clip : {"c1.dv", "c2.dv", "c3.dv"}) {
        addClip(clip, 0, 1);
    }
    w->Loop_bt->setChecked(true);
    fromB("PLAYFROMSTART", 500);
    b.reset();
    const auto connected = [this] {
        return w->relaysock->state() == QAbstractSocket::ConnectedState && hub.clientCount() == 1;
    };
    // Playout on the manual clock in steps of 100 ms, the sockets served between steps.
    const auto play = [this](qint64 ms) {
        for (qint64 t = 0; t < ms; t += 100) {
            run(100);
            QTest::qWait(2); // the sockets served: a step of the manual clock's play
        }
    };

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(waitFor(connected));
        hub.close();
        ASSERT_TRUE(
            waitFor([this] { return w->relaysock->state() != QAbstractSocket::ConnectedState; }));
        const qsizetype noticesBefore = notices.size();
        play(1000);
        ASSERT_TRUE(hub.listen());
        play(3500);
        EXPECT_FALSE(connected());
        play(700); // the attempt 5 s after the link was lost
        ASSERT_TRUE(waitFor(connected));
        EXPECT_EQ(w->relaydis->FillColor(), QColor(0, 255, 0));
        // Items kept changing meanwhile, and their notices were dropped.
        EXPECT_GE(notices.size() - noticesBefore, 4);
    }
    b = std::make_unique<ScriptedStation>(hub);
    play(1000);
    EXPECT_TRUE(b->nextLine().startsWith("AIR\t1\tWS\tCLIPNAME\t"));
}

// A file of no bytes is a copy under way or a file cut short: a LOAD of one leaves the looped list
// on air as it is, and its items go on changing.
TEST_F(RelayPlayoutTest, ALoadOfAnEmptyFileLeavesTheListOnAir)
{
    Globals::get().mybasepath = home();
    QDir().mkpath(home() + QStringLiteral("/Schedules/Saturday"));
    QFile empty(home() + QStringLiteral("/Schedules/Saturday/empty"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    w->Loop_bt->setChecked(true);
    fromB("PLAYFROMSTART", 1000);
    EXPECT_EQ(station(), "PLAYING c1.dv sel=0 catch=0");

    fromB("LOAD\tSaturday\tempty", 100);
    EXPECT_EQ(w->CSchedList->ListCount(), 3);
    EXPECT_TRUE(w->cschedfolderitem.isEmpty());
    const QStringList errors = reportedErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(),
              "Error: OpenSched " + empty.fileName()
                  + " is not a schedule (the file is empty); the playlist is unchanged");
    // The list plays on through its end and round again.
    const qsizetype before = notices.size();
    run(9500);
    EXPECT_EQ(station(), "PLAYING c1.dv sel=0 catch=0");
    EXPECT_GE(notices.size() - before, 3);
}
