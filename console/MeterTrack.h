#pragma once

#include <QString>
#include <QVector>

#include <memory>

class Movie;
class PreviewPlayer;

// One track of a movie as the audio meter and the item editor see it: its media type and, for a
// sound track, its equaliser, its level meter (levels 0 to 255, from the media layer's audio
// level filter) and its volume (0 to 512, 256 unity).
class MeterTrack
{
public:
    virtual ~MeterTrack() = default;

    // "soun" for a sound track.
    virtual QString MediaType() const = 0;
    // Sets the equaliser to its default bands; 0 on success, otherwise a result code.
    virtual int SoundSetDefaultEqualizerBands() = 0;
    virtual void setSoundLevelMeteringEnabled(bool on) = 0;
    // The channel count and the present left and right levels.
    virtual void SoundLevelMeterInfo(int &channels, int &left, int &right) = 0;
    // The result code of the track's last call; 0 when it succeeded.
    virtual int Lasterror() const = 0;
    // The track's length in the movie's time unit.
    virtual qint64 Duration() const = 0;
    virtual int TrackVolume() const = 0;
    virtual void setTrackVolume(int volume) = 0;
};

// The tracks of a movie in order (track 1 first); an entry may be null.
QVector<std::shared_ptr<MeterTrack>> meterTracks(Movie &movie);

// The tracks of the clip a preview plays: a sound track's levels are those of the preview's sound
// as it is heard, its volume the preview's level. They stay harmless after the preview is gone.
QVector<std::shared_ptr<MeterTrack>> meterTracks(PreviewPlayer &preview);
