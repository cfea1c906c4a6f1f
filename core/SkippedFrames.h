#pragma once

#include <QDateTime>

#include <optional>

// Frames the output skipped to keep time, or repeated (the frame on air again, when none was made
// in time), or breaks in its sound (its audio device ran dry), told as incidents so that a starved
// machine shows in the logs. The clock tick hands
// over the output's running count: an incident begins at the first tick that finds the count grown
// and is told at the first tick that finds it unchanged; one that goes on is told every kLongestMs,
// so it shows while it lasts.
class SkippedFrames
{
public:
    enum class Kind {
        Skipped,
        Repeated,
        SoundBroke, // counted in breaks, not frames
    };

    struct Incident
    {
        qint64 frames = 0;
        QDateTime from; // the last tick before the first frame was skipped
        Kind kind = Kind::Skipped;

        // "Output skipped 12 frames at 10:00:03 to keep time", or "Output repeated 1 frame at
        // ..." (the time in the long format of the locale; "1 frame" for one); "Output sound
        // broke off 2 times at 10:00:03" for breaks.
        QString text() const;
    };

    static constexpr qint64 kLongestMs = 10000;

    explicit SkippedFrames(Kind kind = Kind::Skipped)
        : m_kind(kind)
    {}

    // What the output did to the frames counted: "skipped" or "repeated" ("broke off": its sound).
    static QString verb(Kind kind);

    // count: the output's count of frames skipped (or repeated) so far; a count lower than the
    // last one is a new output counting from 0.
    std::optional<Incident> tick(qint64 count, const QDateTime &now);

private:
    Kind m_kind;
    qint64 m_seen = 0;
    qint64 m_frames = 0; // of the incident not told yet
    QDateTime m_from;
    QDateTime m_lastTick;
};
