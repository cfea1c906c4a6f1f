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

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

using namespace PlaylistColumn;

namespace {
// Every engine made, running or not (main thread only). Never destroyed: the engine held by the
// module state may be destroyed after the function statics at exit.
std::set<const VidIdleC *> &engines()
{
    static auto *all = new std::set<const VidIdleC *>;
    return *all;
}

} // namespace

VidIdleC::VidIdleC()
{
    engines().insert(this);
}

VidIdleC::~VidIdleC()
{
    engines().erase(this);
}

int VidIdleC::runningEngines()
{
    return int(std::count_if(
        engines().begin(), engines().end(), [](const VidIdleC *e) { return e->isRunning(); }));
}

void VidIdleC::wakerunning()
{
    for (const VidIdleC *engine : engines()) {
        if (engine->isRunning()) {
            const_cast<VidIdleC *>(engine)->wake();
        }
    }
}

void VidIdleC::catchup()
{
    if (isRunning()) {
        takeoverreached(PlayoutMedia::position());
    }
}

void VidIdleC::beforecut()
{
    catchup();
    m_unplayedName.clear();
}

void VidIdleC::retrynext()
{
    m_retryPending = true;
    m_retryGeneration = Window1::get().playgeneration;
    wake();
}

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
    m_lastTick = -1; // the next pass does its per-tick work, the append test among it
    m_retryPending = false;
    m_endWait = false;
    m_clocksShown = false;
    wake(); // the new start is looked after at once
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
    if (sameText(g.videostate, "STOPPED")) {
        if (sameText(g.curmode, "clip")) {
            endRun();
            return;
        }
        // Stopped during a live event: the engine waits, doing nothing, for the next start (which
        // wakes it).
        Sleep(kIdlePassMs);
        return;
    }
    if (g.autoloading) {
        Sleep(kPassMs);
        return;
    }
    Window1 &w = Window1::get();
    followonair();
    // A row that failed to load: the next one is tried at once, not at the next tick.
    if (m_retryPending) {
        if (w.playgeneration != m_retryGeneration) {
            m_retryPending = false; // a start from the controller took over the list
        } else if (!loadinflight()) {
            retry();
        }
    }
    // Passes come at frames and ticks alike: a pass right after one that found its frame not yet
    // on air shows the frame even within the same tick.
    const qint64 position = PlayoutMedia::position();
    const qint64 tick = Ticks();
    if (tick != m_lastTick || position != m_lastPosition) {
        m_lastTick = tick;
        m_lastPosition = position;
        updateclocks();
        updatemeters(position);
        if (sameText(g.videostate, "PAUSED")) {
            // Held (paused or cued), the list ends later by every moment the hold lasts.
            w.updateshowend(w.secondsleft());
        }
        if (!m_retryPending && PlayoutMedia::length() - PlayoutMedia::position() < m_appendLead
            && !g.autoloading && !loadinflight()) {
            appendnext();
        }
    }
    if (m_retryPending && !loadinflight()) {
        giveWay();
    } else {
        Sleep(nextpassms(position));
    }
}

qint64 VidIdleC::nextpassms(qint64 position) const
{
    if (PlayoutMedia::firstFrameAwaited()) {
        return kPassMs; // the output times the play's first frame: looked for as it comes
    }
    const qint64 deadline = nextdeadline(position);
    if (deadline <= position) {
        return 0;
    }
    const std::optional<qint64> ms = PlayoutMedia::msecsUntil(deadline);
    if (!ms) {
        return kIdlePassMs; // not playing, or run out: a play or an append wakes the engine
    }
    // The frame's time is rounded up to the millisecond: the pass finds it on air.
    return *ms > 0 ? std::min(*ms, kIdlePassMs) : kOverdueMs;
}

qint64 VidIdleC::nextdeadline(qint64 position) const
{
    const Globals &g = Globals::get();
    qint64 next = nextclockchange(position);
    const auto consider = [&](qint64 frame) {
        if (frame > position) {
            next = std::min(next, frame);
        }
    };
    if (g.showaudio) {
        // The meters hold each frame's peak until they are read: read every other frame, and at
        // the clocks' passes, they show every peak with fewer wakes than frames.
        consider(std::max(m_meterPosition, position) + kMeterFrames);
    }
    if (const std::optional<qint64> start = g.programitems.nextStart()) {
        consider(*start);
    }
    if (pausedue()) {
        consider(static_cast<qint64>(g.currentmovieend) - kPauseLeadFrames);
    }
    const Automation &a = Automation::get();
    if (a.automationon && !a.autoblocker) {
        // A pass fires one event: when the next is due already, the next pass comes at once.
        const qint64 event = static_cast<qint64>(std::ceil(a.nexteventtime));
        next = std::min(next, std::max(event, position));
    }
    const qint64 length = PlayoutMedia::length();
    consider(length - m_appendLead + 1); // fewer than m_appendLead frames left: the next row
    consider(length);                    // played out: the end of the list, or a dry spell
    return next;
}

qint64 VidIdleC::nextclockchange(qint64 position) const
{
    const Globals &g = Globals::get();
    const Automation &a = Automation::get();
    const bool eventShown = g.autowinopen && a.nexteventtime > 0;
    const qint64 perSecond = std::max<qint64>(static_cast<qint64>(g.mytimescale), 1);
    // What updateclocks shows at frame, compared rather than drawn: the clocks move with the
    // elapsed time.
    const auto shown = [&](qint64 frame) {
        const double elapsed = static_cast<double>(frame) - g.currentmoviebase;
        return std::pair(g.framestodistime(std::max(elapsed, 0.0)),
                         eventShown ? nexteventtext(frame) : QString());
    };
    const auto now = shown(position);
    const qint64 tenth = perSecond / 10 + 1;
    for (qint64 frame = position + 1; frame < position + tenth; ++frame) {
        if (shown(frame) != now) {
            return frame;
        }
    }
    return position + tenth;
}

void VidIdleC::followonair()
{
    reportdry();
    reportfaults();
    qint64 position = PlayoutMedia::position();
    pauseatend(position);
    holdatend();
    fireautomation(position);
    takeoverreached(position);
}

// Once for the item on air (none before a start's first item change), at the first pass 3 frames
// or less before its end. A pass that comes late, after the end but before the next item is taken
// over, still pauses, and puts the position back where a timely pause holds it: a held live event
// is held, and the next item is not cut short.
void VidIdleC::pauseatend(qint64 &position)
{
    Globals &g = Globals::get();
    const qint64 base = static_cast<qint64>(g.currentmoviebase);
    const qint64 end = static_cast<qint64>(g.currentmovieend);
    if (!pausedue() || position < end - kPauseLeadFrames) {
        return;
    }
    g.pauseendflag = true;
    Window1::get().dopause(true);
    if (position >= end) {
        PlayoutMedia::setPositionFrames(std::max(end - kPauseLeadFrames, base));
        position = PlayoutMedia::position();
    }
}

void VidIdleC::fireautomation(qint64 position)
{
    Automation &a = Automation::get();
    a.fireevents(position, PlayoutMedia::outputCues(a.cues()));
}

bool VidIdleC::pausedue() const
{
    const Globals &g = Globals::get();
    const qint64 base = static_cast<qint64>(g.currentmoviebase);
    const qint64 end = static_cast<qint64>(g.currentmovieend);
    const bool lastPlaysOut = m_endWait && end >= PlayoutMedia::length();
    return g.pauseatend && !g.pauseendflag && end > base && !lastPlaysOut;
}

void VidIdleC::holdatend()
{
    const Globals &g = Globals::get();
    const qint64 base = static_cast<qint64>(g.currentmoviebase);
    const qint64 end = static_cast<qint64>(g.currentmovieend);
    PlayoutMedia::setHoldFrame(pausedue() ? std::max(end - kPauseLeadFrames, base) : -1);
}

void VidIdleC::reportfaults()
{
    Globals &g = Globals::get();
    for (const PlayoutMedia::ClipFault &fault : PlayoutMedia::takeFaults()) {
        if (fault.atStart) {
            // Not on air yet: passed over as a row that cannot be played, its frames cut out.
            qint64 skippedNow = 0;
            if (const auto item = g.programitems.takeAt(fault.position, &skippedNow)) {
                if (item->holdAfter) {
                    g.pauseatend = true; // the hold after it follows the item on air
                }
                const bool last = item->end >= PlayoutMedia::length();
                PlayoutMedia::cut(item->start, item->end - item->start);
                // Its automation events go with it; those of the items after it move up.
                Automation::get().withdrawevents(static_cast<double>(item->start),
                                                 static_cast<double>(item->end - item->start));
                g.debugconsole(QStringLiteral("TAVRO DV: Cannot play ") + fault.path
                               + QStringLiteral(": ") + fault.what);
                g.dodiserror(QStringLiteral("Error: LoadFile ") + fault.path);
                Window1::get().passover(skippedNow);
                if (last) {
                    retrynext(); // nothing after it: the next row is loaded at once
                }
                continue;
            }
        }
        const QString text = QStringLiteral("%1 did not play whole: %2")
                                 .arg(QFileInfo(fault.path).fileName(), fault.what);
        g.debugconsole(QStringLiteral("TAVRO DV: ") + text);
        g.dodiserror(QStringLiteral("Error: ") + text);
        m_faultFrames.push_back(fault.position);
    }
}

QString VidIdleC::airedstatus()
{
    const Globals &g = Globals::get();
    const qint64 base = static_cast<qint64>(g.currentmoviebase);
    const qint64 end = static_cast<qint64>(g.currentmovieend);
    bool whole = true;
    std::erase_if(m_faultFrames, [&](qint64 frame) {
        whole = whole && !(frame >= base && frame < end);
        return frame < end;
    });
    return whole ? QStringLiteral("OK") : QStringLiteral("ERR");
}

void VidIdleC::takeoverreached(qint64 position)
{
    bookwhenplayed();
    while (const std::optional<ProgramItem> item =
               Globals::get().programitems.takeReached(position)) {
        itemchange(*item);
    }
}

void VidIdleC::bookwhenplayed()
{
    if (m_unplayedName.isEmpty()) {
        return;
    }
    if (const auto began = PlayoutMedia::firstAired(m_unplayedFrom, m_unplayedTo)) {
        Globals &g = Globals::get();
        g.log_ldt = *began;
        g.log_lname = m_unplayedName;
        m_unplayedName.clear();
    }
}

// The item goes on air: it is announced and shown, and the item before it, which ended when this
// one began, is booked with its own start and length (from when their frames went out).
void VidIdleC::itemchange(const ProgramItem &item)
{
    Globals &g = Globals::get();
    Window1 &w = Window1::get();
    // The item before it ended when this one's first frame came on air. This one is booked from
    // when a frame of it has gone out (a cue may hold it before that).
    const QDateTime began = PlayoutMedia::airedAt(item.start);
    w.bookitemonair(airedstatus(), began);
    const std::optional<QDateTime> played = PlayoutMedia::firstAired(item.start, item.end);
    g.curmode = item.kind;
    g.pauseendflag = false;
    g.currentmoviebase = static_cast<double>(item.start);
    g.currentmovieend = static_cast<double>(item.end);
    if (item.holdAfter) {
        g.pauseatend = true; // a held live event follows: this item pauses at its end
    }
    g.relayNotice(QStringLiteral("CLIPNAME"), {item.name});
    w.mtime_lbl->setText(g.framestodistime(g.currentmovieend - g.currentmoviebase));
    w.current_lbl->setText(item.name);
    g.log_cdt = began;
    m_unplayedName.clear();
    if (played) {
        g.log_ldt = *played;
        g.log_lname = item.name;
    } else {
        m_unplayedName = item.name;
        m_unplayedFrom = item.start;
        m_unplayedTo = item.end;
    }
    const int row = w.markonair(item.itemId, item.row, item.wrap);
    // The row on air stands five rows from the top of the grid.
    if (row >= 0 && w.Autoscroll_bt->isChecked()) {
        w.CSchedList->setScrollPosition(std::max(row - kAutoScrollRowsAbove, 0));
    }
    if (item.wrap) {
        // A new pass through the list: the back-time counts it down from its whole length, the
        // frame on air among those sent, as in the first pass.
        g.startbase = 1.0 - static_cast<double>(item.start);
    }
    // The rows of its pass passed over before it went on air never play: the pass has their time
    // less to play.
    g.startbase += static_cast<double>(item.skippedFrames);
    w.updateshowend(w.secondsleft());
}

// The output held its last frame while nothing was ready to play: said once, with how long.
void VidIdleC::reportdry()
{
    Globals &g = Globals::get();
    for (const PlayoutMedia::DrySpell &spell : PlayoutMedia::takeDrySpells()) {
        if (spell.frames < 1) {
            continue; // material came before the next frame was due: nothing was held
        }
        const QString text =
            QStringLiteral("Program ran dry at %1 for %2: the output held one frame")
                .arg(QLocale().toString(spell.from.time(), QLocale::LongFormat),
                     g.framestodistime(static_cast<double>(spell.frames)));
        g.debugconsole(QStringLiteral("TAVRO DV: ") + text);
        g.dodiserror(QStringLiteral("Error: ") + text);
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
                   if (result == Window1::LoadResult::NotLoaded) {
                       // A hold (or an event without its filler) appends nothing: the row after
                       // it is tried at once, as after a clip that did not load.
                       engine->retrynext();
                   }
                   engine->updateclocks();
                   Window1::get().queueautomation(row, result);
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
                engine->retrynext();
                return;
            }
            Globals &g = Globals::get();
            g.t2 = static_cast<double>(Ticks());
            g.debugconsole(QStringLiteral("TAVRO DV: Time to load ") + Window1::get().nextfile
                           + QLatin1Char(' ') + QString::number(g.t2 - g.t1));
            Window1::get().queueautomation(row, result);
        });
}

void VidIdleC::retry()
{
    m_retryPending = false;
    Window1 &w = Window1::get();
    w.getnextfile();
    // The end of the list is dealt with at once: nothing is in while the rows fail.
    if (w.nextfile.isEmpty()) {
        endoflist();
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
    // A whole pass through the list (or an empty list) appended nothing: looping would only
    // cycle through it again and again. Said once; the list ends as an unlooped one does.
    const bool nothingPlayable = w.failedloads >= w.CSchedList->ListCount();
    if (nothingPlayable) {
        g.debugconsole(QStringLiteral(
            "TAVRO DV: Nothing in the playlist can be played: playout stops at its end"));
        g.dodiserror(QStringLiteral("Error: Nothing in the playlist can be played"));
    }
    if (w.Loop_bt->isChecked() && !nothingPlayable) {
        g.programitems.wrapNext();
        w.doplaythen(
            -1, false, false, [](Window1::LoadResult) { PlayoutMedia::deleteExtraTracks(); });
        return;
    }
    g.videostate = QStringLiteral("STOPPED");
    m_endWait = true;
    holdatend(); // the list's last item plays out: no pause at its end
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
    // Loop ticked again before the last frames went out, with a row that can be played: the list
    // goes round after all, in the state it is in (playing, or paused on its last item).
    if (w.Loop_bt->isChecked() && w.failedloads < w.CSchedList->ListCount()) {
        m_endWait = false;
        const bool playing = PlayoutMedia::isPlaying() || PlayoutMedia::isDry();
        Globals::get().videostate = playing ? QStringLiteral("PLAYING") : QStringLiteral("PAUSED");
        return false;
    }
    // The last items, however short, still get their item changes and fire their events, and
    // those before the last pause at their ends (a held live event between them holds).
    followonair();
    bookwhenplayed();
    updateclocks();
    updatemeters(PlayoutMedia::position());
    const qint64 length = PlayoutMedia::length();
    if (PlayoutMedia::position() >= length) {
        // The list has played out: its last item is booked when its last frame ended.
        w.bookitemonair(airedstatus(), PlayoutMedia::airedAt(length));
        w.markplayedout();
        w.playprogress->value = 0;
        w.dostop();
        endRun();
        return true;
    }
    Sleep(nextpassms(PlayoutMedia::position()));
    return true;
}

void VidIdleC::showclocks()
{
    m_clocksShown = false;
    updateclocks();
}

void VidIdleC::updateclocks()
{
    Globals &g = Globals::get();
    Window1 &w = Window1::get();
    // Play can stand a frame or more before the item on air after it was taken: an output that
    // made a play's first frame late moves the play back by that much, at a loop's turn as at a
    // start. The clocks hold at the item's first frame until play reaches it again, all of them
    // read from the one frame.
    const qint64 position =
        std::max(PlayoutMedia::position(), static_cast<qint64>(g.currentmoviebase));
    g.idletempsec = static_cast<double>(position) - g.currentmoviebase;
    z = g.framestodistime(g.idletempsec);
    // The clocks move together with the elapsed time, each label set only when its text changes
    // (a label set anew is painted anew): one paint for them all ten times a second. The first
    // time this engine shows them they are worked out even when the elapsed time reads as the
    // label already does (a cue holds an item at 00:00.0).
    if (m_clocksShown && z == w.ctime_lbl->text()) {
        updatenextevent(position);
        return;
    }
    m_clocksShown = true;
    const auto show = [](StaticText *label, const QString &text) {
        if (label->text() != text) {
            label->setText(text);
        }
    };
    show(w.ctime_lbl, z);
    g.idletempsec2 = g.currentmovieend - static_cast<double>(position);
    show(w.dtime_lbl, g.framestodistime(std::max(g.idletempsec2, 0.0)));
    // Back-time: frames left in the list, shown as the whole minutes and seconds they last at the
    // standard's exact rate, as the list counts its running time; below zero it shows 00:00.
    tempsec2 = static_cast<double>(w.listlength()) - (static_cast<double>(position) + g.startbase);
    const auto left = static_cast<qint64>(g.secondsOfFrames(std::max(tempsec2, 0.0)));
    g.secsintoclip = static_cast<double>(left);
    // Written out only when its seconds change (once in ten times).
    if (g.mytimescale > 0 && (left != m_backtimeSeconds || z3 != w.backtime_lbl->text())) {
        m_backtimeSeconds = left;
        z3 = backtimetext(left);
        show(w.backtime_lbl, z3);
    }
    // An item of no frames shows no progress rather than dividing by zero.
    const double length = g.currentmovieend - g.currentmoviebase;
    trt = length > 0 ? static_cast<int>(std::lround(g.idletempsec / length * 100.0)) : 0;
    if (trt != w.playprogress->value) {
        w.playprogress->value = trt;
        w.playprogress->Refresh(true);
    }
    updatenextevent(position);
}

QString VidIdleC::backtimetext(qint64 seconds)
{
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void VidIdleC::updatemeters(qint64 position)
{
    if (Globals::get().showaudio) {
        Window1::get().audiometerdis->update();
        m_meterPosition = position;
    }
}

QString VidIdleC::nexteventtext(qint64 position)
{
    const Globals &g = Globals::get();
    const double before = Automation::get().nexteventtime - static_cast<double>(position);
    const QString shown = g.framestodistime(std::max(before, 0.0));
    // A time that reads as no time at all is the event due: no "-".
    return before > 0 && shown != g.framestodistime(0) ? QStringLiteral("-") + shown : shown;
}

void VidIdleC::updatenextevent(qint64 position)
{
    Globals &g = Globals::get();
    const Automation &a = Automation::get();
    if (!g.autowinopen) {
        return;
    }
    if (a.nexteventtime > 0) {
        g.idletempsec2 = static_cast<double>(position) - a.nexteventtime;
        writeNextEventLabel(nexteventtext(position));
        m_countedEvent = a.nexteventtime;
    } else if (m_countedEvent > 0) {
        // The event counted to has fired: its count ends at its frame and stays there until the
        // next event is loaded. One cleared before its frame keeps the count it had.
        if (static_cast<double>(position) >= m_countedEvent) {
            writeNextEventLabel(g.framestodistime(0));
        }
        m_countedEvent = 0;
    }
}
