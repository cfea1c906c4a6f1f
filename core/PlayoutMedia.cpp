#include "core/PlayoutMedia.h"

namespace PlayoutMedia {

qint64 position()
{
    return 0;
}

qint64 length()
{
    return 0;
}

void play() {}

void stop() {}

void setPositionSeconds(double) {}

bool trimToFirstFrame()
{
    return true;
}

void deleteExtraTracks() {}

int trackCount()
{
    return 0;
}

std::shared_ptr<Movie> openClip(const QString &, QString *error)
{
    *error = QStringLiteral("no media layer");
    return nullptr;
}

double durationSeconds(const Movie &)
{
    return 0;
}

bool appendSegment(const Movie &, double, double, QString *error)
{
    *error = QStringLiteral("no media layer");
    return false;
}

} // namespace PlayoutMedia
