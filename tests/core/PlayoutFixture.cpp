/*
 * Builds a PAL playout station for the tests and fills its schedule grid. The suite's clips are
 * made once in a temporary directory. Each test then gets a program movie that starts with one
 * frame of bars, plus a relay watcher that records every relay line together with the program
 * movie's position at that moment. The row helpers append to the end of the grid; all of them
 * except addRow then call additup, so a test that uses addRow calls it itself after the batch.
 * restart depends on TearDown killing the loader and engine and resetting the globals before SetUp
 * rebuilds them.
 */
#include "tests/core/PlayoutFixture.h"

#include "core/VidIdleC.h"
#include "core/myappend.h"
#include "platform/media/Movie.h"
#include "schedule/RowTimes.h"
#include "tests/core/PalStation.h"
#include "tests/core/PlainClip.h"

#include <QFileInfo>

using namespace PlaylistColumn;

void PlayoutFixture::SetUpTestSuite()
{
    // The directory and its clips last until TearDownTestSuite deletes it.
    s_dir = new QTemporaryDir;
    const QString dir = s_dir->path();
    DvFixture::make(dir, QStringLiteral("c1.dv"), true, 75);
    DvFixture::make(dir, QStringLiteral("c2.dv"), true, 100);
    DvFixture::make(dir, QStringLiteral("c3.dv"), true, 50);
    makePlainClip(dir, QStringLiteral("black.mov"), QStringLiteral("black"), 60);
    makePlainClip(dir, QStringLiteral("countdown.mov"), QStringLiteral("gray"), 10);
}

void PlayoutFixture::TearDownTestSuite()
{
    delete s_dir;
    s_dir = nullptr;
}

QString PlayoutFixture::clipPath(const QString &name)
{
    // Valid only between SetUpTestSuite and TearDownTestSuite, while s_dir points at the
    // directory.
    return s_dir->path() + QLatin1Char('/') + name;
}

void PlayoutFixture::SetUp()
{
    TavroTest::SetUp();
    notices.clear();
    Globals &g = Globals::get();
    setUpPalStation(g, QStringLiteral("WS"), QStringLiteral("Base"));
    g.activemovie =
        EditableMovie::create(home() + QStringLiteral("/program.mov"), FrameRate::pal());
    ASSERT_TRUE(g.activemovie);
    // The bars at the head of the program movie, as the output set-up leaves it: one frame.
    auto bars = Movie::open(clipPath(QStringLiteral("c3.dv")));
    ASSERT_TRUE(bars);
    // 0.04 s is one PAL frame at 25 fps, so starttrackcount below counts the tracks with just the
    // bars in.
    ASSERT_TRUE(g.activemovie->AppendMovieSegment(*bars, 0, 0.04));
    g.starttrackcount = g.activemovie->TrackCount();
    // Each line is stored as "line@position", for example "AIR\t1\tWS\tCLIPNAME\tp1.mov@1";
    // changes() strips the prefix from these.
    Globals::get().relaywatch = [this](const QString &line) {
        notices << line + QLatin1Char('@') + QString::number(position());
    };
    w = &Window1::get();
}

void PlayoutFixture::TearDown()
{
    // Cleared first, since the watcher captures this fixture.
    Globals::get().relaywatch = nullptr;
    Globals &g = Globals::get();
    if (g.mydvidle) {
        g.mydvidle->Kill();
    }
    if (g.anappend) {
        g.anappend->Kill();
    }
    TavroTest::TearDown();
    Globals::reset();
}

void PlayoutFixture::addClip(const QString &clip, double in, double out)
{
    CustomCellListbox &grid = *w->CSchedList;
    grid.AddRow();
    const int r = grid.ListCount() - 1;
    const QString path = clipPath(clip);
    grid.setCell(r, Location, path);
    grid.setCell(r, Name, clip);
    auto movie = Movie::open(path);
    const double seconds = movie ? movie->DurationMBS() : 0;
    // With an out point after the in point the row lasts out minus in; otherwise it runs from in
    // to the clip's end. For example, c1 (3 s) with in 1 and no out gives 2 s.
    grid.setCell(r, Duration, RowTimes::decimalText(out > in ? out - in : seconds - in));
    // m_rows is not reset by SetUp, so ids keep counting across restart().
    grid.setCell(r, ItemId, QStringLiteral("I%1").arg(++m_rows));
    grid.setCell(r, InPoint, RowTimes::decimalText(in));
    grid.setCell(r, OutPoint, RowTimes::decimalText(out));
    grid.setCell(r, AutoString, QString(38, QLatin1Char('0')));
    w->additup(0);
}

void PlayoutFixture::useNtsc(const QStringList &paths, const QStringList &seconds)
{
    Globals &g = Globals::get();
    g.videostandard = QStringLiteral("NTSC");
    g.mytimescale = 30;
    g.fps = 30;
    g.fhour = 1800;
    g.activemovie = EditableMovie::create(home() + QStringLiteral("/ntsc.mov"), FrameRate::ntsc());
    auto bars = Movie::open(paths.value(0));
    ASSERT_TRUE(bars);
    // 1001/30000 s is one NTSC frame, so the bars take one frame, as in SetUp; the bars come from
    // the first path.
    ASSERT_TRUE(g.activemovie->AppendMovieSegment(*bars, 0, 1001.0 / 30000));
    g.starttrackcount = g.activemovie->TrackCount();
    CustomCellListbox &grid = *w->CSchedList;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        grid.AddRow();
        const int r = grid.ListCount() - 1;
        grid.setCell(r, Location, paths[i]);
        grid.setCell(r, Name, QFileInfo(paths[i]).fileName());
        grid.setCell(r, Duration, seconds.value(i));
        // Here the id is the row index, unlike the I-numbered ids of the other helpers.
        grid.setCell(r, ItemId, QString::number(r));
    }
    w->additup(0);
}

void PlayoutFixture::addLive(double seconds)
{
    CustomCellListbox &grid = *w->CSchedList;
    grid.AddRow();
    const int r = grid.ListCount() - 1;
    grid.setCell(r, Location, QStringLiteral("Live"));
    // Below 1 s the row is a hold; for example 0.5 gives "Live Event Hold", and 1 gives "Live
    // Event Timed".
    grid.setCell(r, Name, seconds < 1 ? "Live Event Hold" : "Live Event Timed");
    grid.setCell(r, Duration, RowTimes::decimalText(seconds));
    grid.setCell(r, ItemId, QStringLiteral("I%1").arg(++m_rows));
    w->additup(0);
}

bool PlayoutFixture::isPal()
{
    // useNtsc sets mytimescale to 30, which makes this false and rate() NTSC.
    return Globals::get().mytimescale == 25;
}

FrameRate PlayoutFixture::rate()
{
    return isPal() ? FrameRate::pal() : FrameRate::ntsc();
}

void PlayoutFixture::addRow(const QString &path, int firstFrame, int frames)
{
    CustomCellListbox &grid = *w->CSchedList;
    grid.AddRow();
    const int n = grid.ListCount() - 1;
    grid.setCell(n, Location, path);
    grid.setCell(n, Name, QFileInfo(path).fileName());
    // Frames become seconds at the station's rate. For example, PAL firstFrame 5 and frames 10
    // give in 0.2, out 0.6 and a duration of 0.4.
    grid.setCell(n, Duration, RowTimes::decimalText(rate().secondsFromFrames(frames)));
    grid.setCell(n, ItemId, QStringLiteral("P%1").arg(n)); // apart from the fixture's own ids
    grid.setCell(n, InPoint, RowTimes::decimalText(rate().secondsFromFrames(firstFrame)));
    grid.setCell(n, OutPoint, RowTimes::decimalText(rate().secondsFromFrames(firstFrame + frames)));
}

void PlayoutFixture::addMissing()
{
    CustomCellListbox &grid = *w->CSchedList;
    grid.AddRow();
    const int r = grid.ListCount() - 1;
    // SetUpTestSuite never makes gone.dv, so this row cannot load.
    grid.setCell(r, Location, clipPath(QStringLiteral("gone.dv")));
    grid.setCell(r, Name, QStringLiteral("gone.dv"));
    grid.setCell(r, Duration, QStringLiteral("5"));
    grid.setCell(r, ItemId, QStringLiteral("I%1").arg(++m_rows));
    w->additup(0);
}

void PlayoutFixture::openSupportClips()
{
    Globals &g = Globals::get();
    g.blackblock = Movie::open(clipPath(QStringLiteral("black.mov")));
    g.countdown = Movie::open(clipPath(QStringLiteral("countdown.mov")));
    ASSERT_TRUE(g.blackblock);
    ASSERT_TRUE(g.countdown);
}

QStringList PlayoutFixture::changes() const
{
    QStringList out;
    // Only CLIPNAME notices for station WS, the name setUpPalStation was given, count as item
    // changes.
    const QString prefix = QStringLiteral("AIR\t1\tWS\tCLIPNAME\t");
    for (const QString &n : notices) {
        if (n.startsWith(prefix)) {
            out << n.mid(prefix.size());
        }
    }
    return out;
}

QString PlayoutFixture::marks() const
{
    QString out;
    for (int r = 0; r < w->CSchedList->ListCount(); ++r) {
        const QString m = w->CSchedList->Cell(r, Mark);
        out += m.isEmpty() ? QStringLiteral(".") : m;
    }
    return out;
}

qint64 PlayoutFixture::position() const
{
    const auto &movie = Globals::get().activemovie;
    // -1 when there is no program movie.
    return movie ? movie->TimeValue() : -1;
}
