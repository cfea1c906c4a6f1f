#pragma once

#include "platform/Clock.h"

#include <functional>
#include <memory>

class Movie;

// The clip browser's preview transport: the time value (frames) of the previewed clip, moving on
// the program's clock while it plays, and the Stop event when play stops (asked, or at the clip's
// end). The time value is worked out when read; nothing runs per frame.
class PreviewTransport
{
public:
    PreviewTransport() = default;
    ~PreviewTransport();
    PreviewTransport(const PreviewTransport &) = delete;
    PreviewTransport &operator=(const PreviewTransport &) = delete;

    // A new movie (or none): stopped at its first frame, without a Stop event.
    void setMovie(std::shared_ptr<Movie> movie);

    const std::shared_ptr<Movie> &movie() const { return m_movie; }

    // The play position in frames, 0 .. the clip's length; 0 without a movie.
    qint64 TimeMBS() const;
    void setTimeMBS(qint64 frames);

    // 1 while playing, else 0.
    double Rate() const { return m_playing ? 1.0 : 0.0; }

    // Plays from the position; at the end of the clip play stops and Stop is raised. Without a
    // movie, or at the end already, nothing happens.
    void Play();
    // Holds the position and raises Stop.
    void Stop();

    std::function<void()> StopEvent;

private:
    qint64 length() const;
    void cancelEnd();
    void reachedEnd();

    std::shared_ptr<Movie> m_movie;
    bool m_playing = false;
    qint64 m_startFrame = 0; // position when play started, or where it is held
    qint64 m_startMs = 0;    // clock time when play started
    Clock::CallId m_end = 0;
};
