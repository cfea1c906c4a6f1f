#pragma once

#include <QString>

#include <memory>

class Movie;

// What the playout path needs of the program movie (Globals::activemovie) and of the clips it
// appends. Positions and lengths are frames of the program movie; clip times are seconds of the
// clip. Every call is safe without a program movie: it then reads 0 and changes nothing.
namespace PlayoutMedia {

// The play position (the frame going out) and the length.
qint64 position();
qint64 length();
void play();
void stop();
// Sets the play position in seconds, or in frames; it stays within the movie.
void setPositionSeconds(double seconds);
void setPositionFrames(qint64 frame);
// Cuts the program movie back to its first frame; false when the cut failed.
bool trimToFirstFrame();
// Removes the program movie's tracks beyond its base track count.
void deleteExtraTracks();
int trackCount();

// Opens a clip; nullptr (with the reason) when it cannot be opened.
std::shared_ptr<Movie> openClip(const QString &path, QString *error);
double durationSeconds(const Movie &clip);
// Appends the part of source from startSeconds lasting durationSeconds to the program movie;
// false (with the reason) when nothing was appended.
bool appendSegment(const Movie &source,
                   double startSeconds,
                   double durationSeconds,
                   QString *error);

} // namespace PlayoutMedia
