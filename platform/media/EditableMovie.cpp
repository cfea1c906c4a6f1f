/*
 * The program movie as a front over a ProgramTimeline: create claims the file path and makes the
 * timeline, and nearly every content, play and output-clock call is passed straight through to it,
 * so the segments, position and play state the outputs read live there. Only the track
 * description, the selection bounds, the stored volume and the first-frame wake are kept here.
 * Seconds and units per second are turned into whole frames of the movie's rate before the
 * timeline sees them.
 */
#include "platform/media/EditableMovie.h"

#include "platform/media/Clip.h"
#include "platform/media/MainThreadWake.h"
#include "platform/media/ProgramTimeline.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

EditableMovie::EditableMovie() = default;

EditableMovie::~EditableMovie()
{
    if (m_timeline) {
        // Unhooking first means the timeline, which is shared and may outlive this movie on an
        // output's thread, drops its copy of the wake now, so the wake's last release happens with
        // this movie's member.
        m_timeline->wakeAtFirstFrames(nullptr); // the wake goes here, on the main thread
    }
}

std::shared_ptr<EditableMovie>
EditableMovie::create(const QString &path, FrameRate rate, QString *error)
{
    // The program movie lives in memory; the file only marks the place, as the old program movie
    // file did. One left from an earlier run is replaced.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) {
            *error = file.errorString();
        }
        return nullptr;
    }
    file.close();
    std::shared_ptr<EditableMovie> movie(new EditableMovie);
    // PAL gets 720x576; any other rate gets 720x480.
    movie->setDescription(path, rate, {}, 720, rate == FrameRate::pal() ? 576 : 480);
    movie->m_timeline = std::make_shared<media::ProgramTimeline>(rate);
    return movie;
}

void EditableMovie::setTimeScale(int unitsPerSecond)
{
    // Any value but 25 picks NTSC, so 24 and 30 both give 30000/1001.
    const FrameRate rate = unitsPerSecond == 25 ? FrameRate::pal() : FrameRate::ntsc();
    setFrameRate(rate);
    // The base class gets the rate's own time scale, not unitsPerSecond as passed.
    Movie::setTimeScale(rate.timeScale());
    m_timeline->setRate(rate);
}

bool EditableMovie::AppendMovieSegment(const Movie &source,
                                       double startSeconds,
                                       double durationSeconds,
                                       QString *error)
{
    // Sets the error when asked for one and gives false, so each refusal below is one line.
    auto fail = [error](const QString &why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    const auto clip = source.clip();
    if (!clip) {
        return fail(QStringLiteral("the source is not a clip"));
    }
    if (!std::isfinite(startSeconds) || !std::isfinite(durationSeconds)) {
        return fail(QStringLiteral("the segment's times are not numbers"));
    }
    // Frames of the program movie, at its exact rate; the clip's own length in the same frames.
    const FrameRate rate = frameRate();
    const qint64 clipFrames = rate.framesFromSeconds(clip->description().lengthSeconds);
    // Both ends are clamped to the clip: a negative start becomes 0 and an end past the clip
    // becomes its length. For example, at 25 frames a second with a 4 s clip, start 2 and duration
    // 3 give in 50 and out 100 rather than 125, so 50 frames are appended.
    const qint64 in = std::clamp<qint64>(rate.framesFromSeconds(startSeconds), 0, clipFrames);
    const qint64 out =
        std::clamp<qint64>(rate.framesFromSeconds(startSeconds + durationSeconds), in, clipFrames);
    // Catches a start at or past the clip's end, and a duration of zero or less.
    if (out <= in) {
        return fail(QStringLiteral("the segment has no frames"));
    }
    // The timeline may refuse the segment too; the caller gets the same message.
    if (!m_timeline->append(clip, in, out - in)) {
        return fail(QStringLiteral("the segment has no frames"));
    }
    // Tracks a source brings beyond ours join the description.
    for (int i = TrackCount() + 1; i <= source.TrackCount(); ++i) {
        auto track = std::make_shared<QTTrack>(*source.Track(i));
        track->attach(weak_from_this());
        tracks().push_back(std::move(track));
    }
    return true;
}

qint64 EditableMovie::TimeDuration() const
{
    return m_timeline->length();
}

double EditableMovie::DurationMBS() const
{
    // For example, 250 frames at a time scale of 25 give 10.0 seconds.
    return double(TimeDuration()) / double(TimeScale());
}

void EditableMovie::deleteTrack(int i)
{
    // Only the description changes: what was appended stays in the program.
    Movie::deleteTrack(i);
}

int EditableMovie::DeleteMovieSelectionMBS()
{
    // The selection goes over as frames; the timeline's true or false becomes 0 or -1.
    return m_timeline->remove(m_selectionStart, m_selectionLength) ? 0 : -1;
}

qint64 EditableMovie::TimeValue() const
{
    return m_timeline->position();
}

void EditableMovie::setTimeValue(qint64 frame)
{
    m_timeline->setPosition(frame);
}

void EditableMovie::setPosition(double seconds)
{
    // Whole time units, as the movie counts them (a tiny allowance for 0.1 x 30 in binary).
    setTimeValue(qint64(std::floor(seconds * TimeScale() + 1e-9)));
}

double EditableMovie::Rate() const
{
    return m_timeline->playing() ? 1.0 : 0.0;
}

void EditableMovie::setRate(double rate)
{
    // Any positive rate plays; zero or a negative rate stops.
    m_timeline->setPlaying(rate > 0);
}

bool EditableMovie::isDry() const
{
    return m_timeline->dry();
}

bool EditableMovie::firstFrameAwaited() const
{
    return m_timeline->firstFrameAwaited();
}

std::vector<media::DrySpell> EditableMovie::takeDrySpells()
{
    return m_timeline->takeDrySpells();
}

void EditableMovie::setHoldFrame(qint64 frame)
{
    m_timeline->setHoldAt(frame);
}

std::vector<media::ClipFault> EditableMovie::takeFaults()
{
    return m_timeline->takeFaults();
}

std::optional<qint64> EditableMovie::msecsAtFrame(qint64 frame) const
{
    return m_timeline->msecsAtFrame(frame);
}

std::optional<qint64> EditableMovie::msecsDueAt(qint64 frame) const
{
    return m_timeline->msecsDueAt(frame);
}

std::optional<qint64> EditableMovie::firstPlayedMsecs(qint64 from, qint64 to) const
{
    return m_timeline->firstPlayedMsecs(from, to);
}

void EditableMovie::setCues(std::shared_ptr<media::FrameCues> cues)
{
    m_timeline->setCues(std::move(cues));
}

std::optional<quint64> EditableMovie::outputPlay() const
{
    return m_timeline->outputPlay();
}

void EditableMovie::callAtFirstFrames(std::function<void()> call)
{
    // Only the first call takes effect; the functions of later calls are dropped.
    if (!m_firstFrameWake) {
        m_firstFrameWake = std::make_shared<media::MainThreadWake>(std::move(call));
        m_timeline->wakeAtFirstFrames(m_firstFrameWake);
    }
}

void EditableMovie::setVolumeMBS(int volume)
{
    Movie::setVolumeMBS(volume);
    // The timeline gets the volume the base class stored, not the argument as passed.
    m_timeline->setVolume(VolumeMBS());
}

AudioLevels EditableMovie::audioLevels()
{
    return m_timeline->takeLevels();
}

void EditableMovie::MoviePollMBS()
{
    m_timeline->poll();
}

int EditableMovie::heldSegmentCount() const
{
    return m_timeline->heldSegmentCount();
}
