#pragma once

#include "platform/media/Movie.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace media {
class FrameCues;
class MainThreadWake;
class ProgramTimeline;
struct DrySpell;
struct ClipFault;
} // namespace media

// The program movie: one growing sequence of clip segments that plays continuously; its position is
// the frame on air (see Movie.h for how position and time work). It holds the program's segments
// and play state, which the outputs read, and is handed to its users, never global.
// Segments that have played are released, so memory stays flat through a day of playout.
class EditableMovie : public Movie
{
public:
    // Makes an empty program movie of the standard's rate and claims the file path (replacing a
    // file left there). Returns nullptr when the file cannot be made (its folder is missing or
    // read-only).
    static std::shared_ptr<EditableMovie>
    create(const QString &path, FrameRate rate, QString *error = nullptr);
    ~EditableMovie() override;

    // Sets the rate from units a second: 25 (PAL, 25/1) or 30 (NTSC, 30000/1001). Only on an empty
    // movie.
    void setTimeScale(int unitsPerSecond);

    // ---- Content ----
    // Appends durationSeconds of source from startSeconds (seconds of the source, cut at its exact
    // rate). A segment is clipped to the source's end; one of no frames is refused (false, error
    // set).
    [[nodiscard]] bool AppendMovieSegment(const Movie &source,
                                          double startSeconds,
                                          double durationSeconds,
                                          QString *error = nullptr);
    qint64 TimeDuration() const override;
    double DurationMBS() const override;
    // Tracks that appended sources bring beyond the ones already there are added to the
    // description; deleting a track only changes the description, never the content.
    void deleteTrack(int i) override;

    // ---- Selection and cutting ----
    qint64 SelectionStartFramesMBS() const { return m_selectionStart; }

    void setSelectionStartFramesMBS(qint64 frame) { m_selectionStart = frame; }

    qint64 SelectionLengthFramesMBS() const { return m_selectionLength; }

    void setSelectionLengthFramesMBS(qint64 frames) { m_selectionLength = frames; }

    // Deletes the selected frames; 0 on success, -1 when the selection is empty or outside the
    // movie. A position inside or after the cut moves back with it.
    int DeleteMovieSelectionMBS();

    // ---- Play ----
    // The play position in frames: the frame on air; at most TimeDuration().
    qint64 TimeValue() const;
    void setTimeValue(qint64 frame);
    // Moves to the whole frame at seconds (seconds x TimeScale).
    void setPosition(double seconds);

    void PlayMBS() { setRate(1.0); }

    // Stops, holding the frame on air.
    void StopMBS() { setRate(0.0); }

    bool isPlaying() const { return Rate() > 0; }

    // Asked to play, the movie has run out and holds its last frame; it plays on at the first
    // frame appended.
    bool isDry() const;
    // Playing, but its first frame is not yet seen on the output (see ProgramTimeline).
    bool firstFrameAwaited() const;
    // The times it ran dry and played on since the last call: when (msecs of the program's clock)
    // and for how long.
    std::vector<media::DrySpell> takeDrySpells();
    // Play stops on frame, however late the main thread is (see ProgramTimeline); -1 for none.
    void setHoldFrame(qint64 frame);
    // The frames the outputs could not make since the last call (a clip gone bad), oldest first.
    std::vector<media::ClipFault> takeFaults();
    // When frame went out (msecs of the program's clock), if it went out since the last cut.
    std::optional<qint64> msecsAtFrame(qint64 frame) const;
    // When the first of the frames from..to (excluded) to go out went out, if one did.
    std::optional<qint64> firstPlayedMsecs(qint64 from, qint64 to) const;
    // While playing, when frame comes on air (msecs of the program's clock), if it will.
    std::optional<qint64> msecsDueAt(qint64 frame) const;

    // ---- The output's clock (see ProgramTimeline) ----
    // The automation lines the output's clock thread writes as it presents their frames (nullptr:
    // none).
    void setCues(std::shared_ptr<media::FrameCues> cues);
    // While an output's clock says what is on air, the play under way (its generation); nothing
    // while the program's clock does.
    std::optional<quint64> outputPlay() const;
    // From the first call on, call runs on the main thread as soon as an output's clock presents
    // the first frame of a play (later calls change nothing).
    void callAtFirstFrames(std::function<void()> call);

    void setVolumeMBS(int volume) override;
    AudioLevels audioLevels() override;
    void MoviePollMBS() override;

    // How many segments are still held (played ones are released); for tests and the benchmark.
    int heldSegmentCount() const;

    // The media layer's handle on the program's segments and play state (for the outputs).
    std::shared_ptr<media::ProgramTimeline> timeline() const { return m_timeline; }

private:
    EditableMovie();

    // 0 stopped (holding the frame), 1 playing. Any rate above 0 plays at 1.
    double Rate() const;
    void setRate(double rate);

    std::shared_ptr<media::ProgramTimeline> m_timeline;
    // Made and let go on the main thread: the timeline may end on an output's thread.
    std::shared_ptr<media::MainThreadWake> m_firstFrameWake;
    qint64 m_selectionStart = 0;
    qint64 m_selectionLength = 0;
};
