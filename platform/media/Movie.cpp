/*
 * Opens a file as a clip and builds a Movie from the clip's description. Each track is copied and
 * attached to the new movie, then the path, rate, tracks, size and lengths are set. Tracks are
 * numbered from 1, and an out-of-range number gives nullptr or does nothing.
 */
#include "platform/media/Movie.h"

#include "platform/media/Clip.h"

#include <algorithm>

Movie::~Movie() = default;

std::shared_ptr<Movie> Movie::open(const QString &path, QString *error)
{
    return open(path, error, media::Clip::Use::Play);
}

std::shared_ptr<Movie> Movie::open(const QString &path, QString *error, media::Clip::Use use)
{
    // A clip that fails to open gives nullptr, and probe fills error.
    auto clip = media::Clip::probe(path, error, use);
    if (!clip) {
        return nullptr;
    }
    std::shared_ptr<Movie> movie(new Movie);
    const media::ClipDescription &d = clip->description();
    std::vector<std::shared_ptr<QTTrack>> tracks;
    for (const QTTrack &track : d.tracks) {
        // Copied, so attaching the track to this movie leaves the clip's own description as it
        // was.
        auto copy = std::make_shared<QTTrack>(track);
        copy->attach(movie);
        tracks.push_back(std::move(copy));
    }
    movie->setDescription(path, d.rate, std::move(tracks), d.width, d.height);
    movie->m_lengthFrames = d.lengthFrames;
    movie->m_lengthSeconds = d.lengthSeconds;
    movie->m_clip = std::move(clip);
    return movie;
}

// The flags are ignored.
std::shared_ptr<Movie> Movie::OpenAsMovieWithFlagsMBS(const QString &path, int)
{
    return open(path, nullptr, media::Clip::Use::Describe);
}

qint64 Movie::TimeDuration() const
{
    return m_lengthFrames;
}

double Movie::DurationMBS() const
{
    return m_lengthSeconds;
}

std::shared_ptr<QTTrack> Movie::Track(int i) const
{
    if (i < 1 || i > TrackCount()) {
        return nullptr;
    }
    return m_tracks[size_t(i - 1)];
}

void Movie::deleteTrack(int i)
{
    if (i < 1 || i > TrackCount()) {
        return;
    }
    m_tracks.erase(m_tracks.begin() + (i - 1));
}

void Movie::DeleteTimeCodeTracksMBS()
{
    // Walks from the last track to the first so an erase never shifts a track not yet checked:
    // with tracks 1 and 2 both timecode, a forward walk would move track 2 into slot 1 after that
    // erase and skip it.
    for (int i = TrackCount(); i >= 1; --i) {
        if (m_tracks[size_t(i - 1)]->MediaType == QLatin1String("tmcd")) {
            deleteTrack(i);
        }
    }
}

void Movie::setVolumeMBS(int volume)
{
    // For example, 300 becomes 256 and -5 becomes 0.
    m_volume = std::clamp(volume, 0, 256);
}

void Movie::setDescription(const QString &path,
                           FrameRate rate,
                           std::vector<std::shared_ptr<QTTrack>> tracks,
                           int width,
                           int height)
{
    m_path = path;
    m_rate = rate;
    // The time scale is the rate rounded up: 30000/1001 gives (30000 + 1000) / 1001 = 30.
    m_timeScale = rate.timeScale();
    m_tracks = std::move(tracks);
    m_width = width;
    m_height = height;
}
