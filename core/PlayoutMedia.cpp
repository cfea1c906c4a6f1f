#include "core/PlayoutMedia.h"

#include "core/Globals.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/Movie.h"

namespace PlayoutMedia {

namespace {

EditableMovie *program()
{
    return Globals::get().activemovie.get();
}

} // namespace

qint64 position()
{
    EditableMovie *movie = program();
    if (!movie) {
        return 0;
    }
    movie->MoviePollMBS();
    return movie->TimeValue();
}

qint64 length()
{
    EditableMovie *movie = program();
    return movie ? movie->TimeDuration() : 0;
}

void play()
{
    if (EditableMovie *movie = program()) {
        movie->PlayMBS();
    }
}

void stop()
{
    if (EditableMovie *movie = program()) {
        movie->StopMBS();
    }
}

void setPositionSeconds(double seconds)
{
    if (EditableMovie *movie = program()) {
        movie->setPosition(seconds);
    }
}

void setPositionFrames(qint64 frame)
{
    if (EditableMovie *movie = program()) {
        movie->setTimeValue(frame);
    }
}

bool trimToFirstFrame()
{
    EditableMovie *movie = program();
    if (!movie) {
        return false;
    }
    movie->setSelectionStartFramesMBS(1);
    movie->setSelectionLengthFramesMBS(movie->TimeDuration() - 1);
    return movie->DeleteMovieSelectionMBS() == 0;
}

void deleteExtraTracks()
{
    Globals::get().deleteextratracks();
}

int trackCount()
{
    EditableMovie *movie = program();
    return movie ? movie->TrackCount() : 0;
}

std::shared_ptr<Movie> openClip(const QString &path, QString *error)
{
    std::shared_ptr<Movie> clip = Movie::open(path, error);
    if (clip) {
        clip->DeleteTimeCodeTracksMBS();
    }
    return clip;
}

double durationSeconds(const Movie &clip)
{
    return clip.DurationMBS();
}

bool appendSegment(const Movie &source, double startSeconds, double durationSeconds, QString *error)
{
    EditableMovie *movie = program();
    if (!movie) {
        *error = QStringLiteral("there is no program movie");
        return false;
    }
    return movie->AppendMovieSegment(source, startSeconds, durationSeconds, error);
}

} // namespace PlayoutMedia
