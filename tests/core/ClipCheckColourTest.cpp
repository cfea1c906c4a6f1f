#include "library/Scanfiles.h"
#include "tests/core/PlayoutFixture.h"

#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {
using namespace PlaylistColumn;

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

// A schedule line of a clip row: absolute location, name, seconds, status "1" as the scheduler
// writes it.
QByteArray clipLine(const QString &path, const QString &name, int seconds, int id)
{
    QStringList f(Count);
    f[Location] = path;
    f[Name] = name;
    f[Duration] = QString::number(seconds);
    f[Status] = QStringLiteral("1");
    f[ItemId] = QStringLiteral("I%1").arg(id);
    f[InPoint] = QStringLiteral("0");
    f[OutPoint] = QStringLiteral("0");
    f[AutoString] = QString(38, QLatin1Char('0'));
    return f.join(QLatin1Char('\t')).toUtf8() + '\r';
}
} // namespace

// A schedule line naming a clip that is not there is added while the list is on air, and Reload is
// pressed: the clip check that follows the reload finds the clip missing, and the row's OK cell is
// red on the screen at once, whether the station plays or is paused.
class ClipCheckColourTest : public PlayoutFixture
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        setClipCheckStarter(&Scanfiles::start);
        w->checktime.setMode(Timer::ModeOff); // no minute's check: only the reload's
        schedule = home() + "/Schedules/Monday/1000";
        QDir().mkpath(QFileInfo(schedule).path());
        writeSchedule(false);
        w->OpenSched(schedule, false);
        ASSERT_EQ(w->CSchedList->ListCount(), 3);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }

    void TearDown() override
    {
        setClipCheckStarter(nullptr);
        PlayoutFixture::TearDown();
    }

    // The three clips, and with missing a fourth row naming a clip that is not there.
    void writeSchedule(bool missing)
    {
        QByteArray text = "0\tsettings\r";
        text += clipLine(clipPath("c1.dv"), "c1.dv", 3, 1);
        text += clipLine(clipPath("c2.dv"), "c2.dv", 4, 2);
        text += clipLine(clipPath("c3.dv"), "c3.dv", 2, 3);
        if (missing) {
            text += clipLine(clipPath("gone.dv"), "gone.dv", 5, 4);
        }
        QFile file(schedule);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // What the screen shows of the row's OK cell, as the window's last repaint left it: its fill,
    // left of the mark.
    QColor okCellOnScreen(int row)
    {
        QCoreApplication::processEvents(); // the repaints asked for so far
        const CustomCellListbox &grid = *w->CSchedList;
        const QRect cell = grid.cellRect(row, Mark);
        const QPoint fill =
            grid.viewport()->mapTo(w, cell.topLeft() + QPoint(2, cell.height() / 2));
        const QImage shown = w->windowHandle()->screen()->grabWindow(w->winId()).toImage();
        return shown.pixelColor(fill);
    }

    // The schedule gets a row naming a missing clip, Reload is pressed and the check after the
    // reload runs to its end.
    void addMissingAndReload()
    {
        writeSchedule(true);
        console.clear();
        QTest::mouseClick(w->BevelButton1, Qt::LeftButton);
        ASSERT_EQ(w->CSchedList->ListCount(), 4);
        // The reloaded list shows as the file has it, before its clips are checked.
        EXPECT_EQ(okCellOnScreen(3), kGreen);
        run(100);
        ASSERT_EQ(console.count("TAVRO DV: Scanfiles end."), 1);
        ASSERT_EQ(console.filter("TAVRO DV: Cannot confirm").size(), 1);
    }

    QString schedule;
};

TEST_F(ClipCheckColourTest, APausedStationShowsTheMissingClipRedAtOnce)
{
    w->dostartplay(false);
    run(1000);
    QTest::mouseClick(w->PAUSE_BT, Qt::LeftButton);
    ASSERT_EQ(Globals::get().videostate, "PAUSED");
    addMissingAndReload();
    EXPECT_EQ(w->CSchedList->Cell(3, Status), "0");
    EXPECT_EQ(okCellOnScreen(3), kRed);
    EXPECT_EQ(okCellOnScreen(0), kGreen);
    EXPECT_EQ(Globals::get().videostate, "PAUSED");
}

TEST_F(ClipCheckColourTest, APlayingStationShowsTheMissingClipRedAtOnce)
{
    w->dostartplay(false);
    run(1000);
    addMissingAndReload();
    ASSERT_EQ(Globals::get().videostate, "PLAYING");
    EXPECT_EQ(w->CSchedList->Cell(3, Status), "0");
    EXPECT_EQ(okCellOnScreen(3), kRed);
}
