#include "console/MeterTrack.h"

#include "platform/media/Movie.h"
#include "platform/media/PreviewPlayer.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {
// What a meter track has in common: its track's type and channels, and a level meter that reads
// where the track's sound is heard (heardLevels).
class SoundMeterTrack : public MeterTrack
{
public:
    explicit SoundMeterTrack(std::shared_ptr<QTTrack> track)
        : m_track(std::move(track))
    {}

    QString MediaType() const override { return m_track->MediaType; }

    // The sound goes out unequalised: the default bands are flat.
    int SoundSetDefaultEqualizerBands() override { return 0; }

    void setSoundLevelMeteringEnabled(bool on) override { m_metering = on; }

    void SoundLevelMeterInfo(int &channels, int &left, int &right) override
    {
        channels = m_track->SoundSampleDescription.NumberOfChannels;
        const AudioLevels levels = m_metering ? heardLevels() : AudioLevels{};
        left = toMeter(levels.left);
        right = toMeter(levels.right);
    }

    int Lasterror() const override { return 0; }

protected:
    // Zero once the source is gone.
    virtual AudioLevels heardLevels() const = 0;

    const QTTrack &track() const { return *m_track; }

private:
    static int toMeter(double level) { return std::clamp(int(std::lround(level * 255)), 0, 255); }

    std::shared_ptr<QTTrack> m_track;
    bool m_metering = false;
};

// A track of a movie, as the meter reads it: the levels are those of the movie's sound as it
// goes out, the volume that of the movie (the program's sound is mixed to one output).
class MovieMeterTrack final : public SoundMeterTrack
{
public:
    MovieMeterTrack(std::weak_ptr<Movie> movie, std::shared_ptr<QTTrack> track)
        : SoundMeterTrack(std::move(track))
        , m_movie(std::move(movie))
    {}

    qint64 Duration() const override
    {
        const auto movie = m_movie.lock();
        return movie ? std::llround(track().DurationSeconds * movie->TimeScale()) : 0;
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

protected:
    AudioLevels heardLevels() const override
    {
        const auto movie = m_movie.lock();
        return movie ? movie->audioLevels() : AudioLevels{};
    }

private:
    std::weak_ptr<Movie> m_movie;
};

// A track of the clip a preview plays: what the meter reads is what the preview is heard at, the
// volume is the preview's level.
class PreviewMeterTrack final : public SoundMeterTrack
{
public:
    PreviewMeterTrack(PreviewPlayer &preview, std::shared_ptr<QTTrack> track)
        : SoundMeterTrack(std::move(track))
        , m_preview(&preview)
    {}

    qint64 Duration() const override { return track().Duration(); }

    int TrackVolume() const override { return m_preview ? m_preview->volume() : 0; }

    void setTrackVolume(int volume) override
    {
        if (m_preview) {
            m_preview->setVolume(volume);
        }
    }

protected:
    AudioLevels heardLevels() const override
    {
        return m_preview ? m_preview->levels() : AudioLevels{};
    }

private:
    QPointer<PreviewPlayer> m_preview;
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

QVector<std::shared_ptr<MeterTrack>> meterTracks(PreviewPlayer &preview)
{
    QVector<std::shared_ptr<MeterTrack>> tracks;
    if (const std::shared_ptr<Movie> &movie = preview.movie()) {
        for (int i = 1; i <= movie->TrackCount(); ++i) {
            const auto track = movie->Track(i);
            tracks << (track ? std::make_shared<PreviewMeterTrack>(preview, track) : nullptr);
        }
    }
    return tracks;
}
