#include "console/CGridSort.h"
#include "core/Globals.h"
#include "core/PlayoutMedia.h"
#include "core/VidIdleC.h"
#include "info/diserror_win.h"
#include "library/clipselect.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/FrameRate.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/SCHED_WIN.h"
#include "sync/Automation.h"
#include "sync/autowin.h"
#include "tests/core/StudioAutomation.h"
#include "tests/media/DvFixture.h"
#include "tests/windows/StationFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <numeric>

namespace {
using namespace PlaylistColumn;

// What the main window's clocks say while the operator plays, holds and cues a list: clips made
// by ffmpeg are put in the list with the clip browser's "All" and played with the transport
// buttons, on the manual clock.
class OnAirClocksTest : public StationFixture
{
protected:
    // Clips of the given lengths in frames, of the station's standard, in the source folder
    // "Promos", put in the list by the clip browser ("+", then the "All" that appends).
    void listClips(const QList<int> &frames, bool pal)
    {
        const QString folder = clipRoot() + QStringLiteral("/Promos");
        QDir().mkpath(folder);
        for (qsizetype i = 0; i < frames.size(); ++i) {
            ASSERT_FALSE(
                DvFixture::make(folder, QStringLiteral("promo%1.dv").arg(i + 1), pal, frames[i])
                    .isEmpty());
        }
        Window1 &w = Window1::get();
        QTest::mouseClick(w.cschedadd, Qt::LeftButton);
        QTest::mouseClick(clipselect::get().PushButton2, Qt::LeftButton);
        ASSERT_EQ(w.CSchedList->ListCount(), frames.size());
    }

    // Runs the station on the manual clock for ms, in steps of a frame or so.
    void run(qint64 ms)
    {
        for (qint64 t = 0; t < ms; t += 20) {
            clock.advance(20);
        }
        settle();
    }

    // The row marked on air, -1 for none.
    static int rowOnAir()
    {
        const CustomCellListbox &grid = *Window1::get().CSchedList;
        for (int row = 0; row < grid.ListCount(); ++row) {
            if (grid.Cell(row, Mark) == QString(kOnAirMark)) {
                return row;
            }
        }
        return -1;
    }

    // Whether "Show Ends" shows when the list will end: now plus the seconds it still has to
    // play, to the second (a time of day within a second of it).
    bool showsEnd(double secondsLeft) const
    {
        const QDateTime end = clock.now().addMSecs(qint64(secondsLeft * 1000));
        const QString shown = Window1::get().Showends_lbl->text();
        for (const qint64 ms : {-1000, 0, 1000}) {
            if (shown == QLocale().toString(end.addMSecs(ms).time(), QLocale::LongFormat)) {
                return true;
            }
        }
        return false;
    }

    // Plays a list for 2 s and stops it, then loads schedules through the chooser and Reload.
    void loadWhileStopped(const QString &standard);

    // A looping list of clips of the given frames, the clip of row gone (-1: none) taken away.
    struct LoopedList
    {
        const char *standard; // "PAL" or "NTSC", and what else the case is
        FrameRate rate;
        QList<int> frames;
        int gone;
    };

    // Plays the list three times round and holds every clock against it on every frame.
    void playLooped(const LoopedList &list);
};

// Held, the list ends later by every second the hold lasts: "Show Ends" moves on while an item is
// cued or paused, and shows now plus what is left to play. Two PAL clips of 2 s and 3 s.
TEST_F(OnAirClocksTest, ShowEndsMovesOnWhileTheListIsHeld)
{
    Window1 &w = startUp();
    ASSERT_NO_FATAL_FAILURE(listClips({50, 75}, true));
    w.CSchedList->setListIndex(0);
    QTest::mouseClick(w.Jpause_bt, Qt::LeftButton); // CUE: the first clip's first frame held
    run(500);
    ASSERT_EQ(Globals::get().videostate, "PAUSED");
    EXPECT_TRUE(showsEnd(5)) << w.Showends_lbl->text().toStdString();
    run(10000);
    EXPECT_TRUE(showsEnd(5)) << "cued 10 s: " << w.Showends_lbl->text().toStdString();

    QTest::mouseClick(w.PAUSE_BT, Qt::LeftButton); // UNPAUSE
    run(1000);
    ASSERT_EQ(Globals::get().videostate, "PLAYING");
    EXPECT_TRUE(showsEnd(4)) << w.Showends_lbl->text().toStdString();
    QTest::mouseClick(w.PAUSE_BT, Qt::LeftButton); // PAUSE, 1 s into the list
    run(7000);
    ASSERT_EQ(Globals::get().videostate, "PAUSED");
    EXPECT_TRUE(showsEnd(4)) << "paused 7 s: " << w.Showends_lbl->text().toStdString();
    QTest::mouseClick(w.STOP_BT, Qt::LeftButton);
}

// A list loaded or reloaded while playout is stopped: the clocks of the list show it at once, not
// the list stopped before it: Countdown reads its whole length, as Show TRT does, and Show Ends
// when it would end if played now. The list stopped is 10 s, 2 s into it; the chooser ("Load
// Schedule", then Load) takes a schedule of 23 s, then Reload the same file made 41 s, then 28 s
// in rows of whole seconds. In NTSC too, where a row of 8 s is 240 frames at 30000/1001.
TEST_F(OnAirClocksTest, AListLoadedWhileStoppedShowsOnTheClocks)
{
    for (const char *standard : {"PAL", "NTSC"}) {
        SCOPED_TRACE(standard);
        ASSERT_NO_FATAL_FAILURE(loadWhileStopped(QString::fromLatin1(standard)));
        TearDown();
        SetUp();
    }
}

void OnAirClocksTest::loadWhileStopped(const QString &standard)
{
    Window1 &w = startUp({}, standard);
    ASSERT_NO_FATAL_FAILURE(listClips({125, 125}, standard == QLatin1String("PAL")));
    w.CSchedList->setListIndex(0);
    QTest::mouseClick(w.PLay_bt, Qt::LeftButton);
    run(2000);
    QTest::mouseClick(w.STOP_BT, Qt::LeftButton);
    run(1000);
    ASSERT_EQ(Globals::get().videostate, "STOPPED");
    ASSERT_NE(w.backtime_lbl->text(), "00:00");

    // The chooser opens on the schedule of the half hour running today.
    const QDateTime now = clock.now();
    const QString day = QLocale(QLocale::English).dayName(now.date().dayOfWeek());
    const QString file = now.toString(QStringLiteral("HH"))
                         + (now.time().minute() < 30 ? QStringLiteral("00") : QStringLiteral("30"));
    const QString path = clipRoot() + "/Schedules/" + day + "/" + file;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // Live events of the given seconds.
    const auto write = [&path](const QList<int> &seconds) {
        QByteArray bytes = "S\r";
        for (qsizetype i = 0; i < seconds.size(); ++i) {
            QStringList fields(20);
            fields[1] = QStringLiteral("Live");
            fields[2] = QStringLiteral("Live Event Timed");
            fields[3] = QString::number(seconds[i]);
            fields[9] = QStringLiteral("L%1").arg(i);
            fields[10] = fields[11] = QStringLiteral("0");
            fields[13] = QString(38, QLatin1Char('0'));
            bytes += fields.join(QLatin1Char('\t')).toUtf8() + '\r';
        }
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };

    const struct
    {
        const char *way;
        bool reload;
        QList<int> seconds;
        QString total;
    } loads[] = {{"the chooser's Load", false, {3, 20}, "00:23"},
                 {"Reload", true, {3, 20, 18}, "00:41"},
                 {"Reload", true, {8, 3, 6, 3, 8}, "00:28"}};

    for (const auto &load : loads) {
        SCOPED_TRACE(load.way);
        ASSERT_TRUE(write(load.seconds));
        if (load.reload) {
            QTest::mouseClick(w.BevelButton1, Qt::LeftButton);
        } else {
            QTest::mouseClick(w.OpenSched_bt, Qt::LeftButton);
            SCHED_WIN *chooser = shownWindow<SCHED_WIN>();
            ASSERT_NE(chooser, nullptr);
            ASSERT_NE(chooser->timelist->currentItem(), nullptr);
            ASSERT_EQ(chooser->timelist->currentItem()->text(), file);
            QTest::mouseClick(chooser->PushButton1, Qt::LeftButton);
        }
        run(100);
        ASSERT_EQ(w.CSchedList->ListCount(), load.seconds.size());
        EXPECT_EQ(Globals::get().videostate, "STOPPED");
        EXPECT_EQ(w.TotalSchedTime->text(), load.total);
        EXPECT_EQ(w.backtime_lbl->text(), load.total) << "Countdown";
        const int seconds = std::accumulate(load.seconds.begin(), load.seconds.end(), 0);
        EXPECT_TRUE(showsEnd(seconds)) << "Show Ends " << w.Showends_lbl->text().toStdString();
    }
}

// A list changed while playout is stopped shows on the clocks at once, as a list loaded does:
// Countdown what PLAY would play from the selected row, Show Ends when that would end. Rows put in
// by the clip browser, a row chosen with the pointer, moved down and deleted with the buttons, on a
// station that never played and on one stopped 2 s into the list.
TEST_F(OnAirClocksTest, AListChangedWhileStoppedShowsOnTheClocks)
{
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "stopped 2 s into the list" : "never played");
        Window1 &w = startUp();
        ASSERT_NO_FATAL_FAILURE(listClips({50, 75, 125}, true)); // 2 s, 3 s and 5 s
        if (played) {
            w.CSchedList->setListIndex(0);
            QTest::mouseClick(w.PLay_bt, Qt::LeftButton);
            run(2000);
            QTest::mouseClick(w.STOP_BT, Qt::LeftButton);
            run(1000);
            ASSERT_FALSE(Globals::get().mydvidle && Globals::get().mydvidle->isRunning());
            // One row more, appended by the browser: the list is 2, 3, 5 and 2 s.
            QTest::mouseClick(w.cschedadd, Qt::LeftButton);
            clipselect &browser = clipselect::get();
            CGridSort *files = browser.filelist;
            QTest::mouseClick(files->viewport(),
                              Qt::LeftButton,
                              {},
                              files->visualRect(files->model()->index(0, 0)).center());
            QTest::mouseClick(browser.BevelButton3, Qt::LeftButton); // "< Insert at End"
            ASSERT_EQ(w.CSchedList->ListCount(), 4);
        }
        ASSERT_EQ(Globals::get().videostate, "STOPPED");
        const auto click = [&w](int row) {
            QTest::mouseClick(w.CSchedList->viewport(),
                              Qt::LeftButton,
                              {},
                              w.CSchedList->cellRect(row, Name).center());
        };
        const auto fromSelected = [&w] {
            int seconds = 0;
            for (int row = std::max(w.CSchedList->ListIndex(), 0); row < w.CSchedList->ListCount();
                 ++row) {
                seconds += w.CSchedList->Cell(row, Duration).toInt();
            }
            return seconds;
        };

        const struct
        {
            const char *step;
            std::function<void()> act;
        } steps[] = {
            {"the rows put in", [] {}},
            {"the first row chosen", [&] { click(0); }},
            {"the second row chosen", [&] { click(1); }},
            {"that row moved down", [&] { QTest::mouseClick(w.cSchedDwn, Qt::LeftButton); }},
            {"the first row chosen and deleted", [&] {
                 click(0);
                 QTest::mouseClick(w.cscheddelete, Qt::LeftButton);
             }}};

        for (const auto &step : steps) {
            SCOPED_TRACE(step.step);
            step.act();
            run(100);
            const int seconds = fromSelected();
            EXPECT_EQ(w.backtime_lbl->text(), VidIdleC::backtimetext(seconds)) << "Countdown";
            EXPECT_TRUE(showsEnd(seconds)) << "Show Ends " << w.Showends_lbl->text().toStdString();
        }
        TearDown();
        SetUp();
    }
}

// A row that cannot be loaded leaves the list's time: once the list has passed it, Countdown
// reads what Show Ends says is left, and at the list's end 00:00, in NTSC as in PAL. Clips of 2, 3,
// 6 and 4 s; the third one's file is gone when its turn comes, or the last one's, which the list
// passes 2 s before the third one ends.
TEST_F(OnAirClocksTest, ARowThatCannotBeLoadedLeavesTheCountdown)
{
    const struct
    {
        const char *standard;
        QList<int> frames;
        int gone;    // the row whose clip is gone
        int watched; // the row on air while the clocks are read
        int fromMs;  // how far into it
    } cases[] = {{"PAL", {50, 75, 150, 100}, 2, 3, 0},
                 {"NTSC", {60, 90, 180, 120}, 2, 3, 0},
                 {"PAL, the last row", {50, 75, 150, 100}, 3, 2, 4200},
                 {"NTSC, the last row", {60, 90, 180, 120}, 3, 2, 4200}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.standard);
        const bool pal = QString::fromLatin1(c.standard).startsWith(QLatin1String("PAL"));
        Window1 &w = startUp({}, pal ? QStringLiteral("PAL") : QStringLiteral("NTSC"));
        ASSERT_NO_FATAL_FAILURE(listClips(c.frames, pal));
        ASSERT_TRUE(
            QFile::remove(clipRoot() + QStringLiteral("/Promos/promo%1.dv").arg(c.gone + 1)));
        w.CSchedList->setListIndex(0);
        QTest::mouseClick(w.PLay_bt, Qt::LeftButton);
        for (int waited = 0; rowOnAir() != c.watched && waited < 300; ++waited) {
            run(100);
        }
        ASSERT_EQ(rowOnAir(), c.watched);
        run(c.fromMs);
        for (int half = 0; half < 3; ++half) {
            run(500);
            const QString shown = w.backtime_lbl->text();
            const int left = shown.section(':', 0, 0).toInt() * 60 + shown.section(':', 1).toInt();
            EXPECT_TRUE(showsEnd(left)) << "Countdown " << shown.toStdString() << ", Show Ends "
                                        << w.Showends_lbl->text().toStdString();
        }
        for (int waited = 0; Globals::get().mydvidle->isRunning() && waited < 100; ++waited) {
            run(100);
        }
        ASSERT_EQ(Globals::get().videostate, "STOPPED");
        EXPECT_EQ(w.backtime_lbl->text(), "00:00") << "Countdown at the list's end";
        TearDown();
        SetUp();
    }
}

// An item's duration clock reads as its row in the list, in NTSC (frames at 30000/1001) as in
// PAL: 101 NTSC frames are 3.37 s, 239 are 7.97 s; 262 PAL frames are 10.48 s.
TEST_F(OnAirClocksTest, AnItemsClockReadsAsItsRow)
{
    struct Case
    {
        const char *standard;
        QList<int> frames;
    };

    const Case cases[] = {{"NTSC", {101, 239}}, {"PAL", {262, 22}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.standard);
        const bool pal = QString::fromLatin1(c.standard) == QLatin1String("PAL");
        Window1 &w = startUp({}, QString::fromLatin1(c.standard));
        ASSERT_NO_FATAL_FAILURE(listClips(c.frames, pal));
        w.CSchedList->setListIndex(0);
        QTest::mouseClick(w.PLay_bt, Qt::LeftButton);
        for (int item = 0; item < c.frames.size(); ++item) {
            for (int waited = 0; rowOnAir() != item && waited < 300; ++waited) {
                run(100);
            }
            ASSERT_EQ(rowOnAir(), item);
            EXPECT_EQ(w.mtime_lbl->text(), w.CSchedList->Cell(item, DurationText))
                << c.frames[item] << " frames";
        }
        QTest::mouseClick(w.STOP_BT, Qt::LeftButton);
        TearDown();
        SetUp();
    }
}

// The back-time ("Countdown") counts the list down as its frames go out, in NTSC (frames at
// 30000/1001) as in PAL: each time the clocks move on, it shows the whole minutes and seconds the
// list still has to play after the frames of it the output has sent, the one on air among them.
// Clips of 5 s and 3 s (NTSC: 150 and 90 frames, 5.005 s and 3.003 s) are put in the list eight
// times over, 64 s of it, played on the manual clock a millisecond at a time.
TEST_F(OnAirClocksTest, TheBackTimeCountsDownTheFramesSent)
{
    struct Case
    {
        const char *standard;
        FrameRate rate;
        QList<int> frames;
    };

    constexpr int kTimes = 8;
    const Case cases[] = {{"NTSC", FrameRate::ntsc(), {150, 90}},
                          {"PAL", FrameRate::pal(), {125, 75}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.standard);
        const bool pal = QString::fromLatin1(c.standard) == QLatin1String("PAL");
        Window1 &w = startUp({}, QString::fromLatin1(c.standard));
        ASSERT_NO_FATAL_FAILURE(listClips(c.frames, pal));
        for (int times = 1; times < kTimes; ++times) {
            QTest::mouseClick(clipselect::get().PushButton2, Qt::LeftButton);
        }
        ASSERT_EQ(w.CSchedList->ListCount(), kTimes * c.frames.size());
        const qint64 listFrames = kTimes * std::accumulate(c.frames.begin(), c.frames.end(), 0);
        w.CSchedList->setListIndex(0);
        QTest::mouseClick(w.PLay_bt, Qt::LeftButton);

        const Globals &g = Globals::get();
        QString elapsed;
        qint64 firstFrame = -1;
        qint64 sent = 0;
        qint64 checked = 0;
        QStringList wrong;
        const qint64 listMs = c.rate.msecsOfFrame(listFrames);
        for (qint64 ms = 1; ms < listMs + 5000 && sent < listFrames; ++ms) {
            clock.advance(1);
            if (ms % 100 == 0) {
                settle();
            }
            if (firstFrame < 0 && rowOnAir() == 0) {
                firstFrame = static_cast<qint64>(g.currentmoviebase);
            }
            if (firstFrame < 0 || w.ctime_lbl->text() == elapsed) {
                continue;
            }
            // The clocks moved on at this frame: the back-time was worked out with them, from the
            // position the elapsed time shows. That position is read as they were worked out: the
            // output, in real time beside this clock, may since have moved play a frame back (a
            // late start of the play's first frame, on a busy machine).
            elapsed = w.ctime_lbl->text();
            sent = std::llround(g.idletempsec + g.currentmoviebase) - firstFrame + 1;
            const qint64 left = (listFrames - sent) * c.rate.den / c.rate.num;
            const QString expected = QStringLiteral("%1:%2")
                                         .arg(left / 60, 2, 10, QLatin1Char('0'))
                                         .arg(left % 60, 2, 10, QLatin1Char('0'));
            ++checked;
            if (w.backtime_lbl->text() != expected || g.secsintoclip != left) {
                wrong << QStringLiteral("%1 frames sent: %2 (%3 s), not %4")
                             .arg(sent)
                             .arg(w.backtime_lbl->text())
                             .arg(g.secsintoclip)
                             .arg(expected);
            }
        }
        EXPECT_GE(sent, c.rate.framesFromSeconds(60));
        EXPECT_GE(checked, 500);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << checked << ", the first "
                                     << wrong.mid(0, 5).join(QStringLiteral("; ")).toStdString();
        QTest::mouseClick(w.STOP_BT, Qt::LeftButton);
        TearDown();
        SetUp();
    }
}

// A looping list of clips, each with automation events (a switch 2 frames in, a logo and the
// keyers 12 frames in, GPIs; the preparing events are due at once), played three times round on
// the manual clock with the automation panel open, in PAL and NTSC. On every frame each clock reads
// the truth: the item's clocks its own frames, Countdown the whole seconds the pass has left after
// the frame on air (at the standard's exact rate), Show Ends now plus those, and the panel's event
// clock the time to an event still to fire ("-00:00.4"), or 00:00.0 once its frame is reached,
// never a time past one.
TEST_F(OnAirClocksTest, EveryClockReadsTheTruthOnEveryFrameOfALoopedList)
{
    const LoopedList cases[] = {{"PAL", FrameRate::pal(), {75, 100, 63}, -1},
                                {"NTSC", FrameRate::ntsc(), {90, 120, 75}, -1}};
    for (const LoopedList &c : cases) {
        SCOPED_TRACE(c.standard);
        ASSERT_NO_FATAL_FAILURE(playLooped(c));
        TearDown();
        SetUp();
    }
}

// The same with a row whose clip is gone, in the middle of the list or at its end: from the frame
// the row is reported ("Error: LoadFile", about 2 s before its turn, in every pass) Countdown and
// Show Ends leave its time out, and not before, as the row may be back by then.
TEST_F(OnAirClocksTest, ARowThatCannotBeLoadedLeavesTheClocksAsItIsReported)
{
    const LoopedList cases[] = {
        {"PAL, a row in the middle", FrameRate::pal(), {75, 100, 70, 90}, 1},
        {"NTSC, a row in the middle", FrameRate::ntsc(), {90, 120, 84, 108}, 1},
        {"PAL, the last row", FrameRate::pal(), {75, 100, 70, 90}, 3},
        {"NTSC, the last row", FrameRate::ntsc(), {90, 120, 84, 108}, 3}};
    for (const LoopedList &c : cases) {
        SCOPED_TRACE(c.standard);
        ASSERT_NO_FATAL_FAILURE(playLooped(c));
        TearDown();
        SetUp();
    }
}

void OnAirClocksTest::playLooped(const LoopedList &c)
{
    constexpr int kPasses = 3;
    const bool pal = QString::fromLatin1(c.standard).startsWith(QLatin1String("PAL"));
    Window1 &w = startUp({QStringLiteral("Automation On"), QStringLiteral("true")},
                         pal ? QStringLiteral("PAL") : QStringLiteral("NTSC"));
    autowin *panel = shownWindow<autowin>();
    ASSERT_NE(panel, nullptr);
    ASSERT_NO_FATAL_FAILURE(listClips(c.frames, pal));
    for (int row = 0; row < c.frames.size(); ++row) {
        w.CSchedList->setCell(
            row, AutoString, StudioAutomation::itemString(12, QStringLiteral("02"), row + 1));
    }
    if (c.gone >= 0) {
        ASSERT_TRUE(
            QFile::remove(clipRoot() + QStringLiteral("/Promos/promo%1.dv").arg(c.gone + 1)));
    }
    QTest::mouseClick(w.Loop_bt, Qt::LeftButton, {}, QPoint(8, w.Loop_bt->height() / 2));
    ASSERT_TRUE(w.Loop_bt->isChecked());
    w.CSchedList->setListIndex(0);
    QTest::mouseClick(w.PLay_bt, Qt::LeftButton);

    const Globals &g = Globals::get();
    const Automation &a = Automation::get();
    // What airs of a pass: the rows but the one gone, and where the row gone stood among them.
    QList<int> aired = c.frames;
    qint64 goneAt = 0;
    qint64 goneFrames = 0;
    if (c.gone >= 0) {
        goneFrames = aired.takeAt(c.gone);
        goneAt = std::accumulate(aired.begin(), aired.begin() + c.gone, qint64(0));
    }
    const qint64 passFrames = std::accumulate(aired.begin(), aired.end(), qint64(0));
    const QTreeWidget &reports = *diserror_win::get().ListBox1;
    const auto reportsOfTheRowGone = [&reports] {
        int count = 0;
        for (int i = 0; i < reports.topLevelItemCount(); ++i) {
            count += reports.topLevelItem(i)->text(1).contains(QLatin1String("LoadFile")) ? 1 : 0;
        }
        return count;
    };
    QList<qint64> reportedInPass; // the passes in which the row gone was reported so far
    int reported = 0;

    const auto texts = [&] {
        return QStringList{w.ctime_lbl->text(),
                           w.dtime_lbl->text(),
                           w.backtime_lbl->text(),
                           w.Showends_lbl->text(),
                           panel->nexttimedis->text()};
    };
    QStringList shown;
    qint64 firstFrame = -1;
    qint64 checked = 0;
    QStringList wrong;
    const auto fault = [&](qint64 frame, const QString &what) {
        if (wrong.size() < 8) {
            wrong << QStringLiteral("frame %1 (pass %2, %3 in): %4")
                         .arg(frame)
                         .arg((frame - firstFrame) / passFrames + 1)
                         .arg((frame - firstFrame) % passFrames)
                         .arg(what);
        }
    };
    const qint64 endMs = c.rate.msecsOfFrame(kPasses * passFrames) + 4000;
    for (qint64 ms = 1; ms < endMs; ++ms) {
        clock.advance(1);
        if (ms % 100 == 0) {
            settle();
        }
        if (firstFrame < 0 && rowOnAir() == 0) {
            firstFrame = static_cast<qint64>(g.currentmoviebase);
        }
        const qint64 now = PlayoutMedia::position();
        // A report is read at once: the clocks left the row out as it came.
        const bool report = reportsOfTheRowGone() > reported;
        if (report) {
            reported = reportsOfTheRowGone();
            EXPECT_GE(firstFrame, 0) << "a report before the list was on air";
            reportedInPass << (now - std::max(firstFrame, qint64(0))) / passFrames;
        }
        if (firstFrame < 0 || (texts() == shown && !report)
            || now >= firstFrame + kPasses * passFrames) {
            continue;
        }
        shown = texts();
        ++checked;
        // The list's clocks move on ten times a second, from the frame on air then: a frame
        // or a few before the one the last pass found on air (at), and the output's clock may
        // since have moved play a frame or two either way (a late start of the play's first
        // frame on a busy machine).
        const qint64 at = std::llround(g.idletempsec + g.currentmoviebase);
        const auto truthAt = [&](qint64 frame) {
            const qint64 inPass = (frame - firstFrame) % passFrames;
            qint64 itemStart = 0;
            int row = 0;
            while (inPass >= itemStart + aired[row]) {
                itemStart += aired[row++];
            }
            // The row gone counts while it is still to come in its pass and not reported yet.
            const bool goneCounts =
                inPass < goneAt && !reportedInPass.contains((frame - firstFrame) / passFrames);
            const qint64 left =
                (passFrames - inPass - 1 + (goneCounts ? goneFrames : 0)) * c.rate.den / c.rate.num;
            return std::pair(QStringList{g.framestodistime(double(inPass - itemStart)),
                                         g.framestodistime(double(itemStart + aired[row] - inPass)),
                                         VidIdleC::backtimetext(left)},
                             left);
        };
        bool listTrue = false;
        for (qint64 frame = std::max(std::min(at, now) - 4, firstFrame);
             frame <= std::max(at, now) && !listTrue;
             ++frame) {
            const auto [truth, left] = truthAt(frame);
            listTrue = shown.mid(0, 3) == truth && showsEnd(double(left));
        }
        if (!listTrue) {
            const auto [truth, left] = truthAt(at);
            fault(
                at,
                QStringLiteral("%1item %2 left %3, Countdown %4, Show Ends %5, not %6 %7 %8 (%9 s)")
                    .arg(report ? QStringLiteral("as the row gone was reported: ") : QString(),
                         shown[0],
                         shown[1],
                         shown[2],
                         shown[3],
                         truth[0],
                         truth[1],
                         truth[2])
                    .arg(left));
        }
        // The event clock counts to the event at the head of the queue, or reads 00:00.0 once
        // that one's frame is reached; it moves on every frame, so it was worked out at the
        // frame on air or at the list's clocks' one.
        const QString &event = shown[4];
        if (!event.startsWith(u'-')) {
            if (event != g.framestodistime(0) && event != QStringLiteral("00:00:00.00")) {
                fault(at, QStringLiteral("the event clock reads %1, past an event").arg(event));
            }
        } else if (a.nexteventtime <= 0) {
            fault(at, QStringLiteral("the event clock counts %1 to no event").arg(event));
        } else {
            bool toTheHead = false;
            for (qint64 frame = std::min(at, now) - 1; frame <= std::max(at, now) && !toTheHead;
                 ++frame) {
                toTheHead =
                    event == QStringLiteral("-") + g.framestodistime(a.nexteventtime - frame);
            }
            if (!toTheHead) {
                fault(at,
                      QStringLiteral("the event clock reads %1, the head event is at "
                                     "frame %2")
                          .arg(event)
                          .arg(a.nexteventtime));
            }
        }
    }
    EXPECT_GE(checked, kPasses * passFrames / 3) << "clocks seen to move";
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("; ")).toStdString();
    if (c.gone >= 0) {
        EXPECT_EQ(reportedInPass.mid(0, kPasses), QList<qint64>({0, 1, 2}))
            << "the row gone reported once a pass";
    }
    QTest::mouseClick(w.STOP_BT, Qt::LeftButton);
}

// The NTSC demo station as an operator first meets it: its schedule played from the top, each
// item's clock reads as its row (its spots of 8 s are 240 frames, not 239).
TEST_F(OnAirClocksTest, TheNtscDemoStationsItemsReadAsTheirRows)
{
    QTemporaryDir demos;
    const QString demo = demos.filePath(QStringLiteral("NTSC"));
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVRODV_DEMO"), demo);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), demos.filePath(QStringLiteral("config")));
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("bash"), {QStringLiteral(TAVRODV_DEMO_SCRIPT), "NTSC"});
    ASSERT_TRUE(script.waitForFinished(120000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::link(demo, clipRoot()));

    Window1 &w = startUp({}, QStringLiteral("NTSC"));
    w.OpenSched(clipRoot() + QStringLiteral("/Schedules/Monday/1000"), false);
    run(100);
    ASSERT_EQ(w.CSchedList->ListCount(), 5);
    w.CSchedList->setListIndex(0);
    QTest::mouseClick(w.PLay_bt, Qt::LeftButton);
    for (int item = 0; item < w.CSchedList->ListCount(); ++item) {
        for (int waited = 0; rowOnAir() != item && waited < 300; ++waited) {
            run(100);
        }
        ASSERT_EQ(rowOnAir(), item);
        EXPECT_EQ(w.mtime_lbl->text(), w.CSchedList->Cell(item, DurationText))
            << w.CSchedList->Cell(item, Name).toStdString();
    }
    QTest::mouseClick(w.STOP_BT, Qt::LeftButton);
}
} // namespace
