#include "console/Colorbar.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "core/PlayoutMedia.h"
#include "core/SameText.h"
#include "core/VidIdleC.h"
#include "platform/Clock.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowTimes.h"
#include "sync/Automation.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace PlaylistColumn;

namespace {

// The play position a start from a selection leaves, past the program movie's first frame.
constexpr double kStartPositionSeconds = 1.0;

// The PAUSE button as it offers to resume ("UNPAUSE" and its picture) or to pause.
void showPauseButton(BevelButton *button, bool paused)
{
    button->setText(paused ? QStringLiteral("UNPAUSE") : QStringLiteral("PAUSE"));
    const QPixmap picture = paused ? Pictures::unpauseicon() : Pictures::pauseicon();
    if (!picture.isNull()) {
        button->setIcon(QIcon(picture));
    }
}

} // namespace

void Window1::dostartplay(bool cueing)
{
    dostartplaythen(cueing, nullptr);
}

void Window1::dostartplaythen(bool cueing, Then then)
{
    Globals &g = Globals::get();
    if (CSchedList->ListIndex() < 0) {
        CSchedList->setListIndex(0);
    }
    skipprogram();
    cancelload();
    PlayoutMedia::stop();
    if (PlayoutMedia::length() > 1) {
        const bool trimmed = PlayoutMedia::trimToFirstFrame();
        PlayoutMedia::deleteExtraTracks();
        if (!trimmed) {
            g.debugconsole(QStringLiteral("TAVRO DV: Failed to trim top on start play"));
        }
    }
    PlayoutMedia::setPositionSeconds(kStartPositionSeconds);
    g.nextmoviebase = static_cast<double>(PlayoutMedia::length());
    currow = CSchedList->ListIndex() - 1;
    curid.clear();
    curiddis->setText(QString());
    // No item is on air until the first one is taken over by the engine.
    g.currentmoviebase = 0;
    g.currentmovieend = 0;
    // The list's time at the program movie's start: the frames of the rows before the start.
    g.startbase = static_cast<double>(listframes(0, currow + 1));
    g.debugconsole(QStringLiteral("TAVRODV: Startbase ") + RowTimes::decimalText(g.startbase));
    // Whether an engine runs decides whether one is started, never the state's text: a station
    // paused or resumed while stopped still gets its engine.
    doplaythen(currow, true, cueing, std::move(then));
}

void Window1::doplay(int row, bool startEngine, bool cueing)
{
    doplaythen(row, startEngine, cueing, nullptr);
}

void Window1::doplaythen(int row, bool startEngine, bool cueing, Then then)
{
    Globals &g = Globals::get();
    ++playgeneration;
    // A start drops the events queued for the program movie it cuts. The engine's loop restart
    // (and a list taken over while playing) appends behind the item on air: the events still due
    // for it stay queued and fire at their frames, before those of the item appended.
    if (Automation::get().automationon && startEngine) {
        Automation::get().clearevents();
    }
    currow = row;
    if (startEngine) {
        failedloads = 0; // a start counts the rows that fail anew
    }
    // A start from the stopped station plays its first item at once, not what was left in the
    // program movie when it stopped.
    if (startEngine && sameText(g.videostate, "STOPPED") && !PlayoutMedia::isPlaying()) {
        skipprogram();
        PlayoutMedia::setPositionFrames(PlayoutMedia::length());
    }
    getnextfile();
    if (nextfile.isEmpty()) {
        if (then) {
            then(LoadResult::NotLoaded);
        }
        return;
    }
    g.curmode = QStringLiteral("clip");
    PlayoutMedia::deleteExtraTracks();
    const quint64 generation = playgeneration;
    auto started = [this, startEngine, cueing, generation, then](LoadResult result) {
        // Whatever the load did, playout goes on; only a newer start takes its place.
        if (result == LoadResult::Cancelled || generation != playgeneration) {
            return;
        }
        Globals &g = Globals::get();
        queueautomation(currow, result);
        // The engine's loop restart leaves a station paused on the list's last item paused.
        const bool keepPaused = !startEngine && sameText(g.videostate, "PAUSED");
        // A start puts its row on air at once. Where the engine carries on (its loop restart,
        // the auto-load's "go on"), the row on air keeps its mark until the new row's first
        // frame goes out, at its item change.
        const bool carriesOn = !startEngine && engineRunning();
        if (!keepPaused) {
            g.videostate = QStringLiteral("PLAYING");
            if (!cueing) {
                PlayoutMedia::play();
            }
        }
        // Carrying on, the rows after the one on air are still to come: only their marks go.
        clearchecks(carriesOn ? findrow(onairid, -1) + 1 : 0);
        // Every start but the engine's own loop restart is carried by an engine: the running
        // one takes it over, or a new one starts.
        if (!carriesOn) {
            startengine();
        } else if (result == LoadResult::NotLoaded) {
            // The engine carries on (its loop restart, the auto-load's "go on"): the row after
            // the one that failed is tried at once, not at its next append test.
            g.mydvidle->retrynext();
        }
        // Where the output has yet to show the start's first frame, the engine marks the row at
        // its item change, when that frame is on air.
        if (!carriesOn && !PlayoutMedia::firstFrameAwaited()) {
            CSchedList->setCell(currow, Mark, QString(kOnAirMark));
        }
        showPauseButton(PAUSE_BT, keepPaused);
        for (QWidget *shown : std::initializer_list<QWidget *>{PAUSE_BT,
                                                               Pauseend_bt,
                                                               STOP_BT,
                                                               Jump_bt,
                                                               Jpause_bt,
                                                               ramp_pct,
                                                               ctime_lbl,
                                                               dtime_lbl,
                                                               mtime_lbl,
                                                               current_lbl}) {
            shown->show();
        }
        if (then) {
            then(result);
        }
    };
    const int row0 = currow;
    if (sameText(g.nextthingtype, "Live")) {
        const int seconds =
            static_cast<int>(RowTimes::decimalValue(CSchedList->Cell(row0, Duration)));
        loadfile(QStringLiteral("LIVE"), QStringLiteral("Live"), 0, 0, true, seconds, started);
    } else {
        loadfile(nextfile,
                 nextfilename,
                 RowTimes::decimalValue(CSchedList->Cell(row0, InPoint)),
                 RowTimes::decimalValue(CSchedList->Cell(row0, OutPoint)),
                 false,
                 0,
                 started);
    }
}

int Window1::markonair(const QString &itemId, int row, bool newPass)
{
    CustomCellListbox &grid = *CSchedList;
    const int before = onairid.isEmpty() ? -1 : findrow(onairid, -1);
    const int now = findrow(itemId, row);
    if (newPass) {
        clearchecks(0);
    } else if (before >= 0 && grid.Cell(before, Mark) == QString(kOnAirMark)) {
        // Only in the list's own order: a start elsewhere has cleared the marks already.
        const int passed = now > before ? now : before + 1;
        for (int r = before; r < passed; ++r) {
            grid.setCell(r, Mark, QString(kAiredMark));
        }
    }
    onairid = itemId;
    if (now >= 0) {
        grid.setCell(now, Mark, QString(kOnAirMark));
    }
    return now;
}

void Window1::markplayedout()
{
    const int onAir = onairid.isEmpty() ? -1 : findrow(onairid, -1);
    if (onAir < 0) {
        return;
    }
    for (int r = onAir; r < CSchedList->ListCount(); ++r) {
        CSchedList->setCell(r, Mark, QString(kAiredMark));
    }
}

void Window1::skipprogram()
{
    // What went on air since the engine's last pass is taken over first; what was appended
    // behind the position, or is still being loaded, never goes on air.
    if (engineRunning()) {
        Globals::get().mydvidle->beforecut();
    }
    Globals::get().programitems.clear();
    onairid.clear();
}

bool Window1::engineRunning() const
{
    const auto &engine = Globals::get().mydvidle;
    return engine && engine->isRunning();
}

void Window1::startengine()
{
    Globals &g = Globals::get();
    if (engineRunning()) {
        g.mydvidle->takeover(); // the running engine carries the new start as a new one would
        return;
    }
    g.mydvidle = std::make_shared<VidIdleC>();
    g.mydvidle->Run();
}

void Window1::docue()
{
    if (CSchedList->ListCount() == 0) {
        Globals::get().dodiserror(QStringLiteral("Please choose an item before pressing play."));
        return;
    }
    dostartplaythen(true, [this](LoadResult) {
        dopause(true);
        // The cued item holds its first frame (its in point), and play goes on from there.
        PlayoutMedia::setPositionFrames(static_cast<qint64>(Globals::get().nextmoviebase));
        Globals::get().pauseatend = false;
        Pauseend_bt->setChecked(false);
    });
}

void Window1::dopause(bool pause)
{
    Globals &g = Globals::get();
    // A station with no engine has nothing to pause or resume (stopped, or a start's first load
    // still on its way, which then sets playout going): either would leave it "PAUSED" or
    // "PLAYING" with no engine to carry playout on. Nor has a stopped one whose engine has not
    // ended yet; only the last item of a list that has reached its end is still paused and resumed.
    if (!engineRunning() || (sameText(g.videostate, "STOPPED") && !g.mydvidle->listended())) {
        return;
    }
    // A list whose last frame has gone out has nothing left to resume.
    if (!pause && g.mydvidle->listended() && PlayoutMedia::position() >= PlayoutMedia::length()) {
        return;
    }
    if (pause) {
        g.videostate = QStringLiteral("PAUSED");
        PlayoutMedia::stop();
        showPauseButton(PAUSE_BT, true);
        return;
    }
    PlayoutMedia::play();
    g.videostate = QStringLiteral("PLAYING");
    showPauseButton(PAUSE_BT, false);
    updateshowend(secondsleft());
}

void Window1::dostop()
{
    bookcutoff();
    // A load on its way would start playout again when it ends.
    cancelload();
    ++playgeneration;
    PlayoutMedia::stop();
    Globals::get().videostate = QStringLiteral("STOPPED");
    STOP_BT->hide();
    PAUSE_BT->hide();
    Pauseend_bt->hide();
    playprogress->value = 0;
    showPauseButton(PAUSE_BT, false);
    for (QWidget *shown :
         std::initializer_list<QWidget *>{ramp_pct, ctime_lbl, dtime_lbl, mtime_lbl, current_lbl}) {
        shown->show();
    }
}

void Window1::passover(qint64 frames)
{
    if (frames <= 0) {
        return;
    }
    Globals &g = Globals::get();
    g.startbase += static_cast<double>(frames);
    updateshowend(secondsleft());
    if (engineRunning()) {
        g.mydvidle->showclocks();
    }
}

double Window1::secondsleft() const
{
    const Globals &g = Globals::get();
    // The frames the back-time counts down (those of the list not sent yet, the rows passed over
    // left out) and the one on air, which has all its time still to show as it goes on air (or
    // as a hold ends). Before a start's first item is on air, the row chosen and the rows after.
    const double frames = static_cast<double>(listlength())
                          - (static_cast<double>(PlayoutMedia::position()) + g.startbase) + 1.0;
    return g.secondsOfFrames(std::max(frames, 0.0));
}

qint64 Window1::rowframes(int row) const
{
    if (row < 0 || row >= CSchedList->ListCount()) {
        return 0;
    }
    return Globals::get().framesOfSeconds(RowTimes::decimalValue(CSchedList->Cell(row, Duration)));
}

qint64 Window1::listframes(int from, int to) const
{
    qint64 frames = 0;
    for (int row = std::max(from, 0); row < std::min(to, CSchedList->ListCount()); ++row) {
        frames += rowframes(row);
    }
    return frames;
}

qint64 Window1::listlength() const
{
    const Globals &g = Globals::get();
    const int rows = CSchedList->ListCount();
    ListLength &cached = m_listLength;
    if (cached.seconds != g.mytotaltrt || cached.timeScale != g.mytimescale
        || cached.rows != rows) {
        cached = {g.mytotaltrt, g.mytimescale, rows, listframes(0, rows)};
    }
    return cached.frames;
}

void Window1::showstoppedclocks()
{
    const Globals &g = Globals::get();
    const int from = std::max(CSchedList->ListIndex(), 0);
    const double before =
        from == 0 ? 0 : RowTimes::decimalValue(CSchedList->Cell(from - 1, RunningEnd));
    // With nothing played, Countdown reads the list's seconds as Show TRT does, their whole
    // seconds (a difference of two running ends read to the microsecond, so 3.3 less 0.3 is 3).
    // Show Ends adds the time the rows' frames take.
    const double seconds = from == 0 ? g.mytotaltrt : g.mytotaltrt - before + 1e-6;
    if (g.mytimescale > 0) {
        backtime_lbl->setText(VidIdleC::backtimetext(static_cast<qint64>(std::max(seconds, 0.0))));
    }
    const auto frames = static_cast<double>(listframes(from, CSchedList->ListCount()));
    updateshowend(g.secondsOfFrames(frames));
}

bool Window1::playoutatrest() const
{
    return sameText(Globals::get().videostate, "STOPPED") && !engineRunning() && !loadinflight();
}

void Window1::updateshowend(double seconds)
{
    const QDateTime end = Clock::current().now().addMSecs(std::llround(seconds * 1000));
    // Worked out at every pass of a hold: the label is painted anew only when its text changes.
    const QString text = QLocale().toString(end.time(), QLocale::LongFormat);
    if (Showends_lbl->text() != text) {
        Showends_lbl->setText(text);
    }
}
