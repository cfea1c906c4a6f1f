// The engine's life: whatever the operator, the relay or the clock did before, a start of playout
// plays the list through, and a pass that comes late still does what was due.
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
