#include "console/MeterTrack.h"

// The movie layer does not expose its tracks yet, so every movie reads as one without sound.
QVector<std::shared_ptr<MeterTrack>> meterTracks(Movie &)
{
    return {};
}
