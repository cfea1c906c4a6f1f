/*
 * Keeps a preview position without a per-frame timer. A start frame and a start time on the
 * program clock give the position whenever it is read, and one clock callback marks the end of the
 * clip.
 */
#include "library/PreviewTransport.h"

#include "platform/media/Movie.h"

#include <algorithm>

PreviewTransport::~PreviewTransport()
{
    cancelEnd();
}

void PreviewTransport::setMovie(std::shared_ptr<Movie> movie)
{
    cancelEnd();
    m_movie = std::move(movie);
    m_playing = false;
    m_startFrame = 0;
}

qint64 PreviewTransport::length() const
{
    return m_movie ? std::max<qint64>(m_movie->DurationFramesMBS(), 0) : 0;
}

qint64 PreviewTransport::TimeMBS() const
{
    if (!m_movie) {
        return 0;
    }
    qint64 frames = m_startFrame;
    if (m_playing) {
        // While playing, the frames elapsed since m_startMs are added. The clamp holds the result
        // at the clip's length even if the end callback comes late.
        frames += m_movie->frameRate().framesInMsecs(Clock::current().msecs() - m_startMs);
    }
    return std::clamp<qint64>(frames, 0, length());
}

void PreviewTransport::setTimeMBS(qint64 frames)
{
    if (!m_movie) {
        return;
    }
    // A seek during play stops, moves and plays again, so the end callback is re-armed for the
    // frames left from the new position.
    const bool playing = m_playing;
    cancelEnd();
    m_playing = false;
    m_startFrame = std::clamp<qint64>(frames, 0, length());
    if (playing) {
        Play();
    }
}

void PreviewTransport::Play()
{
    if (!m_movie || m_playing) {
        return;
    }
    const qint64 left = length() - m_startFrame;
    if (left <= 0) {
        return;
    }
    m_playing = true;
    m_startMs = Clock::current().msecs();
    m_end = Clock::current().callAfter(m_movie->frameRate().msecsOfFrame(left),
                                       [this] { reachedEnd(); });
}

void PreviewTransport::Stop()
{
    // The position is read while still playing, so the frames played so far are kept.
    m_startFrame = TimeMBS();
    m_playing = false;
    cancelEnd();
    if (StopEvent) {
        StopEvent();
    }
}

void PreviewTransport::reachedEnd()
{
    m_end = 0;
    m_playing = false;
    m_startFrame = length();
    if (StopEvent) {
        StopEvent();
    }
}

void PreviewTransport::cancelEnd()
{
    if (m_end) {
        Clock::current().cancel(m_end);
        m_end = 0;
    }
}
