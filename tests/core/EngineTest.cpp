// The engine's life: whatever the operator, the relay or the clock did before, a start of playout
// plays the list through, and a pass that comes late still does what was due.
#include "console/audiometer.h"
#include "core/Pictures.h"
#include "core/VidIdleC.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/ProgramTimeline.h"
#include "schedule/RowTimes.h"
#include "tests/core/PlayoutFixture.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

#include <cmath>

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
    // The pass's first frame, on air, counts as sent, as a start's first frame (at 1, with 0).
    EXPECT_EQ(g.startbase, -50);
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

TEST_F(EngineTest, TheProgramPlaysOnAtTheNextGoodRowAfterRunningDry)
{
    struct Case
    {
        const char *name;
        bool loop;
        QStringList rows; // "-" a missing clip
        qint64 stallAtMs; // the engine's passes stop there for stallMs (0: none)
        qint64 stallMs;
        qint64 runMs;
        QStringList changes;
        QStringList told; // running dry reported in the error display
    };

    const Case cases[] = {
        {"a first row that fails", false, {"-", "c1.dv"}, 0, 0, 1000, {"c1.dv@1"}, {}},
        {"a loop wrapping to a failing row",
         true,
         {"-", "c1.dv"},
         0,
         0,
         3000 + 500,
         {"c1.dv@1", "c1.dv@76"},
         {}},
        // c1 and c2 are in when the passes stop; they play out, and the output holds c2's last
        // frame for a second until c3 is appended.
        {"a stall longer than what is appended",
         false,
         {"c1.dv", "c2.dv", "c3.dv"},
         2000,
         6000,
         8000 + 100,
         {"c1.dv@1", "c2.dv@176", "c3.dv@176"},
         {"Error: Program ran dry at " + QLocale().toString(QTime(9, 59, 7), QLocale::LongFormat)
          + " for 00:01.0: the output held one frame"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(9, 59, 0)));
        for (const QString &row : c.rows) {
            if (row == "-") {
                addMissing();
            } else {
                addClip(row);
            }
        }
        w->Loop_bt->setChecked(c.loop);
        w->dostartplay(false);
        if (c.stallMs > 0) {
            run(c.stallAtMs);
            clock.stall(c.stallMs);
            run(c.runMs - c.stallAtMs - c.stallMs);
        } else {
            run(c.runMs);
        }
        EXPECT_EQ(changes(), c.changes);
        EXPECT_FALSE(Globals::get().activemovie->isDry());
        // Frame for frame from the new material on.
        const qint64 at = position();
        run(400);
        EXPECT_EQ(position(), at + 10);
        EXPECT_EQ(reportedErrors().filter("ran dry"), c.told);
        EXPECT_EQ(console.filter("ran dry").size(), c.told.size());
    }
}

TEST_F(EngineTest, AListWithNothingPlayableEndsOnceAndPlaysAgainWhenStarted)
{
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "looped" : "not looped");
        restart();
        addMissing();
        addMissing();
        addMissing();
        w->Loop_bt->setChecked(loop);
        w->dostartplay(false);
        run(60000);
        EXPECT_EQ(Globals::get().videostate, "STOPPED");
        EXPECT_FALSE(engineRunning()) << "no engine cycles through the list";
        EXPECT_EQ(reportedErrors().count("Error: Nothing in the playlist can be played"), 1);
        EXPECT_EQ(reportedErrors().count("Error: LoadFile " + clipPath("gone.dv")), 3);
        EXPECT_TRUE(changes().isEmpty());

        addClip("c3.dv");
        w->CSchedList->setListIndex(0);
        press(w->PLay_bt);
        run(1500);
        EXPECT_EQ(changes(), QStringList{"c3.dv@1"});
    }
}

TEST_F(EngineTest, EveryItemHoweverShortHasItsChangeNoticeAndRecord)
{
    struct Case
    {
        const char *name;
        qint64 stallAtMs; // the engine's passes stop across the short items
        QStringList changes;
    };

    const Case cases[] = {
        {"passes on time",
         0,
         {"c1.dv@1", "c2.dv@76", "c2.dv@77", "c2.dv@79", "c2.dv@86", "c3.dv@126"}},
        {"a pass late across them",
         2960,
         {"c1.dv@1", "c2.dv@90", "c2.dv@90", "c2.dv@90", "c2.dv@90", "c3.dv@126"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(9, 59, 0)));
        Globals &g = Globals::get();
        addClip("c1.dv");
        addClip("c2.dv", 0, 0.04); // 1 frame
        addClip("c2.dv", 0, 0.08); // 2 frames
        addClip("c2.dv", 0, 0.28); // 7 frames
        addClip("c2.dv", 0, 1.6);  // 40 frames
        addClip("c3.dv");
        w->dostartplay(false);
        if (c.stallAtMs > 0) {
            run(c.stallAtMs);
            clock.stall(600);
        }
        run(8000);
        EXPECT_EQ(changes(), c.changes);
        // Each record has its own start and its own length, to the nearest second.
        EXPECT_EQ(QString::fromLatin1(g.asrunbuffer),
                  "2026-01-05\t09:59:00\tOK\tc1.dv\t00:03\r"
                  "2026-01-05\t09:59:03\tOK\tc2.dv\t00:00\r"
                  "2026-01-05\t09:59:03\tOK\tc2.dv\t00:00\r"
                  "2026-01-05\t09:59:03\tOK\tc2.dv\t00:00\r"
                  "2026-01-05\t09:59:03\tOK\tc2.dv\t00:02\r"
                  "2026-01-05\t09:59:05\tOK\tc3.dv\t00:02\r");
    }
}

TEST_F(EngineTest, EachRowThatCannotBePlayedIsReportedOnceAndTheRowsAfterItPlay)
{
    const QString folder = home() + "/folder.dv";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString bad = home() + "/bad.dv";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a movie");
    }
    addClip("c1.dv");
    addMissing();
    for (const QString &path : {folder, bad}) {
        CustomCellListbox &grid = *w->CSchedList;
        grid.AddRow();
        const int r = grid.ListCount() - 1;
        grid.setCell(r, Location, path);
        grid.setCell(r, Name, QFileInfo(path).fileName());
        grid.setCell(r, Duration, "5");
        grid.setCell(r, ItemId, QStringLiteral("X%1").arg(r));
    }
    addClip("c3.dv");
    w->dostartplay(false);
    run(3000 + 2000 + 100);
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c3.dv@76"}));
    EXPECT_EQ(reportedErrors(),
              (QStringList{"Error: LoadFile " + clipPath("gone.dv"),
                           "Error: LoadFile " + folder,
                           "Error: LoadFile Timeout Can't Open " + bad}));
    EXPECT_EQ(console.filter("Cannot play").size(), 2);
}

TEST_F(EngineTest, ShowEndsIsWhenTheListWillEndFromTheFirstFrameAndEveryLoop)
{
    const auto at = [this](qint64 seconds) {
        return QLocale().toString(QTime(9, 59, 0).addSecs(seconds), QLocale::LongFormat);
    };
    w->Loop_bt->setChecked(true);
    addClip("c1.dv");
    addClip("c3.dv");
    w->CSchedList->setListIndex(0);
    press(w->PLay_bt);
    run(0);
    EXPECT_EQ(w->Showends_lbl->text(), at(5));
    run(3500); // c3 on air
    EXPECT_EQ(w->Showends_lbl->text(), at(5));
    run(1600); // the second pass has begun
    EXPECT_EQ(w->Showends_lbl->text(), at(10));
    run(5000);
    EXPECT_EQ(w->Showends_lbl->text(), at(15));
    // After a pause the rest of the list counts from the moment playout goes on, with the frame
    // held on air already shown: 2 s later, less that frame (16.96 s).
    press(w->PAUSE_BT);
    run(2000);
    press(w->PAUSE_BT);
    EXPECT_EQ(w->Showends_lbl->text(), at(16));
}

// The pause and the loop around the end of the list, where the engine has reached the end and
// waits for the last frames: each leaves the station in a state that the next step plays through.
TEST_F(EngineTest, PauseAndLoopAtTheEndOfTheList)
{
    // A resume right after STOP, before the engine's next pass (a switch back with "Unpause"):
    // nothing plays, and the engine ends.
    addClip("c1.dv");
    addClip("c3.dv");
    w->CSchedList->setListIndex(0);
    press(w->PLay_bt);
    run(1000);
    press(w->STOP_BT);
    w->dopause(false);
    EXPECT_EQ(Globals::get().videostate, "STOPPED");
    run(100);
    EXPECT_FALSE(engineRunning());

    // Paused on the last item of a looped list: the loop restart appends the list again behind
    // it, and the station stays paused until the operator resumes.
    restart();
    showWindow();
    addClip("c1.dv"); // frames 1 to 75
    w->Loop_bt->setChecked(true);
    w->CSchedList->setListIndex(0);
    press(w->PLay_bt);
    run(1500);
    press(w->PAUSE_BT);
    run(3000);
    EXPECT_EQ(Globals::get().videostate, "PAUSED");
    EXPECT_EQ(position(), 38);
    press(w->PAUSE_BT);
    run(2000);
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c1.dv@76"}));

    // Loop ticked while the last item of an unlooped list plays: the list goes round after all.
    restart();
    showWindow();
    addClip("c1.dv");
    w->CSchedList->setListIndex(0);
    press(w->PLay_bt);
    run(1500);
    ASSERT_TRUE(engineRunning() && Globals::get().mydvidle->listended());
    press(w->Loop_bt);
    run(2000);
    EXPECT_EQ(Globals::get().videostate, "PLAYING");
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c1.dv@76"}));
}

// The engine sleeps between the frames at which it has something to show: at every millisecond of
// play the elapsed clock reads the frame on air, and the remaining time the frame at which the
// elapsed clock last changed (the clocks move together), in PAL and in NTSC, the meters hidden so
// that only the clocks time its passes.
TEST_F(EngineTest, TheClocksShowTheFrameOnAirAtEveryMomentInPalAndNtsc)
{
    QTemporaryDir dir;
    const QString n1 = DvFixture::make(dir.path(), QStringLiteral("n1.dv"), false, 60);
    ASSERT_FALSE(n1.isEmpty());
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        restart();
        showWindow();
        Globals &g = Globals::get();
        if (pal) {
            addClip("c2.dv");
        } else {
            useNtsc({n1}, {QStringLiteral("2.002")});
        }
        g.showaudio = false;
        w->dostartplay(false);
        run(0);
        QString elapsed;
        double changedAt = 0;
        int changes = 0;
        for (int ms = 1; ms <= 1900; ++ms) {
            run(1);
            const double p = static_cast<double>(position());
            ASSERT_EQ(w->ctime_lbl->text(), g.framestodistime(p - g.currentmoviebase))
                << ms << " ms";
            if (w->ctime_lbl->text() != elapsed) {
                elapsed = w->ctime_lbl->text();
                changedAt = p;
                ++changes;
            }
            ASSERT_EQ(w->dtime_lbl->text(), g.framestodistime(g.currentmovieend - changedAt))
                << ms << " ms";
        }
        EXPECT_GE(changes, 18) << "a tenth of a second at a time";
    }
}

// The meter is read at least every other frame, not at every frame, and shows the highest level of
// the frames since its last read: a frame louder than those around it is shown whichever frame it
// falls on, within two frames, and the meter falls back after it.
TEST_F(EngineTest, TheMeterShowsEveryFramesPeakThoughItIsReadEveryFewFrames)
{
    QTemporaryDir dir;
    const QString n1 = DvFixture::make(dir.path(), QStringLiteral("n1.dv"), false, 90);
    ASSERT_FALSE(n1.isEmpty());
    // Levels on the meter's scale of 0 to 255.
    const int quiet = int(std::lround(double(0.1f) * 255));
    const int loud = int(std::lround(double(0.8f) * 255));
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        restart();
        showWindow();
        if (pal) {
            addClip("c2.dv");
        } else {
            useNtsc({n1}, {QStringLiteral("3.003")});
        }
        Globals &g = Globals::get();
        g.showaudio = true;
        audiometer *meter = w->audiometerdis;
        ASSERT_EQ(meter->initeq(g.activemovie.get()), 0);
        media::ProgramTimeline &timeline = *g.activemovie->timeline();
        timeline.setLevels({0.1, 0.1});
        meter->update();
        w->dostartplay(false);
        run(0);
        qint64 frame = -1;
        qint64 loudFrame = -1; // the last loud frame that went out
        bool loudShown = true;
        int loudFrames = 0;
        for (int ms = 1; ms <= 3000; ++ms) {
            // A frame goes on air with its level, as the output's clock thread sets it: every
            // seventh one loud.
            if (position() != frame) {
                frame = position();
                const bool isLoud = frame % 7 == 3;
                if (isLoud) {
                    ASSERT_TRUE(loudShown) << "the loud frame " << loudFrame << " never shown";
                    loudFrame = frame;
                    loudShown = false;
                    ++loudFrames;
                }
                const double level = isLoud ? 0.8 : 0.1;
                timeline.setLevels({level, level});
            }
            run(1);
            if (meter->l == loud) {
                loudShown = true;
            } else {
                ASSERT_EQ(meter->l, quiet) << ms << " ms";
                ASSERT_TRUE(loudShown || position() - loudFrame <= VidIdleC::kMeterFrames)
                    << "the loud frame " << loudFrame << " not shown at frame " << position();
            }
        }
        EXPECT_TRUE(loudShown);
        EXPECT_GE(loudFrames, 10);
    }
}

// Pause at end asked by a click within the pause's lead of the item's end pauses there and then,
// not at the engine's next deadline.
TEST_F(EngineTest, PauseAtEndClickedNearTheItemsEndPausesAtOnce)
{
    addClip("c1.dv"); // frames 1 to 75: the pause's lead begins at 73
    addClip("c2.dv");
    w->dostartplay(false);
    while (position() < 73) {
        run(1);
    }
    ASSERT_EQ(Globals::get().videostate, "PLAYING");
    w->Pauseend_bt->show();
    press(w->Pauseend_bt);
    clock.runDue();
    EXPECT_EQ(Globals::get().videostate, "PAUSED");
    const qint64 held = position();
    EXPECT_LT(held, 76) << "held on c1";
    run(1000);
    EXPECT_EQ(position(), held);
    EXPECT_EQ(changes(), QStringList{"c1.dv@1"});
}
