/*
 * Exercises the main window's transport and mode controls, checking the relay notices each one
 * sends. SetUp joins the relay hub and attaches a scripted station, and notices() reads back what
 * the program sent to it. Each test drives Window1 through mouse clicks, keys or handler calls,
 * then compares global state, button states and the notice list. TearDown removes any clip-check
 * starter a test installed.
 */
#include "console/Window1.h"
#include "core/ClipCheck.h"
#include "core/Globals.h"
#include "schedule/CustomCellListbox.h"
#include "tests/support/RelayHub.h"
#include "tests/support/TestEnvironment.h"

#include <QTest>

class TransportTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        w = &Window1::get();
        ASSERT_TRUE(joinRelay(hub)); // channel "1", workstation "WS", sync on
        station = std::make_unique<ScriptedStation>(hub);
    }

    // The relay notices the program has sent so far.
    QStringList notices()
    {
        QStringList lines;
        for (const QByteArray &line : station->linesBeforeStatus("B")) {
            lines << QString::fromUtf8(line);
        }
        return lines;
    }

    void TearDown() override
    {
        // The starter in the clock test captures a local counter by reference, so it must not
        // outlive that test.
        setClipCheckStarter(nullptr);
        TavroTest::TearDown();
    }

    RelayHub hub;
    std::unique_ptr<ScriptedStation> station;
    Window1 *w = nullptr;
};

TEST_F(TransportTest, ModeBoxesAnnounceAPressOfTheMouseOnly)
{
    w->show();
    QTest::mouseClick(w->Loop_bt, Qt::LeftButton);
    EXPECT_TRUE(w->Loop_bt->isChecked());
    QTest::mouseClick(w->Loop_bt, Qt::LeftButton);
    EXPECT_FALSE(w->Loop_bt->isChecked());
    QTest::mouseClick(w->Automode_bt, Qt::LeftButton);
    // A key toggles a box without a word on the bus.
    w->Loop_bt->setFocus();
    // The expected list below holds only the three mouse presses, since the space key adds
    // nothing.
    QTest::keyClick(w->Loop_bt, Qt::Key_Space);
    EXPECT_TRUE(w->Loop_bt->isChecked());
    EXPECT_EQ(
        notices(),
        QStringList({"AIR\t1\tWS\tLOOP\tON", "AIR\t1\tWS\tLOOP\tOFF", "AIR\t1\tWS\tAUTOMODE\tON"}));
}

TEST_F(TransportTest, StopClearsPauseAtEndAndSendsTwoNotices)
{
    Globals &g = Globals::get();
    // The button is made checkable so the test can see STOP uncheck it.
    w->Pauseend_bt->setCheckable(true);
    w->Pauseend_bt_MouseDown(0, 0);
    EXPECT_TRUE(g.pauseatend);
    w->Pauseend_bt->setChecked(true);
    w->STOP_BT_MouseDown(0, 0);
    EXPECT_FALSE(g.pauseatend);
    EXPECT_FALSE(w->Pauseend_bt->isChecked());
    // The STOP notice comes before PAUSE@END OFF.
    EXPECT_EQ(notices(),
              QStringList(
                  {"AIR\t1\tWS\tPAUSE@END\tON", "AIR\t1\tWS\tSTOP", "AIR\t1\tWS\tPAUSE@END\tOFF"}));
}

TEST_F(TransportTest, EmptyGridAndNoSelection)
{
    w->PLay_bt_MouseDown(0, 0);
    w->Jump_bt_MouseDown(0, 0);
    w->Jpause_bt_MouseDown(0, 0);
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(TransportTest, SyncBoxInvertsSyncOutsideStartUp)
{
    Globals &g = Globals::get();
    g.sync = false;
    // During start-up the action leaves sync as it is; afterwards it inverts false to true and
    // checks the box.
    g.instartup = true;
    w->syncbt_Action();
    EXPECT_FALSE(g.sync);
    g.instartup = false;
    w->syncbt_Action();
    EXPECT_TRUE(g.sync);
    EXPECT_TRUE(w->syncbt->isChecked());
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(TransportTest, ClockStartsAClipCheckerOncePerMinute)
{
    int checks = 0;
    setClipCheckStarter([&](ClipCheckPace) { ++checks; });
    clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 28, 59)));
    w->checktime_Action(); // the first tick always counts
    EXPECT_EQ(checks, 1);
    // 10:28:59.5 is still the same minute, so no new check starts.
    clock.advance(500);
    w->checktime_Action();
    EXPECT_EQ(checks, 1);
    // 59 s + 0.5 + 0.6 gives 10:29:00.1, a new minute, so a second check starts.
    clock.advance(600); // 10:29:00
    w->checktime_Action();
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(Globals::get().lasttime, "10:29");
    EXPECT_EQ(Globals::get().globalcurtime, clock.now());
}
