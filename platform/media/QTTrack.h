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
    QTTrack(std::weak_ptr<Movie> movie, int index);
    virtual ~QTTrack() = default;

    int index() const { return m_index; }

    // Binds a copied description to its movie.
    void attach(std::weak_ptr<Movie> movie, int index)
    {
        m_movie = std::move(movie);
        m_index = index;
    }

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

    // Removes the track from its movie's description (the program movie keeps what was appended).
    void Delete();

private:
    std::weak_ptr<Movie> m_movie;
    int m_index = 0;
};

// The plug-in kit's name for the same track class.
using QTTrackMBS = QTTrack;
