/*
 * Track handles that reach their movie only through a weak pointer, so each call does nothing or
 * returns 0 once the movie is gone. Delete finds the track by identity, duration derives from
 * seconds or the movie's, and a sample description is copied by media type.
 */
#include "platform/media/QTTrack.h"

#include "platform/media/Movie.h"

QTTrack::QTTrack(std::weak_ptr<Movie> movie)
    : m_movie(std::move(movie))
{}

void QTTrack::Delete()
{
    if (auto movie = m_movie.lock()) {
        // Indexes run from 1; the first entry that is this very object is deleted.
        for (int i = 1; i <= movie->TrackCount(); ++i) {
            if (movie->Track(i).get() == this) {
                movie->deleteTrack(i);
                return;
            }
        }
    }
}

qint64 QTTrack::Duration() const
{
    const auto movie = m_movie.lock();
    if (!movie) {
        return 0;
    }
    if (!movie->clip() || DurationSeconds <= 0) {
        return movie->TimeDuration();
    }
    // Truncates toward zero: 2.5 seconds at time scale 25 gives 62.
    return qint64(DurationSeconds * movie->TimeScale());
}

std::shared_ptr<const QTSampleDescriptionMBS> QTTrack::MediaSampleDescription(int i) const
{
    if (i < 1 || i > MediaSampleDescriptionCount()) {
        return nullptr;
    }
    if (MediaType == QLatin1String("vide")) {
        return std::make_shared<QTVideoSampleDescriptionMBS>(VideoSampleDescription);
    }
    if (MediaType == QLatin1String("soun")) {
        return std::make_shared<QTSoundSampleDescriptionMBS>(SoundSampleDescription);
    }
    if (MediaType == QLatin1String("text")) {
        return std::make_shared<QTTextSampleDescriptionMBS>(TextSampleDescription);
    }
    // Any other media type, such as "tmcd" or "data", gets the plain description.
    return std::make_shared<QTSampleDescriptionMBS>(OtherSampleDescription);
}
