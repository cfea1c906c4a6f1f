#include "core/VidIdleC.h"

#include "console/Colorbar.h"
#include "console/Window1.h"
#include "console/audiometer.h"
#include "core/Globals.h"
#include "core/NextEventLabel.h"
#include "core/PlayoutMedia.h"
#include "core/SameText.h"
#include "platform/Clock.h"
#include "platform/media/MoviePlayer.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowTimes.h"
#include "sync/Automation.h"

#include <cmath>

using namespace PlaylistColumn;

bool VidIdleC::loadinflight() const
{
    return Window1::get().loadinflight();
}

void VidIdleC::endRun()
{
    Globals::get().debugconsole(QStringLiteral("TAVRO DV: End Thread"));
    m_endWait = false;
    m_retryPending = false;
}

void VidIdleC::takeover()
{
    m_restart = false;
    m_retryPending = false;
    m_endWait = false;
    m_clocksShown = false;
}

void VidIdleC::passFailed(const QString &)
{
    Globals::get().dodiserror(QStringLiteral("THREAD"));
}

void VidIdleC::pass()
{
    Globals &g = Globals::get();
    if (!m_started) {
        m_started = true;
        m_appendLead = static_cast<qint64>(2.0 * g.mytimescale);
        Window1::get().MoviePlayer1->update();
    }
    // The end-of-list wait has set "STOPPED" itself: it ends the run when the movie has run out.
    if (m_endWait && endwaitpass()) {
        return;
    }
    if (sameText(g.videostate, "STOPPED") && sameText(g.curmode, "clip")) {
        endRun();
        return;
    }
    if (g.autoloading) {
        Sleep(kPassMs);
        return;
    }
    Window1 &w = Window1::get();
    Automation &a = Automation::get();
    qint64 position = PlayoutMedia::position();
    // Once for the item on air (none before a start's first item change), at the first pass 3
    // frames or less before its end. A pass that comes late, after the end but before the next
    // item is taken over, still pauses, and puts the position back where a timely pause holds it:
    // a held live event is held, and the next item is not cut short.
    const qint64 base = static_cast<qint64>(g.currentmoviebase);
    const qint64 end = static_cast<qint64>(g.currentmovieend);
    if (!g.pauseendflag && g.pauseatend && end > base && position >= end - kPauseLeadFrames) {
        g.pauseendflag = true;
        w.dopause(true);
        if (position >= end) {
            PlayoutMedia::setPositionFrames(std::max(end - kPauseLeadFrames, base));
            position = PlayoutMedia::position();
        }
    }
    if (a.automationon && position >= a.nexteventtime && !a.autoblocker) {
        a.autoblocker = true;
        a.docurautoevent();
    }
    if (itemchangedue(position)) {
        itemchange(position);
    }
    // A row that failed to load: the next one is tried at once, not at the next tick.
    if (m_retryPending) {
        if (w.playgeneration != m_retryGeneration) {
            m_retryPending = false; // a start from the controller took over the list
        } else if (!loadinflight()) {
            retry();
        }
    }
    const qint64 tick = Ticks();
    if (tick != m_lastTick) {
        m_lastTick = tick;
        updateclocks();
        if (g.showaudio) {
            w.audiometerdis->update();
        }
        if (!m_retryPending
            && PlayoutMedia::length() - (g.idletempsec + g.currentmoviebase) < m_appendLead
            && !g.autoloading && !loadinflight()) {
            appendnext();
        }
    }
    if (m_retryPending && !loadinflight()) {
        giveWay();
    } else {
        Sleep(kPassMs);
    }
}

bool VidIdleC::itemchangedue(qint64 position) const
{
    // The play position has reached the end of the item on air, and an item has been appended
    // behind it: nextmoviebase is where the newest append began, so nothing new lies beyond a
    // list that has run out, or a cut whose first item is not in yet, and no change repeats.
    const Globals &g = Globals::get();
    const qint64 length = PlayoutMedia::length();
    return position >= g.currentmovieend && length > g.currentmovieend && length > g.nextmoviebase;
}

void VidIdleC::itemchange(qint64 position)
{
    Globals &g = Globals::get();
    Window1 &w = Window1::get();
    g.curmode = g.nextthingtype;
    g.pauseendflag = false;
    g.currentmoviebase = g.nextmoviebase;
    g.currentmovieend = static_cast<double>(PlayoutMedia::length());
    Globals::get().relayNotice(QStringLiteral("CLIPNAME"), {g.nextmoviename});
    w.mtime_lbl->setText(g.framestodistime(g.currentmovieend - g.currentmoviebase));
    w.current_lbl->setText(g.nextmoviename);
    g.log_cdt = Clock::current().now();
    if (!g.log_lname.isEmpty()) {
        // Whole seconds of the clock from start to end, so that a record's start and length add
        // up to the next record's start: the engine notices a change up to a pass late, and a
        // 3 s item measured as 2.98 s must not be logged as 2 s.
        const double onAir =
            g.log_ldt.isValid() ? g.log_cdt.toSecsSinceEpoch() - g.log_ldt.toSecsSinceEpoch() : 0;
        g.genasrun(g.log_ldt, onAir, g.log_lname, QStringLiteral("OK"));
    }
    w.CSchedList->setCell(w.currow, Mark, QString(kOnAirMark));
    // The row on air stands five rows from the top of the grid.
    if (w.Autoscroll_bt->isChecked()) {
        w.CSchedList->setScrollPosition(std::max(w.currow - kAutoScrollRowsAbove, 0));
    }
    if (m_restart) {
        g.startbase = -static_cast<double>(position);
        m_restart = false;
    }
}

void VidIdleC::appendnext()
{
    Globals &g = Globals::get();
    Window1 &w = Window1::get();
    g.t1 = static_cast<double>(Ticks());
    w.getnextfile();
    // The path first: a live event as the last row ends the list as a clip does.
    if (w.nextfile.isEmpty()) {
        endoflist();
    } else if (sameText(g.nextthingtype, "Live")) {
        loadlive();
    } else {
        loadclip();
    }
}

void VidIdleC::loadlive()
{
    Window1 &w = Window1::get();
    const int row = w.currow;
    const int seconds = static_cast<int>(RowTimes::decimalValue(w.CSchedList->Cell(row, Duration)));
    std::weak_ptr<VidIdleC> self = weak_from_this();
    w.loadfile(QStringLiteral("LIVE"),
               QStringLiteral("Live"),
               0,
               0,
               true,
               seconds,
               [self, row](Window1::LoadResult result) {
                   auto engine = self.lock();
                   if (!engine || result == Window1::LoadResult::Cancelled) {
                       return;
                   }
                   engine->updateclocks();
                   if (Automation::get().automationon) {
                       Automation::get().setautomation(
                           Window1::get().CSchedList->Cell(row, AutoString),
                           Globals::get().currentmovieend);
                   }
               });
}

void VidIdleC::loadclip()
{
    Window1 &w = Window1::get();
    const int row = w.currow;
    std::weak_ptr<VidIdleC> self = weak_from_this();
    w.loadfile(
        w.nextfile,
        w.nextfilename,
        RowTimes::decimalValue(w.CSchedList->Cell(row, InPoint)),
        RowTimes::decimalValue(w.CSchedList->Cell(row, OutPoint)),
        false,
        0,
        [self, row](Window1::LoadResult result) {
            auto engine = self.lock();
            if (!engine || !engine->isRunning() || result == Window1::LoadResult::Cancelled) {
                return;
            }
            if (result == Window1::LoadResult::NotLoaded) {
                engine->m_retryPending = true;
                engine->m_retryGeneration = Window1::get().playgeneration;
                return;
            }
            Globals &g = Globals::get();
            g.t2 = static_cast<double>(Ticks());
            g.debugconsole(QStringLiteral("TAVRO DV: Time to load ") + Window1::get().nextfile
                           + QLatin1Char(' ') + QString::number(g.t2 - g.t1));
            if (Automation::get().automationon) {
                Automation::get().setautomation(Window1::get().CSchedList->Cell(row, AutoString),
                                                g.currentmovieend);
            }
        });
}

void VidIdleC::retry()
{
    m_retryPending = false;
    Window1 &w = Window1::get();
    w.getnextfile();
    // At the end of the list the next tick's append test finds it again and deals with it.
    if (w.nextfile.isEmpty()) {
        return;
    }
    if (sameText(Globals::get().nextthingtype, "Live")) {
        loadlive();
    } else {
        loadclip();
    }
}

void VidIdleC::endoflist()
{
    Globals &g = Globals::get();
    Window1 &w = Window1::get();
    if (w.Loop_bt->isChecked()) {
        std::weak_ptr<VidIdleC> self = weak_from_this();
        w.doplaythen(-1, false, false, [self] {
            PlayoutMedia::deleteExtraTracks();
            if (auto engine = self.lock()) {
                engine->m_restart = true;
            }
        });
        return;
    }
    g.videostate = QStringLiteral("STOPPED");
    m_endWait = true;
    m_waitGeneration = w.playgeneration;
}

bool VidIdleC::endwaitpass()
{
    Window1 &w = Window1::get();
    if (w.playgeneration != m_waitGeneration) {
        // Playout was stopped, or started again: then this pass goes on as an ordinary one.
        m_endWait = false;
        if (sameText(Globals::get().videostate, "STOPPED")) {
            endRun();
            return true;
        }
        return false;
    }
    // A last item shorter than the append lead starts during the wait: it still gets its item
    // change, so it is announced and the item before it gets its as-run record.
    const qint64 position = PlayoutMedia::position();
    if (itemchangedue(position)) {
        itemchange(position);
    }
    updateclocks();
    if (PlayoutMedia::position() >= PlayoutMedia::length()) {
        // The list has played out: its last item is booked now, no item change follows it.
        w.bookitemonair(QStringLiteral("OK"));
        w.playprogress->value = 0;
        w.dostop();
        endRun();
        return true;
    }
    Sleep(kPassMs);
    return true;
}

void VidIdleC::updateclocks()
{
    Globals &g = Globals::get();
    Window1 &w = Window1::get();
    const qint64 position = PlayoutMedia::position();
    g.idletempsec = static_cast<double>(position) - g.currentmoviebase;
    z = g.framestodistime(std::max(g.idletempsec, 0.0));
    // The first time this engine shows its clocks, they are worked out even when the elapsed
    // time reads as the label already does (a cue holds an item at 00:00.0): else what is left
    // and the show end stay at nothing until the picture moves.
    if (!m_clocksShown || z.compare(w.ctime_lbl->text(), Qt::CaseInsensitive) != 0) {
        m_clocksShown = true;
        w.ctime_lbl->setText(z);
        g.idletempsec2 = g.currentmovieend - static_cast<double>(position);
        w.dtime_lbl->setText(g.framestodistime(std::max(g.idletempsec2, 0.0)));
        // Back-time: frames left in the list; below zero it shows 00:00.
        const qint64 perSecond = static_cast<qint64>(g.mytimescale);
        tempsec2 = g.mytotaltrt * g.mytimescale - (static_cast<double>(position) + g.startbase);
        const qint64 left = std::max<qint64>(static_cast<qint64>(tempsec2), 0);
        g.secsintoclip = perSecond > 0 ? static_cast<double>(left / perSecond) : 0;
        if (perSecond > 0 && g.fhour > 0) {
            z3 = QStringLiteral("%1:%2")
                     .arg(left / g.fhour, 2, 10, QLatin1Char('0'))
                     .arg((left % g.fhour) / perSecond, 2, 10, QLatin1Char('0'));
            if (z3 != w.backtime_lbl->text()) {
                w.backtime_lbl->setText(z3);
            }
        }
        // An item of no frames shows no progress rather than dividing by zero.
        const double length = g.currentmovieend - g.currentmoviebase;
        trt = length > 0 ? static_cast<int>(std::lround(g.idletempsec / length * 100.0)) : 0;
        if (trt != w.playprogress->value) {
            w.playprogress->value = trt;
            w.playprogress->Refresh(true);
        }
    }
    // The automation panel counts to the head event; before its frame the time shows with a "-".
    const Automation &a = Automation::get();
    if (g.autowinopen && a.nexteventtime > 0) {
        g.idletempsec2 = static_cast<double>(position) - a.nexteventtime;
        const QString shown = g.framestodistime(std::abs(g.idletempsec2));
        writeNextEventLabel(g.idletempsec2 < 0 ? QStringLiteral("-") + shown : shown);
    }
}
