#include "console/MeterTrack.h"

#include "platform/media/Movie.h"

#include <algorithm>
#include <cmath>

namespace {
// A track of a movie, as the meter reads it: the levels are those of the movie's sound as it
// goes out, the volume that of the movie (the program's sound is mixed to one output).
class MovieMeterTrack final : public MeterTrack
{
public:
    MovieMeterTrack(std::weak_ptr<Movie> movie, std::shared_ptr<QTTrack> track)
        : m_movie(std::move(movie))
        , m_track(std::move(track))
    {}

    QString MediaType() const override { return m_track->MediaType; }

    // The sound goes out unequalised: the default bands are flat.
    int SoundSetDefaultEqualizerBands() override { return 0; }

    void setSoundLevelMeteringEnabled(bool on) override { m_metering = on; }

    void SoundLevelMeterInfo(int &channels, int &left, int &right) override
    {
        channels = m_track->SoundSampleDescription.NumberOfChannels;
        left = right = 0;
        const auto movie = m_movie.lock();
        if (!movie || !m_metering) {
            return;
        }
        const AudioLevels levels = movie->audioLevels();
        left = toMeter(levels.left);
        right = toMeter(levels.right);
    }

    int Lasterror() const override { return 0; }

    qint64 Duration() const override
    {
        const auto movie = m_movie.lock();
        return movie ? std::llround(m_track->DurationSeconds * movie->TimeScale()) : 0;
    }

    int TrackVolume() const override
    {
        const auto movie = m_movie.lock();
        return movie ? movie->VolumeMBS() : 0;
    }

    void setTrackVolume(int volume) override
    {
        if (const auto movie = m_movie.lock()) {
            movie->setVolumeMBS(volume);
        }
    }

private:
    static int toMeter(double level) { return std::clamp(int(std::lround(level * 255)), 0, 255); }

    std::weak_ptr<Movie> m_movie;
    std::shared_ptr<QTTrack> m_track;
    bool m_metering = false;
};
} // namespace

QVector<std::shared_ptr<MeterTrack>> meterTracks(Movie &movie)
{
    QVector<std::shared_ptr<MeterTrack>> tracks;
    const std::weak_ptr<Movie> owner = movie.weak_from_this();
    for (int i = 1; i <= movie.TrackCount(); ++i) {
        const auto track = movie.Track(i);
        tracks << (track ? std::make_shared<MovieMeterTrack>(owner, track) : nullptr);
    }
    return tracks;
}
