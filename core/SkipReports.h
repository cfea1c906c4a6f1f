#pragma once

#include "core/SkippedFrames.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

// What is said of the frames the output skipped to keep time, of those it repeated (the frame on
// air again when none was made in time) and of the breaks in its sound (its audio device ran dry).
// Every incident goes to the console with its count (SkippedFrames tells when). The Error Display
// is for the operator on air: while nothing is on air it is left alone, and on air it gets at most
// one line a minute of each kind with every frame skipped (or repeated) on air since its last line:
// the first incident at once, those that follow within the minute together once the minute is up.
class SkipReports
{
public:
    static constexpr qint64 kDisplayEveryMs = 60000;

    // What a tick has to say, skips first, breaks last; empty lists say nothing. "skipped",
    // "repeated" or "skipped and repeated": what the console lines tell of frames, empty for none.
    struct Lines
    {
        QStringList console;
        QStringList display;
        QString told;
    };

    // The clock tick. skipped, repeated, breaks: the output's counts of frames skipped and
    // repeated and of breaks in its sound so far (as SkippedFrames takes them); onAir: whether
    // playout is on air (playing or paused on a frame).
    Lines tick(qint64 skipped, qint64 repeated, qint64 breaks, bool onAir, const QDateTime &now);

private:
    // One kind's incidents, and those on air not shown yet: how many frames, in how many
    // incidents, from when.
    struct Told
    {
        explicit Told(SkippedFrames::Kind k)
            : kind(k)
            , incidents(k)
        {}

        SkippedFrames::Kind kind;
        SkippedFrames incidents;
        qint64 heldFrames = 0;
        int heldIncidents = 0;
        QDateTime heldFrom;
        QDateTime lastShown; // invalid before the first line
    };

    static void tell(Told &told, qint64 count, bool onAir, const QDateTime &now, Lines &lines);

    std::array<Told, 3> m_told{Told(SkippedFrames::Kind::Skipped),
                               Told(SkippedFrames::Kind::Repeated),
                               Told(SkippedFrames::Kind::SoundBroke)};
};
