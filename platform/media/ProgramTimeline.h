#pragma once

#include "platform/media/FrameRate.h"
#include "platform/media/Movie.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace media {

class Clip;

// A run of frames of the program movie: length frames of clip from inFrame (frames at the program's
// rate). A segment whose clip is null has played and been released; it renders black.
struct Segment
{
    std::shared_ptr<Clip> clip;
    qint64 start = 0;
    qint64 inFrame = 0;
    qint64 length = 0;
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
};

// The program movie's content and play state, shared between the main thread (which edits and plays
// it) and an output thread (which renders what is on air). Every member is safe from any thread;
// the position is worked out from the program's clock on the main thread.
class ProgramTimeline
{
public:
    explicit ProgramTimeline(FrameRate rate);

    FrameRate rate() const;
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
    // Settles the position (stopping at the end) and releases segments that have played.
    void poll();
    int heldSegmentCount() const;

    // ---- Any thread ----
    PlaySnapshot snapshot() const;
    // The held segments (a copy, for building the renderer's playlist).
    std::vector<Segment> segments() const;

    void setVolume(int volume) { m_volume = volume; }

    int volume() const { return m_volume; }

    // Without a lock: the output's clock thread sets them as each frame goes on air and must never
    // wait on a thread of lower priority.
    void setLevels(AudioLevels levels);
    AudioLevels levels() const;

private:
    qint64 nowMs() const;
    qint64 positionLocked(qint64 nowMs) const;
    void settleLocked(qint64 nowMs);
    void anchorLocked(qint64 frame, qint64 nowMs);
    void releasePlayedLocked(qint64 position);

    mutable std::mutex m_mutex;
    FrameRate m_rate;
    std::deque<Segment> m_segments;
    qint64 m_length = 0;
    bool m_playing = false;
    qint64 m_anchorFrame = 0;
    qint64 m_anchorMs = 0;
    qint64 m_anchorSteadyNs = 0;
    qint64 m_held = 0;
    quint64 m_playGeneration = 1;
    quint64 m_contentGeneration = 1;
    std::atomic<int> m_volume{256};
    std::atomic<quint64> m_levels{0}; // left and right, a float each
};

// The steady clock of the output threads, in nanoseconds.
qint64 steadyNowNs();

} // namespace media
