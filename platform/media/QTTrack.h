#pragma once

#include "platform/media/QTSoundSampleDescriptionMBS.h"
#include "platform/media/QTTextSampleDescriptionMBS.h"
#include "platform/media/QTVideoSampleDescriptionMBS.h"

#include <QString>

#include <memory>

class Movie;

// One track of a movie as its description lists it (index from 1). A track handle stays valid after
// its movie is gone; Delete then does nothing.
class QTTrack
{
public:
    explicit QTTrack(std::weak_ptr<Movie> movie = {});
    virtual ~QTTrack() = default;

    // Binds a copied description to its movie.
    void attach(std::weak_ptr<Movie> movie) { m_movie = std::move(movie); }

    // "vide", "soun", "tmcd", "text" or "data".
    QString MediaType;
    bool Enabled = true;
    double DurationSeconds = 0;
    // The sound output this track plays to (0: the default one). Kept, not acted on: the program's
    // sound goes out with the output device.
    qint64 SoundOutputComponentHandle = 0;

    QTVideoSampleDescriptionMBS VideoSampleDescription;
    QTSoundSampleDescriptionMBS SoundSampleDescription;
    QTTextSampleDescriptionMBS TextSampleDescription;
    // The description of any other track (timecode, data).
    QTSampleDescriptionMBS OtherSampleDescription;

    // The track's length in its movie's time units (frames): the program movie's tracks run its
    // whole length; a clip's track its own length (the clip's when the file gives none). 0 once
    // the movie is gone.
    qint64 Duration() const;

    // The sample descriptions of the track's media, from 1: each track here has one, a copy of the
    // kind its media type names. nullptr for an index out of range.
    int MediaSampleDescriptionCount() const { return 1; }

    std::shared_ptr<const QTSampleDescriptionMBS> MediaSampleDescription(int i) const;

    // Removes the track from its movie's description (the program movie keeps what was appended).
    void Delete();

private:
    std::weak_ptr<Movie> m_movie;
};

// The plug-in kit's name for the same track class.
using QTTrackMBS = QTTrack;
