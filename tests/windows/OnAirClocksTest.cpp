#include "core/Globals.h"
#include "library/clipselect.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "tests/media/DvFixture.h"
#include "tests/windows/StationFixture.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
