#pragma once

#include "platform/media/FrameRate.h"
#include "platform/media/Movie.h"
#include "platform/media/RtMutex.h"

#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace media {

class Clip;
class FrameCues;
class MainThreadWake;

// A run of frames of the program movie: length frames of clip from inFrame (frames at the program's
// rate). A segment whose clip is null has played and been released; it renders black.
struct Segment
{
    std::shared_ptr<Clip> clip;
    qint64 start = 0;
    qint64 inFrame = 0;
    qint64 length = 0;
};

// A time the program ran out while it was to play: from startMs (the program's clock) it held
// its last frame for lengthMs, until material was appended.
struct DrySpell
{
    qint64 startMs = 0;
    qint64 lengthMs = 0;
};

// A frame of a clip that could not be made where it was to play (the file gone, cut short or
// damaged): the output held its last good frame in its place.
struct ClipFault
{
    QString path;
    qint64 position = 0;  // the program frame that could not be made
    bool atStart = false; // the first frame of its segment: the clip could not be read at its turn
    QString what;         // what happened, for the operator
};

// The play state as an output thread needs it: while playing, frame anchorFrame + k goes out at
// anchorSteadyNs + k frame periods (steady clock), up to the last frame, which is then held.
struct PlaySnapshot
{
    bool playing = false;
    qint64 anchorFrame = 0;
    qint64 anchorSteadyNs = 0;
    qint64 held = 0; // the frame on air while stopped
    qint64 length = 0;
    quint64 playGeneration = 0;    // changes with every play, stop and move
    quint64 contentGeneration = 0; // changes with every append and cut
    qint64 holdAt = -1;            // while playing, the frame play stops on; -1 for none
};

// The program movie's content and play state, shared between the main thread (which edits and plays
// it) and an output thread (which renders what is on air). Every member is safe from any thread.
// The position is the frame on air. While an output with a clock runs, it is the frame that output
// last presented (seen and heard), which its clock thread publishes at that moment, and the times
// frames went out are the times they were presented; otherwise (no output, a manual clock in
// tests) it is worked out from the program's clock: frame anchor + k is on air k frame periods
// after play started.
// A movie asked to play that reaches its end holds the last frame and waits: it has run dry, and
// it plays on at the first frame appended, from the moment it is appended. Only a stop ends the
// wish to play.
class ProgramTimeline
{
public:
    explicit ProgramTimeline(FrameRate rate);

    void setRate(FrameRate rate);

    // ---- Main thread ----
    qint64 length() const;
    // Appends frames of clip from inFrame. False when there is nothing to append.
    bool append(std::shared_ptr<Clip> clip, qint64 inFrame, qint64 frames);
    // Deletes frames from start; false when the range is empty or outside the movie.
    bool remove(qint64 start, qint64 frames);
    qint64 position();
    void setPosition(qint64 frame);
    bool playing();
    void setPlaying(bool play);
    // Asked to play, but every frame has gone out: the last one is held.
    bool dry();
    // Playing, and the output's clock has not yet presented the play's first frame: the frame
    // before it is still on air.
    bool firstFrameAwaited();
    // Play stops on frame (a pause at the end of an item, a held live event next), so that no
    // output makes a frame past it however late the main thread is; -1 clears it. Reaching it is
    // a stop: it holds, and play goes on only when asked again.
    void setHoldAt(qint64 frame);
    // The times the movie ran dry and played on again since the last call, oldest first.
    std::vector<DrySpell> takeDrySpells();
    // When frame went out, on the program's clock: a frame has gone out once the play position
    // has passed it. Nothing for a frame not played since the last cut (or too long ago).
    std::optional<qint64> msecsAtFrame(qint64 frame);
    // When the first of the frames from..to (to excluded) to go out went out: nothing when none
    // has gone out since the last cut.
    std::optional<qint64> firstPlayedMsecs(qint64 from, qint64 to);
    // While playing, when frame comes on air at the pace of the play under way, on the program's
    // clock; nothing when it will not (stopped, beyond the end or the hold, or before the output's
    // clock has presented the play's first frame).
    std::optional<qint64> msecsDueAt(qint64 frame);
    // Settles the position (stopping at the end) and releases segments that have played.
    void poll();
    int heldSegmentCount() const;

    // The frames that could not be made since the last call, oldest first.
    std::vector<ClipFault> takeFaults();

    // ---- Any thread ----
    PlaySnapshot snapshot() const;
    // An output made the first frame of the play of playGeneration ns late (a clip still
    // opening): the play starts that much later, its frames counted from then. Not a change of
    // play.
    void delayPlay(quint64 playGeneration, qint64 ns);
    // An output could not make a frame (kept up to a bound until the main thread takes them).
    void reportFault(ClipFault fault);
    // The held segments (a copy, for building the renderer's playlist).
    std::vector<Segment> segments() const;

    void setVolume(int volume) { m_volume = volume; }

    int volume() const { return m_volume; }

    // Any thread: watcher runs after each change of play or content made on the main thread (on
    // that thread, with the timeline free), so an output thread can wait for one instead of looking
    // for it. One watcher at a time; an empty one ends the watching, after any call under way.
    void setWatcher(std::function<void()> watcher);

    // Without a lock: the output's clock thread sets them as each frame goes on air and must never
    // wait on a thread of lower priority.
    void setLevels(AudioLevels levels);
    // The frame an output has just sent, of the play of playGeneration: a pause holds it.
    void setOnAir(qint64 frame, quint64 playGeneration);
    // Main thread: the highest level of each channel over the frames that went on air since the
    // last call, so a meter read every few frames misses no frame's peak; with none since, the
    // levels of the last frame.
    AudioLevels takeLevels();

    // Main thread: whether an output's clock says what is on air (setPresented); off, the program's
    // clock does. Play goes on from the frame on air either way.
    void setOutputClock(bool on);
    // The output's clock thread: frame of the play of playGeneration is seen and heard from atNs
    // (steady clock); the length once the last frame has had its time. The position is published
    // without a lock; the frame's cues are then written, and a play's first frame posted, under
    // m_cuesMutex, which the main thread holds only to set them.
    void setPresented(qint64 frame, quint64 playGeneration, qint64 atNs);
    // Main thread: the cues the output's clock thread writes as it presents their frames (none:
    // nullptr).
    void setCues(std::shared_ptr<FrameCues> cues);
    // Main thread: from now on, as soon as an output's clock presents the first frame of a play,
    // the clock thread posts wake. Its last owner must be on the main thread (it is destroyed
    // there): the timeline may be let go on an output's thread.
    void wakeAtFirstFrames(std::shared_ptr<MainThreadWake> wake);
    // Main thread: while an output's clock says what is on air, the play under way (its
    // generation); nothing while the program's clock does.
    std::optional<quint64> outputPlay() const;

private:
    // A stretch of continuous play: frame went out at ms, and the frames after it at the rate,
    // up to endFrame (excluded), or up to the position (excluded) while it is open (endFrame < 0).
    struct Run
    {
        qint64 frame = 0;
        qint64 ms = 0;
        qint64 endFrame = -1;
        bool timed = true; // false until the output's clock presents its first frame
    };

    // What the output's clock last published: the first and the last frame presented of a play.
    struct Presented
    {
        quint64 playGeneration = 0;
        qint64 firstFrame = 0;
        qint64 firstNs = 0;
        qint64 frame = 0;
        qint64 ns = 0;
    };

    // Calls the watcher when it goes out of scope: made before the lock, it runs after its release.
    struct Announce
    {
        const ProgramTimeline &timeline;
        ~Announce();
    };

    qint64 nowMs() const;
    Presented presented() const;
    std::optional<qint64> presentedLocked() const;
    void timeRunLocked(qint64 nowMs);
    bool reachedLocked(qint64 frame, qint64 nowMs) const;
    qint64 positionLocked(qint64 nowMs) const;
    qint64 onAirLocked(qint64 nowMs) const;
    void settleLocked(qint64 nowMs);
    void anchorLocked(qint64 frame, qint64 nowMs);
    void releasePlayedLocked(qint64 position);
    void closeRunLocked(qint64 atFrame);
    void playOnLocked(qint64 nowMs);

    mutable RtMutex m_mutex;
    FrameRate m_rate;
    std::deque<Segment> m_segments;
    qint64 m_length = 0;
    bool m_playing = false;
    bool m_wantPlay = false;
    qint64 m_dryFromMs = -1; // ran dry at this time while asked to play; -1 when not dry
    std::vector<DrySpell> m_drySpells;
    std::vector<ClipFault> m_faults;
    qint64 m_holdAt = -1;
    std::deque<Run> m_runs;
    qint64 m_anchorFrame = 0;
    qint64 m_anchorMs = 0;
    qint64 m_anchorSteadyNs = 0;
    qint64 m_held = 0;
    bool m_heldOnAir = false; // the held frame went out while playing: play goes on after it
    quint64 m_playGeneration = 1;
    quint64 m_contentGeneration = 1;
    mutable RtMutex m_watcherMutex;
    std::function<void()> m_watcher;
    std::atomic<int> m_volume{256};
    // Left and right, a float each (levels are never negative, so the bits order as the floats
    // do). m_peaks holds the highest since the last takeLevels, or kNoPeaks when none went on air.
    static constexpr quint64 kNoPeaks = ~quint64(0);
    std::atomic<quint64> m_levels{0}; // the last frame's
    std::atomic<quint64> m_peaks{kNoPeaks};
    std::atomic<quint64> m_onAir{0}; // the play generation's low half, then the frame's

    bool m_outputClock = false;
    qint64 m_onAirBefore = 0; // on air when the play began, until its first frame is presented
    // Published by the output's clock thread (one writer) under a sequence count: odd while it
    // writes, so a reader that saw it change reads again.
    std::atomic<quint64> m_presentedSequence{0};
    std::atomic<quint64> m_presentedGeneration{0};
    std::atomic<qint64> m_presentedFirstFrame{0};
    std::atomic<qint64> m_presentedFirstNs{0};
    std::atomic<qint64> m_presentedFrame{0};
    std::atomic<qint64> m_presentedNs{0};
    // The clock thread holds it while it writes the cues of a frame; the main thread only to set
    // them.
    mutable RtMutex m_cuesMutex;
    std::shared_ptr<FrameCues> m_cues;
    std::shared_ptr<MainThreadWake> m_firstFrameWake; // under m_cuesMutex
};

// The steady clock of the output threads, in nanoseconds.
qint64 steadyNowNs();

} // namespace media
