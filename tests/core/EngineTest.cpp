// The engine's life: whatever the operator, the relay or the clock did before, a start of playout
// plays the list through, and a pass that comes late still does what was due.
#include "core/Pictures.h"
#include "core/VidIdleC.h"
#include "schedule/RowTimes.h"
#include "tests/core/PlayoutFixture.h"

#include <QTest>

using namespace PlaylistColumn;

class EngineTest : public PlayoutFixture
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        showWindow();
    }

    // Keys reach the menu bar's shortcuts only in the active window.
    void showWindow()
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    void press(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }

    void ctrlZ() { QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier); }

    bool engineRunning() const
    {
        const auto &engine = Globals::get().mydvidle;
        return engine && engine->isRunning();
    }
};

TEST_F(EngineTest, AStartAfterPauseOrUnpauseWhileStoppedPlaysTheListThrough)
{
    struct Case
    {
        const char *name;
        int pauses; // Ctrl+Z presses while stopped
        bool cueAndStop;
    };

    const Case cases[] = {
        {"paused", 1, false}, {"paused and resumed", 2, false}, {"cued, stopped, paused", 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        showWindow();
        addClip("c1.dv");
        addClip("c3.dv");
        if (c.cueAndStop) {
            w->CSchedList->setListIndex(0);
            press(w->Jpause_bt);
            run(100);
            press(w->STOP_BT);
            run(100);
        }
        for (int i = 0; i < c.pauses; ++i) {
            ctrlZ();
        }
        EXPECT_EQ(Globals::get().videostate, "STOPPED") << "nothing to pause while stopped";
        w->CSchedList->setListIndex(0);
        press(w->PLay_bt);
        run(5000 + 100);
        EXPECT_EQ(changes().mid(changes().size() - 2), (QStringList{"c1.dv@1", "c3.dv@76"}));
        EXPECT_EQ(position(), 126) << "the whole list went out";
        EXPECT_EQ(Globals::get().videostate, "STOPPED");
        EXPECT_FALSE(engineRunning());
    }
}

TEST_F(EngineTest, PauseAtEndAndAHoldHappenWhenThePassComesLate)
{
    struct Case
    {
        const char *name;
        bool hold; // a held live event after the first clip, else pause at end
    };

    const Case cases[] = {{"pause at end", false}, {"held live event", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        addClip("c1.dv"); // frames 1 to 75
        if (c.hold) {
            addLive(0);
        }
        addClip("c2.dv");
        Globals::get().pauseatend = !c.hold;
        w->dostartplay(false);
        run(2800); // frame 71
        // The engine's passes stop while the output goes on: the pass after the stall comes 5
        // frames after c1's end.
        clock.stall(400);
        clock.runDue();
        EXPECT_EQ(Globals::get().videostate, "PAUSED");
        EXPECT_EQ(position(), 73) << "held where a timely pause holds it";
        EXPECT_EQ(changes(), QStringList{"c1.dv@1"});
        run(1000);
        EXPECT_EQ(position(), 73);
        w->dopause(false);
        run(200);
        EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c2.dv@76"})) << "c2 goes out whole";
        // Pause at end latches per item: c2 is not paused at c1's end again.
        EXPECT_EQ(Globals::get().videostate, "PLAYING");
    }
}

TEST_F(EngineTest, APlayRightAfterALoopRestartKeepsItsStartBase)
{
    Globals &g = Globals::get();
    w->Loop_bt->setChecked(true);
    addClip("c1.dv");
    addClip("c3.dv");
    w->dostartplay(false);
    // c3 is on air and the loop has appended c1 behind it.
    run(3000 + 100);
    ASSERT_EQ(g.activemovie->TimeDuration(), 201);
    w->CSchedList->setListIndex(1);
    press(w->PLay_bt);
    run(200);
    EXPECT_EQ(changes().last(), "c3.dv@1");
    EXPECT_EQ(g.startbase, 75);
    EXPECT_EQ(w->backtime_lbl->text(), "00:01");
    // The loop restart after this c3 counts from there.
    run(2000);
    EXPECT_EQ(changes().last(), "c1.dv@51");
    EXPECT_EQ(g.startbase, -51);
}

TEST_F(EngineTest, AutoScrollKeepsTheRowOnAirFiveRowsFromTheTop)
{
    for (int i = 0; i < 40; ++i) {
        addClip("c3.dv"); // 2 s each
    }
    press(w->Autoscroll_bt);
    ASSERT_TRUE(w->Autoscroll_bt->isChecked());
    w->CSchedList->setListIndex(0);
    press(w->PLay_bt);
    run(2 * 2000 + 100);
    EXPECT_EQ(w->CSchedList->ScrollPosition(), 0) << "row 2 on air: not below the first row";
    run(10 * 2000);
    EXPECT_EQ(changes().size(), 13) << "row 12 on air";
    EXPECT_EQ(w->CSchedList->ScrollPosition(), 7);
}

TEST_F(EngineTest, ThePauseButtonShowsThePictureOfWhatItOffers)
{
    const auto shows = [this](const QPixmap &picture) {
        const QImage shown = w->PAUSE_BT->icon().pixmap(picture.size()).toImage();
        return shown.convertToFormat(QImage::Format_ARGB32)
               == picture.toImage().convertToFormat(QImage::Format_ARGB32);
    };
    addClip("c2.dv");
    w->CSchedList->setListIndex(0);
    press(w->PLay_bt);
    run(500);
    press(w->PAUSE_BT);
    EXPECT_EQ(w->PAUSE_BT->text(), "UNPAUSE");
    EXPECT_TRUE(shows(Pictures::unpauseicon()));
    press(w->PAUSE_BT);
    EXPECT_EQ(w->PAUSE_BT->text(), "PAUSE");
    EXPECT_TRUE(shows(Pictures::pauseicon()));
    // Paused when stopped: the next start offers to pause again.
    press(w->PAUSE_BT);
    press(w->STOP_BT);
    press(w->PLay_bt);
    EXPECT_TRUE(shows(Pictures::pauseicon()));
}
