#include "console/Colorbar.h"
#include "core/NextEventLabel.h"
#include "core/VidIdleC.h"
#include "core/mylogthread.h"
#include "platform/media/Movie.h"
#include "sync/Automation.h"
#include "tests/core/PlayoutFixture.h"

#include <QFile>
#include <QLocale>

#include <vector>

namespace {
const QString kOnAir(kOnAirMark);
const QString kAired(kAiredMark);
} // namespace

class PlayoutTest : public PlayoutFixture
{
};

TEST_F(PlayoutTest, PlaysTheListItemAfterItemAndStopsAtItsEnd)
{
    Globals &g = Globals::get();
    addClip("c1.dv");
    addClip("c2.dv");
    addClip("c3.dv");
    w->dostartplay(false);
    run(0);
    EXPECT_EQ(g.videostate, "PLAYING");
    EXPECT_EQ(changes(), QStringList{"c1.dv@1"});
    EXPECT_EQ(w->current_lbl->text(), "c1.dv");
    EXPECT_EQ(w->mtime_lbl->text(), "00:03.0");
    EXPECT_EQ(marks(), kOnAir + "..");

    run(3000);
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c2.dv@76"}));
    EXPECT_EQ(marks(), kAired + kOnAir + ".");
    EXPECT_EQ(w->mtime_lbl->text(), "00:04.0");

    // Two seconds before the end the list has run out: stopped while the movie plays on.
    run(4000);
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c2.dv@76", "c3.dv@176"}));
    run(20);
    EXPECT_EQ(g.videostate, "PLAYING");
    run(20);
    EXPECT_EQ(g.videostate, "STOPPED");
    EXPECT_TRUE(g.activemovie->isPlaying());
    EXPECT_EQ(console.count("TAVRO DV: End Thread"), 0);

    run(2000);
    EXPECT_EQ(position(), 226);
    EXPECT_EQ(w->playprogress->value, 0);
    EXPECT_TRUE(w->STOP_BT->isHidden());
    EXPECT_EQ(console.count("TAVRO DV: End Thread"), 1);
    EXPECT_FALSE(g.mydvidle->isRunning());
    EXPECT_EQ(marks(), kAired + kAired + kAired);

    // Each record is written when the item after it goes on air, with its real start and length;
    // the last one when the list has played out.
    EXPECT_EQ(QString::fromLatin1(g.asrunbuffer),
              "2026-01-05\t09:59:00\tOK\tc1.dv\t00:03\r2026-01-05\t09:59:03\tOK\tc2.dv\t00:04\r"
              "2026-01-05\t09:59:07\tOK\tc3.dv\t00:02\r");
}

TEST_F(PlayoutTest, AsRunLengthsAreWholeSecondsOfTheClockNotTruncatedMeasurements)
{
    Globals &g = Globals::get();
    addClip("c1.dv");
    addClip("c2.dv");
    w->dostartplay(false);
    run(0);
    // The engine noticed the first item a little late: 2.97 s measured for a 3 s item.
    g.log_cdt = g.log_cdt.addMSecs(30);
    run(3000);
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c2.dv@76"}));
    EXPECT_EQ(g.asrunbuffer, "2026-01-05\t09:59:00\tOK\tc1.dv\t00:03\r");
}

TEST_F(PlayoutTest, AStopBooksTheItemCutOffOnceAndNothingThatNeverAired)
{
    struct Case
    {
        const char *name;
        qint64 stopAtMs; // into the list of c1 (3 s) and c2 (4 s)
        const char *records;
    };

    const Case cases[] = {
        // 1 s into c2: c1 whole, c2 cut off after 1 s.
        {"during the item", 4000, "09:59:00\tOK\tc1.dv\t00:03|09:59:03\tERR\tc2.dv\t00:01"},
        // 2.4 s into c1, with c2 already appended behind it: c2 never aired.
        {"with the next appended", 2400, "09:59:00\tERR\tc1.dv\t00:02"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Globals &g = Globals::get();
        w->CSchedList->DeleteAllRows();
        addClip("c1.dv");
        addClip("c2.dv");
        clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(9, 59, 0)));
        g.asrunbuffer.clear();
        w->dostartplay(false);
        run(c.stopAtMs);
        w->dostop();
        w->dostop(); // a second stop books nothing
        QStringList records;
        for (const QByteArray &r : g.asrunbuffer.split('\r')) {
            if (!r.isEmpty()) {
                records << QString::fromLatin1(r.mid(11)); // without the date
            }
        }
        EXPECT_EQ(records.join('|'), c.records);
        // Started again from the top, nothing of the earlier run is booked with it.
        g.asrunbuffer.clear();
        w->CSchedList->setListIndex(-1);
        w->dostartplay(false);
        run(3500);
        EXPECT_EQ(QString::fromLatin1(g.asrunbuffer).section('\t', 2, 3), "OK\tc1.dv");
        w->dostop();
        run(3000);
    }
}

TEST_F(PlayoutTest, LoopStartsTheListAgainBehindItsLastItem)
{
    Globals &g = Globals::get();
    w->Loop_bt->setChecked(true);
    addClip("c1.dv");
    addClip("c3.dv");
    w->dostartplay(false);
    run(5000 + 20);
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c3.dv@76", "c1.dv@126"}));
    // The second pass's first frame, on air, counts as sent, as the first pass's did at 1.
    EXPECT_EQ(g.startbase, -125);
    EXPECT_EQ(g.videostate, "PLAYING");
    run(200);
    // The back-time counts the whole list (5 s) down again.
    EXPECT_EQ(w->backtime_lbl->text(), "00:04");
    run(5000);
    EXPECT_EQ(changes().size(), 5);
    EXPECT_EQ(changes().last(), "c1.dv@251");
    EXPECT_EQ(console.count("TAVRO DV: End Thread"), 0);
}

// The marks follow the frame that goes out, not the load of the next item two seconds ahead: the
// row on air keeps "➤" to its last frame, a row is "✔" once its last frame has gone out, and a new
// pass through a looped list starts without marks when its first frame goes out. c1 is frames 1
// to 75, c3 76 to 125.
TEST_F(PlayoutTest, TheOnAirMarkFollowsTheFrameThatGoesOut)
{
    struct Step
    {
        qint64 atMs;
        const char *marks; // "O" on air, "A" aired, "." none
    };

    struct Case
    {
        bool loop;
        std::vector<Step> steps;
    };

    const Case cases[] = {
        {false,
         {{500, "O."}, {2000, "O."}, {2960, "O."}, {3100, "AO"}, {4960, "AO"}, {5300, "AA"}}},
        {true, {{2960, "O."}, {3100, "AO"}, {4960, "AO"}, {5100, "O."}, {8100, "AO"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loop ? "looped" : "once");
        restart();
        w->Loop_bt->setChecked(c.loop);
        addClip("c1.dv");
        addClip("c3.dv");
        w->dostartplay(false);
        qint64 now = 0;
        for (const Step &step : c.steps) {
            run(step.atMs - now);
            now = step.atMs;
            QString expected = QString::fromLatin1(step.marks);
            expected.replace(QLatin1Char('O'), kOnAir).replace(QLatin1Char('A'), kAired);
            EXPECT_EQ(marks(), expected) << "at " << now << " ms, frame " << position();
        }
    }
}

TEST_F(PlayoutTest, PauseAtEndPausesEachItemOnce)
{
    Globals &g = Globals::get();
    addClip("c1.dv");
    addClip("c2.dv");
    addClip("c3.dv");
    g.pauseatend = true;
    w->dostartplay(false);
    run(5000);
    EXPECT_EQ(g.videostate, "PAUSED");
    EXPECT_EQ(position(), 73);
    EXPECT_EQ(w->PAUSE_BT->text(), "UNPAUSE");
    w->dopause(false);
    run(200);
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c2.dv@76"}));
    EXPECT_EQ(g.videostate, "PLAYING");
    // The next item pauses too while pause at end stays on.
    run(5000);
    EXPECT_EQ(g.videostate, "PAUSED");
    EXPECT_EQ(position(), 173);
}

TEST_F(PlayoutTest, TimedLiveEventsAreFilledAndClosedByTheCountdown)
{
    struct Case
    {
        double seconds;
        bool countdown;
        qint64 frames; // of filler and countdown together
    };

    const Case cases[] = {{30, false, 750}, {15, true, 375}, {10, true, 250}, {70.9, false, 1750}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        restart();
        openSupportClips();
        Automation::get().usevidcountdown = c.countdown;
        addClip("c1.dv");
        addLive(c.seconds);
        addClip("c3.dv");
        w->dostartplay(false);
        run(3000 + c.frames * 40 + 20);
        EXPECT_EQ(changes(),
                  (QStringList{"c1.dv@1",
                               "Live Source 1@76",
                               QStringLiteral("c3.dv@%1").arg(76 + c.frames)}));
    }
}

// The hold also holds when the list's end is reached before it (its last item is shorter than
// the two seconds' lead); the last item then plays out, the list ends.
TEST_F(PlayoutTest, AHeldLiveEventPausesAtTheEndOfTheItemBeforeIt)
{
    struct Case
    {
        const char *name;
        double lastOut; // the last item's out point, seconds (0: the clip's end, 2 s)
        qint64 length;
    };

    const Case cases[] = {{"a last item of two seconds", 0, 126},
                          {"a last item of one second: the list's end comes first", 1.0, 101}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        Globals &g = Globals::get();
        addClip("c1.dv");
        addLive(0);
        addClip("c3.dv", 0, c.lastOut);
        w->dostartplay(false);
        run(5000);
        EXPECT_EQ(g.videostate, "PAUSED");
        EXPECT_EQ(position(), 73);
        EXPECT_EQ(g.activemovie->TimeDuration(), c.length) << "the item after the hold is in";
        w->dopause(false);
        run(200);
        EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c3.dv@76"}));
        EXPECT_EQ(marks(), kAired + kAired + kOnAir) << "c3 on air, the hold passed over";
        EXPECT_TRUE(g.pauseatend);
        run(2000);
        EXPECT_EQ(position(), c.length) << "the last item plays out";
        EXPECT_EQ(g.videostate, "STOPPED");
    }
}

TEST_F(PlayoutTest, RowsThatDoNotLoadArePassedOver)
{
    addClip("c1.dv");
    addMissing();
    addClip("c2.dv", 1, 1);     // a segment of no frames
    addClip("c2.dv", 1, 0);     // out point 0: to the clip's end, 75 frames
    addClip("c2.dv", 0.4, 3.4); // 75 frames
    addClip("c1.dv", 9, 1.2);   // in point past the end: from 0 to 1.2 s, 30 frames
    w->dostartplay(false);
    run(3000 + 75 * 40 + 75 * 40 + 20);
    // The last item, shorter than two seconds, starts after the list has run out: it is still
    // announced.
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c2.dv@76", "c2.dv@151", "c1.dv@226"}));
    run(30 * 40);
    EXPECT_EQ(position(), 256);
    EXPECT_EQ(Globals::get().videostate, "STOPPED");
    EXPECT_EQ(console.filter("TAVRO DV: Time to load " + clipPath("c2.dv")).size(), 2);
}

TEST_F(PlayoutTest, ALiveEventAsTheLastRowEndsTheList)
{
    Globals &g = Globals::get();
    openSupportClips();
    addClip("c1.dv");
    addLive(2);
    w->dostartplay(false);
    run(3000 + 2000 + 100);
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "Live Source 1@76"}));
    EXPECT_EQ(g.videostate, "STOPPED");
    EXPECT_EQ(console.count("TAVRO DV: End Thread"), 1);
    run(5000);
    EXPECT_EQ(changes().size(), 2);
    EXPECT_EQ(g.activemovie->TimeDuration(), 126);
}

TEST_F(PlayoutTest, AtMostOneEngineRuns)
{
    Globals &g = Globals::get();
    openSupportClips();
    addLive(30);
    addClip("c1.dv");
    w->dostartplay(false);
    run(1000);
    const auto engine = g.mydvidle;
    // A stop during a live event leaves the engine running; a new start reuses it.
    w->STOP_BT_MouseDown(0, 0);
    run(100);
    EXPECT_TRUE(engine->isRunning());
    w->CSchedList->setListIndex(0);
    w->PLay_bt_MouseDown(0, 0);
    run(100);
    EXPECT_EQ(g.mydvidle, engine);
    EXPECT_EQ(changes(), (QStringList{"Live Source 1@1", "Live Source 1@1"}));
    EXPECT_EQ(g.videostate, "PLAYING");
}

// A looped list whose first row cannot be loaded (5 s): each pass counts down the 5 s the list can
// play, the row's time left out from the start of the pass, as the item after it goes on air.
TEST_F(PlayoutTest, ARowThatCannotBeLoadedIsLeftOutOfEachPassOfALoopedList)
{
    w->Loop_bt->setChecked(true);
    addMissing();
    addClip("c1.dv");
    addClip("c3.dv");
    w->dostartplay(false);
    run(200);
    EXPECT_EQ(w->backtime_lbl->text(), "00:04");
    run(4800 + 20);
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c3.dv@76", "c1.dv@126"}));
    run(200);
    EXPECT_EQ(w->backtime_lbl->text(), "00:04") << "the second pass";
    run(4700);
    EXPECT_EQ(w->backtime_lbl->text(), "00:00");
    w->dostop();
}

TEST_F(PlayoutTest, CueHoldsTheSelectedItemAtItsStart)
{
    Globals &g = Globals::get();
    addClip("c1.dv");
    addClip("c2.dv");
    g.pauseatend = true;
    w->CSchedList->setListIndex(1);
    w->docue();
    run(1000);
    EXPECT_EQ(g.videostate, "PAUSED");
    EXPECT_FALSE(g.activemovie->isPlaying());
    EXPECT_EQ(position(), 1); // the item's first frame, held
    EXPECT_FALSE(g.pauseatend);
    EXPECT_EQ(w->PAUSE_BT->text(), "UNPAUSE");
    EXPECT_EQ(g.startbase, 75);
    EXPECT_EQ(w->CSchedList->Cell(1, PlaylistColumn::Mark), kOnAir);
    EXPECT_EQ(changes(), QStringList{"c2.dv@1"});

    // Held on the item's first frame the clocks still show what is left, and the show end
    // counts it from the moment playout goes on.
    EXPECT_EQ(w->dtime_lbl->text(), "00:04.0");
    EXPECT_EQ(g.secsintoclip, 3);
    w->dopause(false);
    EXPECT_EQ(w->Showends_lbl->text(),
              QLocale().toString(clock.now().addSecs(4).time(), QLocale::LongFormat));
}

TEST_F(PlayoutTest, AsRunRecordsInEachFormat)
{

    struct Case
    {
        const char *format;
        const char *file;
        QByteArray bytes;
    };

    const QByteArray sony1 = QByteArray("\x40", 1) + "c1.dv   " + QByteArray("\x01\x05\x26", 3)
                             + QByteArray("\x00\x00\x59\x09", 4) + "c1.dv   c1.dv           "
                             + QByteArray("\x01\x05\x26", 3) + QByteArray("\x00\x00\x59\x09", 4)
                             + QByteArray("\x00\x03\x00\x00", 4) + QByteArray("\x00\x00\x01", 3)
                             + QByteArray(10, '\xFF');
    const Case cases[] = {
        {"Sony", "2026-01-05.LOG", sony1},
        {"CHAMP",
         "2026-01-05.txt",
         "EV, ,.,09:59:00,c1.dv,00:00:03,.,.,., , , ,c1.dv   ,., , ,., ,INGEST, ,c1.dv   , , , , "
         ", , , , , , ,  ,05/01/2026,09:59:00\r\n"},
        {"Base", "2026-01-05.txt", "2026-01-05\t09:59:00\tOK\tc1.dv\t00:03\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        restart();
        Globals &g = Globals::get();
        g.myrunlog = home() + "/Logs/" + c.format;
        clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(9, 59, 0)));
        g.globalcurtime = clock.now();
        g.asrunformat = c.format;
        mylogthread writer;
        writer.Run();
        addClip("c1.dv");
        addClip("c3.dv");
        w->dostartplay(false);
        run(3000 + 1000);
        QFile file(g.myrunlog + "/" + c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.bytes);
        writer.Kill();
    }
}

TEST_F(PlayoutTest, AFileThatDoesNotOpenIsPassedOverAfterTheSyncBuffer)
{
    const QString bad = home() + "/bad.dv";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a movie");
    }
    addClip("c1.dv");
    w->CSchedList->AddRow();
    w->CSchedList->setCell(1, PlaylistColumn::Location, bad);
    w->CSchedList->setCell(1, PlaylistColumn::Name, "bad.dv");
    addClip("c3.dv");
    w->dostartplay(false);
    run(3000 + 100);
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c3.dv@76"}));
    EXPECT_EQ(console.filter("ATEMPMOVIE NIL").size(), 1);
}

TEST_F(PlayoutTest, AutomationEventsFireOnceAtTheirFrame)
{
    Automation &a = Automation::get();
    a.automationon = true;
    addClip("c1.dv");
    addClip("c2.dv");
    w->dostartplay(false);
    QString label;
    setNextEventLabelWriter([&](const QString &text) { label = text; });
    Globals::get().autowinopen = true;
    run(0);
    a.nexteventtime = 50;
    a.autoblocker = false;
    run(8 * 40);
    EXPECT_EQ(label, "-00:01.6");
    // With the link down, a firing is a console line.
    const auto firings = [&] {
        return console.filter(QStringLiteral("Could not execute automation event")).size();
    };
    run(40 * 40);
    EXPECT_EQ(position(), 49);
    const qsizetype before = firings();
    run(40);
    // The head fires at its frame; the rows' own queued events, already due, follow it.
    EXPECT_GT(firings(), before);
    EXPECT_NE(a.nexteventtime, 50);
    setNextEventLabelWriter(nullptr);
}

TEST_F(PlayoutTest, FillingARowFromAClip)
{
    CustomCellListbox &grid = *w->CSchedList;
    grid.AddRow();
    grid.AddRow();
    grid.setCell(1, PlaylistColumn::Mark, kOnAir);
    grid.setCell(1, PlaylistColumn::Level, "300");

    w->dosetfile(-1, clipPath("c1.dv"));
    dialogs.paths.push_back(QString()); // the operator cancels the chooser
    w->dosetfile(0, QString());
    EXPECT_EQ(grid.Cell(0, PlaylistColumn::Location), "");

    w->dosetfile(0, clipPath("c1.dv"));
    const QString c1Id = grid.Cell(0, PlaylistColumn::ItemId);

    // A file that does not open as a movie is reported and leaves the row as it was.
    const QString bad = home() + "/bad.dv";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    w->dosetfile(0, bad);
    EXPECT_EQ(grid.Cell(0, PlaylistColumn::Name), "c1.dv");
    EXPECT_EQ(grid.Cell(0, PlaylistColumn::ItemId), c1Id);
    ASSERT_EQ(reportedErrors().size(), 1);
    EXPECT_TRUE(reportedErrors().first().startsWith("dosetfile error " + bad + ": "));

    dialogs.paths.push_back(clipPath("c2.dv"));
    w->dosetfile(1, QString());
    QStringList cells;
    for (int c : {1, 2, 3, 4, 5, 6, 7, 10, 11}) {
        cells << grid.Cell(1, c);
    }
    EXPECT_EQ(
        cells,
        (QStringList{clipPath("c2.dv"), "c2.dv", "4", "7", "00:04.0", "00:07.0", "1", "0", "0"}));
    EXPECT_EQ(grid.Cell(1, PlaylistColumn::AutoString), QString(38, '0'));
    EXPECT_EQ(grid.Cell(1, PlaylistColumn::ItemId).size(), 21);
    EXPECT_NE(grid.Cell(1, PlaylistColumn::ItemId), grid.Cell(0, PlaylistColumn::ItemId));
    EXPECT_EQ(grid.Cell(1, PlaylistColumn::Mark), kOnAir);
    EXPECT_EQ(grid.Cell(1, PlaylistColumn::Level), "300");
    EXPECT_EQ(w->TotalSchedTime->text(), "00:07");
}

TEST_F(PlayoutTest, NtscItemsChangeAtTheirFrames)
{
    Globals &g = Globals::get();
    QTemporaryDir dir;
    const QString n1 = DvFixture::make(dir.path(), "n1.dv", false, 60);
    const QString n2 = DvFixture::make(dir.path(), "n2.dv", false, 45);
    ASSERT_FALSE(n2.isEmpty());
    useNtsc({n1, n2}, {"2.002", "1.5015"});
    w->CSchedList->setListIndex(1);
    w->dostartplay(false);
    EXPECT_EQ(g.startbase, 60); // 2.002 s of list, in frames at 30000/1001
    w->CSchedList->setListIndex(0);
    w->dostartplay(false);
    run(2100);
    // The first start's load was still in flight: the second start took its place.
    EXPECT_EQ(changes(), (QStringList{"n1.dv@1", "n2.dv@61"}));
    EXPECT_EQ(w->mtime_lbl->text(), "00:01.5");
}

TEST_F(PlayoutTest, TheEndOfListWaitEndsWhenPlayoutIsStoppedOrStartedAgain)
{
    addClip("c1.dv");
    addClip("c3.dv");
    w->dostartplay(false);
    run(3000 + 100);
    Globals &g = Globals::get();
    ASSERT_EQ(g.videostate, "STOPPED") << "the list has run out";
    ASSERT_TRUE(g.mydvidle->isRunning());

    // Started again from the first row: the list plays again, frame for frame.
    w->CSchedList->setListIndex(0);
    w->PLay_bt_MouseDown(0, 0);
    run(3000 + 100);
    EXPECT_EQ(changes(), (QStringList{"c1.dv@1", "c3.dv@76", "c1.dv@1", "c3.dv@76"}));
    EXPECT_TRUE(g.mydvidle->isRunning());
    ASSERT_EQ(g.videostate, "STOPPED") << "the list has run out again";

    // Stopped in the wait: the engine ends at once, and nothing restarts at the movie's end.
    const int ended = console.count("TAVRO DV: End Thread");
    w->STOP_BT_MouseDown(0, 0);
    run(100);
    EXPECT_EQ(console.count("TAVRO DV: End Thread"), ended + 1);
    EXPECT_FALSE(g.mydvidle->isRunning());
    run(3000);
    EXPECT_EQ(changes().size(), 4);
    EXPECT_FALSE(g.activemovie->isPlaying());
}
