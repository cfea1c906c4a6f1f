/*
 * Wraps the globally active EditableMovie for the playout code as plain functions. Each one
 * fetches the movie through program() and returns a neutral value (0, false, empty, nullopt or the
 * present moment) when there is none. Play, position changes, cuts and appends call changed() so
 * the engine looks again at once; stop and setHoldFrame do not. Times the movie reports in
 * program-clock milliseconds are turned into times of day through Clock. Faults and dry spells are
 * copied from the media types into this namespace's own structs.
 */
#include "core/PlayoutMedia.h"

#include "core/Globals.h"
#include "core/VidIdleC.h"
#include "platform/Clock.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/Movie.h"
#include "platform/media/ProgramTimeline.h"

namespace PlayoutMedia {

namespace {

EditableMovie *program()
{
    // A non-owning pointer into Globals; it is null when there is no program movie.
    return Globals::get().activemovie.get();
}

// A change of play or content can bring the engine's next deadline closer than the pass it has
// timed: it looks again at once.
void changed()
{
    VidIdleC::wakerunning();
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

std::optional<quint64> outputCues(const std::shared_ptr<media::FrameCues> &cues)
{
    EditableMovie *movie = program();
    if (!movie) {
        return std::nullopt;
    }
    // The cues are handed over before outputPlay is read, and the optional play id is passed back
    // unchanged.
    movie->setCues(cues);
    return movie->outputPlay();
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
        changed();
    }
}

bool isPlaying()
{
    EditableMovie *movie = program();
    return movie && movie->isPlaying();
}

bool firstFrameAwaited()
{
    EditableMovie *movie = program();
    if (!movie || !movie->firstFrameAwaited()) {
        return false;
    }
    // The engine hears of the first frame from the output's clock as it is presented, not at its
    // next look.
    movie->callAtFirstFrames(&changed);
    return true;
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
        changed();
    }
}

void setPositionFrames(qint64 frame)
{
    if (EditableMovie *movie = program()) {
        movie->setTimeValue(frame);
        changed();
    }
}

void setHoldFrame(qint64 frame)
{
    if (EditableMovie *movie = program()) {
        movie->setHoldFrame(frame);
    }
}

bool cut(qint64 frame, qint64 frames)
{
    EditableMovie *movie = program();
    // A start at or past the end cuts nothing and does not wake the engine.
    if (!movie || frame >= movie->TimeDuration()) {
        return false;
    }
    movie->setSelectionStartFramesMBS(frame);
    // A negative count means the rest of the movie: with a duration of 100 and frame 40, 60 frames
    // are selected.
    movie->setSelectionLengthFramesMBS(frames < 0 ? movie->TimeDuration() - frame : frames);
    // A return of 0 from the delete counts as success. The engine is woken even when the delete
    // failed.
    const bool cut = movie->DeleteMovieSelectionMBS() == 0;
    changed();
    return cut;
}

std::vector<ClipFault> takeFaults()
{
    std::vector<ClipFault> faults;
    if (EditableMovie *movie = program()) {
        for (const media::ClipFault &f : movie->takeFaults()) {
            // Copied field by field into the namespace's own ClipFault.
            faults.push_back({f.path, f.position, f.atStart, f.what});
        }
    }
    return faults;
}

bool trimToFirstFrame()
{
    // Cuts from frame 1 to the end, keeping frame 0; on a one-frame movie, 1 is not below the
    // duration and the result is false.
    return cut(1);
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

namespace {

// The time of day at a moment of the program's clock (Clock::msecs).
QDateTime timeOfDay(qint64 msecs)
{
    const Clock &clock = Clock::current();
    // Shifts now by the gap between the two clock readings: with the clock at 10000 ms, a moment
    // at 8500 ms maps to 1.5 seconds before now.
    return clock.now().addMSecs(msecs - clock.msecs());
}

} // namespace

QDateTime airedAt(qint64 frame)
{
    if (EditableMovie *movie = program()) {
        if (const auto ms = movie->msecsAtFrame(frame)) {
            return timeOfDay(*ms);
        }
        // When only the previous frame is known, this frame goes out as that one ends: its time
        // plus its length at the program's rate, 40 ms at 25 fps.
        if (const auto last = movie->msecsAtFrame(frame - 1)) {
            const FrameRate rate = movie->frameRate();
            return timeOfDay(*last + rate.msecsOfFrame(frame) - rate.msecsOfFrame(frame - 1));
        }
    }
    return Clock::current().now();
}

std::optional<QDateTime> firstAired(qint64 from, qint64 to)
{
    EditableMovie *movie = program();
    if (!movie) {
        return std::nullopt;
    }
    const std::optional<qint64> ms = movie->firstPlayedMsecs(from, to);
    return ms ? std::optional<QDateTime>(timeOfDay(*ms)) : std::nullopt;
}

std::optional<qint64> msecsUntil(qint64 frame)
{
    EditableMovie *movie = program();
    if (!movie) {
        return std::nullopt;
    }
    const std::optional<qint64> due = movie->msecsDueAt(frame);
    // Both values are program-clock milliseconds, so their difference is the wait from now.
    return due ? std::optional<qint64>(*due - Clock::current().msecs()) : std::nullopt;
}

qint64 framesInMsecs(qint64 ms)
{
    EditableMovie *movie = program();
    return movie ? movie->frameRate().framesInMsecs(ms) : 0;
}

bool isDry()
{
    EditableMovie *movie = program();
    return movie && movie->isDry();
}

std::vector<DrySpell> takeDrySpells()
{
    std::vector<DrySpell> spells;
    if (EditableMovie *movie = program()) {
        for (const media::DrySpell &spell : movie->takeDrySpells()) {
            // The start becomes a time of day, and the length is converted from milliseconds to
            // frames at the program's rate.
            spells.push_back({timeOfDay(spell.startMs), framesInMsecs(spell.lengthMs)});
        }
    }
    return spells;
}

std::shared_ptr<Movie> openClip(const QString &path, QString *error)
{
    std::shared_ptr<Movie> clip = Movie::open(path, error);
    if (clip) {
        // Timecode tracks are removed from each clip as soon as it opens.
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
    const bool appended = movie->AppendMovieSegment(source, startSeconds, durationSeconds, error);
    // The engine is woken whether or not the append succeeded.
    changed();
    return appended;
}

} // namespace PlayoutMedia
