#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Movie;

namespace media {
class FrameCues;
}

// What the playout path needs of the program movie (Globals::activemovie) and of the clips it
// appends. Positions and lengths are frames of the program movie; clip times are seconds of the
// clip. Every call is safe without a program movie: it then reads 0 and changes nothing.
namespace PlayoutMedia {

// The play position (the frame on air: the one the output presents, see ProgramTimeline) and the
// length.
qint64 position();
qint64 length();
void play();
void stop();
bool isPlaying();
// Playing, but the output has not yet shown the play's first frame.
bool firstFrameAwaited();
// Sets the play position in seconds, or in frames; it stays within the movie.
void setPositionSeconds(double seconds);
void setPositionFrames(qint64 frame);
// Cuts the program movie back to its first frame; false when the cut failed.
bool trimToFirstFrame();
// Removes the program movie's tracks beyond its base track count.
void deleteExtraTracks();
int trackCount();

// When frame went out, as a time of day: the frame after the last counts as going out when the
// last one ended; the present moment for a frame not known to have gone out.
QDateTime airedAt(qint64 frame);
// When the first of the frames from..to (excluded) to go out went out, as a time of day; nothing
// while none has (an item a cue holds on its first frames).
std::optional<QDateTime> firstAired(qint64 from, qint64 to);
// While playing, the milliseconds until frame comes on air at the pace of the play under way;
// nothing when it will not (stopped, beyond the end or a hold, the play's first frame awaited).
std::optional<qint64> msecsUntil(qint64 frame);
// Frames in a span of milliseconds at the program's rate.
qint64 framesInMsecs(qint64 ms);

// A time the program movie ran out while it was to play: from when it held its last frame, and
// for how many frames, until material was appended.
struct DrySpell
{
    QDateTime from;
    qint64 frames = 0;
};

// Asked to play, the program movie has run out and holds its last frame.
bool isDry();
// The times it ran dry since the last call, oldest first.
std::vector<DrySpell> takeDrySpells();

// Play stops on frame however late the engine's pass is (a pause at end); -1 for none.
void setHoldFrame(qint64 frame);
// Cuts frames of the program movie from frame (all to its end when frames < 0); false when
// nothing was cut.
bool cut(qint64 frame, qint64 frames = -1);

// A frame of a clip the output could not make (the file gone, cut short or damaged): it held the
// last good frame in its place. atStart: the clip could not be read at its turn.
struct ClipFault
{
    QString path;
    qint64 position = 0;
    bool atStart = false;
    QString what;
};

std::vector<ClipFault> takeFaults();

// Has the output's clock thread write cues as their frames go on air. Returns the play they count
// in while an output's clock says what is on air; nothing when the program's own clock does (no
// output, a manual clock): the cues then wait.
std::optional<quint64> outputCues(const std::shared_ptr<media::FrameCues> &cues);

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
