#pragma once

#include "core/SkippedFrames.h"

#include <QDateTime>
#include <QString>

// What is said of the frames the output skipped to keep time. Every incident goes to the console
// with its count (SkippedFrames tells when). The Error Display is for the operator on air: while
// nothing is on air it is left alone, and on air it gets at most one line a minute with every frame
// skipped on air since its last line: the first incident at once, those that follow within the
// minute together once the minute is up.
class SkipReports
{
public:
    static constexpr qint64 kDisplayEveryMs = 60000;

    // What a tick has to say; an empty text says nothing.
    struct Lines
    {
        QString console;
        QString display;
    };

    // The clock tick. count: the output's count of frames skipped so far (as SkippedFrames takes
    // it); onAir: whether playout is on air (playing or paused on a frame).
    Lines tick(qint64 count, bool onAir, const QDateTime &now);

private:
    SkippedFrames m_incidents;
    // Frames skipped on air not shown yet, in how many incidents, from when.
    qint64 m_heldFrames = 0;
    int m_heldIncidents = 0;
    QDateTime m_heldFrom;
    QDateTime m_lastShown; // invalid before the first line
};
