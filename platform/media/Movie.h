#pragma once

// Movies: the stand-in for the old framework's movie classes and the MBS movie extensions, over
// FFmpeg's libraries. No FFmpeg type appears here.
//
// How time works
// - A movie counts time in units of one frame. Its TimeScale is the whole number of frames a second
//   the system counts with (25 for PAL, 30 for NTSC); its frameRate() is the exact rate the frames
//   are paced at (25/1, 30000/1001). TimeValue (the play position) and TimeDuration (the length)
//   are frames; setPosition and DurationMBS are seconds (TimeValue / TimeScale for the program
//   movie, the exact rate for a clip).
// - In and out points of a segment are seconds of the source clip; they become frames of the
//   program movie at the exact rate (FrameRate::framesFromSeconds), so an hour-long NTSC clip is
//   cut where its seconds say.
// - The play position (TimeValue) is the frame on air, one position for everything that follows
//   the program (the engine, the marks, the relay's notices, the as-run log, the clocks,
//   automation). Once every frame has gone out it equals the length.
// - While an output with a clock runs (a DV sink, FireWire, the Screen: VideoOut::HasClock, with
//   SetClock on), the frame on air is the one that output presents. Its clock thread hands frame n
//   of a play to the device at its deadline (n x den/num seconds after play started, steady clock)
//   and publishes it as on air when the device says it is seen and heard: after what waits in the
//   DV queue or on the bus, after the sound stream's latency on the Screen. Until a play's first
//   frame is presented, the frame before it is on air; the time a frame went out is the time it
//   was presented.
// - With no such output (frames paced by the clock alone and never decoded) and on a manual clock
//   in tests, the position is worked out from the program's clock (Clock::current()) when read:
//   frame n after the start of play is on air n x den/num seconds later, counted from the moment
//   play started, never by adding rounded steps. So advancing a manual clock by N ms moves a
//   playing movie on by the whole frames whose deadlines passed (N x num / (1000 x den) when
//   starting on a frame boundary).
// - When every frame has gone out the position equals the length, the movie stops (isPlaying false)
// and
//   holds its last frame. A program movie still asked to play has run dry: it plays on from the
//   first frame appended, at the moment it is appended.
// - Stop (StopMBS) holds the frame on air: the position stays where it is until play resumes.
//   With an output ahead of what it presents (frames queued for a DV sink), that is the frame it
//   was last sent, which it shows once the frames before it have gone out; a cut takes the same
//   frame as the one on air.
//
// Threads: every call here is made on the main thread. Output threads inside the media layer read
// the program movie through its own lock.

#include "platform/media/Clip.h"
#include "platform/media/FrameRate.h"
#include "platform/media/QTTrack.h"

#include <QString>

#include <memory>
#include <vector>

// Sound levels, 0.0 (silence) to 1.0 (full scale) a channel.
struct AudioLevels
{
    double left = 0;
    double right = 0;
};

// A movie: a clip opened from a file, or (EditableMovie) the program movie. A clip knows its
// description (tracks, sample descriptions, size, rate, length) and serves as the source of
// segments.
class Movie : public std::enable_shared_from_this<Movie>
{
public:
    // Opens path as a movie. Returns nullptr (and the reason in error) when the file is missing,
    // is not a movie, has no video, or cannot be decoded.
    static std::shared_ptr<Movie> open(const QString &path, QString *error = nullptr);
    // The kit's open, for describing and previewing a file: a file of sound alone opens too (no
    // picture, its time in frames of 1/25 s). The QuickTime open flags have no meaning here.
    static std::shared_ptr<Movie> OpenAsMovieWithFlagsMBS(const QString &path, int flags);

    virtual ~Movie();
    Movie(const Movie &) = delete;
    Movie &operator=(const Movie &) = delete;

    QString path() const { return m_path; }

    // ---- Time ----
    // Units a second: 25 for PAL, 30 for NTSC (as the system counts).
    int TimeScale() const { return m_timeScale; }

    // The exact rate frames are paced at.
    FrameRate frameRate() const { return m_rate; }

    // Length in frames (time units).
    virtual qint64 TimeDuration() const;

    qint64 DurationFramesMBS() const { return TimeDuration(); }

    // Length in seconds.
    virtual double DurationMBS() const;

    // ---- Description ----
    int TrackCount() const { return int(m_tracks.size()); }

    int TrackCountMBS() const { return TrackCount(); }

    // Track i, from 1; nullptr when there is none.
    std::shared_ptr<QTTrack> Track(int i) const;

    std::shared_ptr<QTTrack> GetTrackIndexMBS(int i) const { return Track(i); }

    // Removes track i (from 1) from the description; an index out of range does nothing.
    virtual void deleteTrack(int i);
    // Removes every timecode track from the description.
    void DeleteTimeCodeTracksMBS();

    // Natural picture size.
    int MovieWidth() const { return m_width; }

    int MovieHeight() const { return m_height; }

    // ---- Sound ----
    // Volume 0 to 256 (256 = unity).
    int VolumeMBS() const { return m_volume; }

    virtual void setVolumeMBS(int volume);

    // The highest levels of the frames that went out of this movie since the last call (those of
    // the last frame when none went out since); zero when nothing plays. Main thread.
    virtual AudioLevels audioLevels() { return {}; }

    // Lets the movie service itself (settle the position, release what has played). Cheap.
    virtual void MoviePollMBS() {}

    // The media layer's handle to the clip behind this movie (null for the program movie).
    std::shared_ptr<media::Clip> clip() const { return m_clip; }

protected:
    Movie() = default;
    void setDescription(const QString &path,
                        FrameRate rate,
                        std::vector<std::shared_ptr<QTTrack>> tracks,
                        int width,
                        int height);

    void setTimeScale(int timeScale) { m_timeScale = timeScale; }

    void setFrameRate(FrameRate rate) { m_rate = rate; }

    std::vector<std::shared_ptr<QTTrack>> &tracks() { return m_tracks; }

private:
    static std::shared_ptr<Movie> open(const QString &path, QString *error, media::Clip::Use use);

    QString m_path;
    FrameRate m_rate;
    int m_timeScale = 25;
    int m_width = 0;
    int m_height = 0;
    int m_volume = 256;
    std::vector<std::shared_ptr<QTTrack>> m_tracks;
    std::shared_ptr<media::Clip> m_clip;
    qint64 m_lengthFrames = 0;
    double m_lengthSeconds = 0;
};
