#pragma once

#include "platform/Thread.h"

struct ProgramItem;

#include <QString>

#include <memory>
#include <vector>

// The playout engine: its passes follow the program movie, change items when the play position
// reaches the end of the item on air, append the next row's item when fewer than two seconds
// remain, pause at the end of an item when asked, fire automation events at their frame and keep
// the clocks. Positions are frames read from the program movie, which the output's clock paces;
// the engine never counts its own passes as time. While playing, each pass is timed to the next
// frame at which it has something to do (an item's start, a pause's lead, an automation event, the
// append, a clock's text or the meters' next read), just after that frame comes on air; a change
// made outside its passes wakes it (wakerunning). At most one engine runs
// (Window1::startengine); it ends itself when playout stops with a clip on air, or when the list
// has run out. Each item appended goes on air in its turn (Globals::programitems), however short.
class VidIdleC : public Thread, public std::enable_shared_from_this<VidIdleC>
{
public:
    static constexpr qint64 kPassMs = 20;
    // The longest the engine sleeps: what no deadline foretells (a dry spell, a clip that went
    // bad) is seen within it. Longer than a tenth of a second, so that the clocks alone time the
    // passes while playing.
    static constexpr qint64 kIdlePassMs = 200;
    // A frame due but not yet presented (the output's clock a little late) is looked for again
    // after this.
    static constexpr qint64 kOverdueMs = 3;
    // Frames a display may lag the item on air: the item before the end at which pause at end
    // stops the program movie.
    static constexpr qint64 kPauseLeadFrames = 3;
    // Rows shown above the row on air when AutoScroll is on.
    static constexpr int kAutoScrollRowsAbove = 5;
    // The meters are read at least once in this many frames, and at every pass that has other
    // work (the clocks' ten a second): 15 reads a second in PAL, 20 in NTSC, each showing the
    // highest level of the frames since the last.
    static constexpr qint64 kMeterFrames = 2;

    VidIdleC();
    ~VidIdleC() override;

    // How many engines are running: never more than one.
    static int runningEngines();
    // A change made outside the engine's passes (a play, a cut, an append, an automation event
    // queued, pause at end asked) may bring its next deadline closer: the running engine looks
    // again at once.
    static void wakerunning();

    // Updates the elapsed, remaining and back-time clocks and the progress bar.
    void updateclocks();
    // The same at once, though the elapsed time still reads as shown: what the list has left
    // changed between its tenths (a row found unplayable).
    void showclocks();
    // The back-time clock's text for whole seconds left in the list: minutes and seconds.
    static QString backtimetext(qint64 seconds);
    // Takes over at once what has gone on air since the last pass, before a stop changes the
    // program movie: an item whose first frames went out is announced and booked.
    void catchup();
    // The same before a cut of the program movie (or a start that skips what is left in it): the
    // item a cue held unplayed goes with it.
    void beforecut();
    // A start of playout from the controller while this engine runs: it carries the new start as
    // a new engine would, with nothing left over from the run before.
    void takeover();

    // A load that appended nothing: the next row is tried at the next pass, at once.
    void retrynext();

    // The end of the list has been reached: the engine waits for its last frames to go out.
    bool listended() const { return m_endWait; }

    // Properties kept for the clocks.
    QString z;
    QString z3;
    int trt = 0;
    double tempsec2 = 0;

protected:
    void pass() override;
    // "THREAD" in the error display: the run has ended; a start of playout makes a new engine.
    void passFailed(const QString &what) override;

private:
    void endRun();
    // The automation panel's count to the head event.
    void updatenextevent(qint64 position);
    // What the automation panel's event clock reads at position while an event is queued: the
    // time to it, "-" before it, or 00:00.0 once its frame is reached (it fires then); an event
    // queued past its frame (one that prepares an item) is due, not a time ago.
    static QString nexteventtext(qint64 position);
    // The audio meter, when shown, takes the levels of the frames up to position.
    void updatemeters(qint64 position);
    // What every pass does with what is on air: a run dry and clips that went bad reported, the
    // pause at end and its hold, the automation due, the item changes reached.
    void followonair();
    void pauseatend(qint64 &position);
    // A pause at end is due for the item on air: asked for and not made yet, unless the item is
    // the list's last, which plays out.
    bool pausedue() const;
    // The frame the output stops on by itself while a pause at end is due (-1 for none).
    void holdatend();
    // The automation events fire at their frames: from the output, or here once the position
    // reaches the head.
    void fireautomation(qint64 position);
    // Clips the output could not read: one at its turn is passed over like a row that cannot be
    // played; one that broke on air is reported once and booked as not aired whole.
    void reportfaults();
    // "OK" for the item on air when it ended, "ERR" when a frame of it could not be made.
    QString airedstatus();
    // Takes over every appended item the play position has reached, in order.
    void takeoverreached(qint64 position);
    void itemchange(const ProgramItem &item);
    // The item on air that a cue holds before its first frame goes out is booked from when it
    // plays.
    void bookwhenplayed();
    void reportdry();
    void appendnext();
    void loadclip();
    void loadlive();
    void retry();
    void endoflist();
    // One pass of the end-of-list wait; false when playout was started again and the pass goes
    // on as an ordinary one.
    bool endwaitpass();
    bool loadinflight() const;
    // How long the engine sleeps after a pass that saw position: until the frame of its next
    // deadline comes on air.
    qint64 nextpassms(qint64 position) const;
    // The next frame after position at which a pass has something to do (nextpassms); position
    // itself when the next pass has work at once.
    qint64 nextdeadline(qint64 position) const;
    // The next frame after position at which a clock shows another text, or the progress bar
    // moves (at most a tenth of a second ahead).
    qint64 nextclockchange(qint64 position) const;

    bool m_started = false;
    qint64 m_appendLead = 0;
    qint64 m_lastTick = -1;
    qint64 m_lastPosition = -1;
    qint64 m_meterPosition = -1; // the position at the meters' last read
    bool m_retryPending = false;
    quint64 m_retryGeneration = 0;
    bool m_endWait = false;
    bool m_clocksShown = false;
    qint64 m_backtimeSeconds = -1; // what the back-time shows, in whole seconds

    double m_countedEvent = 0; // the frame of the event the panel counted to last (0: none)
    quint64 m_waitGeneration = 0;
    // The item on air not played yet (a cue holds it): its name and frames.
    QString m_unplayedName;
    qint64 m_unplayedFrom = 0;
    qint64 m_unplayedTo = 0;
    // Frames of the program the output could not make, until the items holding them are booked.
    std::vector<qint64> m_faultFrames;
};
