#include "platform/media/QTTrack.h"

#include "platform/media/Movie.h"

QTTrack::QTTrack(std::weak_ptr<Movie> movie, int index)
    : m_movie(std::move(movie))
    , m_index(index)
{}

void QTTrack::Delete()
{
    if (auto movie = m_movie.lock()) {
        for (int i = 1; i <= movie->TrackCount(); ++i) {
            if (movie->Track(i).get() == this) {
                movie->deleteTrack(i);
                return;
            }
        }
    }
}
