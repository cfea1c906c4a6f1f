#pragma once

#include "tests/media/LateFrames.h"
#include "tests/media/ScreenSoundCheck.h"

#include <QElapsedTimer>

#include <algorithm>

// Starts of the "Screen" output as a station makes them: the output up and sending its held frame
// (silence) while nothing plays, then plays from the program's first frame, each after a stop. A
// play's frames go out on beats of its own, counted from when it starts, while the held frames
// keep the beat of the play before; each play begins at a point of that beat the caller chooses.
// Its sound, the counter clip's, is recorded from the sound server's null sink: each play should
// be heard from the clip's first sample, every sample once.
namespace ScreenStarts {

struct Report
{
    QString failure; // empty when the run could be made
    int starts = 0;
    int runs = 0;    // runs of sound heard: one a start
    int heard = 0;   // starts heard: the first run of sound after each Play
    int runsCut = 0; // of those, ones not from the clip's first sample
    qint64 samplesHeard = 0;
    qint64 corrections = 0;            // single samples dropped or repeated
    qint64 breaks = 0;                 // jumps of the counter inside a play
    qint64 framesLate = 0;             // frames the output skipped
    std::vector<double> playToSoundMs; // each start heard: from Play to its first sample heard
    std::vector<qint64> playedAtNs;    // each start: when Play was called (steady ns)
    std::vector<qint64> stoppedAtNs;   // and when Stop was
    std::vector<qint64> heardAtNs;     // each start heard: when its first sample was heard
    // Jumps of the counter and silences inside a play, frames skipped: each at its time.
    std::vector<ScreenSoundCheck::Miss> misses;
    QStringList notes;
};

// Plays starts times for playMs each, stoppedMs between, the first settleMs after the output
// came up. phasesMs: where in the beat of the play before each play after the first begins (in
// turn, over and over).
inline Report run(SoundServer &server,
                  const QString &folder,
                  bool pal,
                  int starts,
                  const std::vector<int> &phasesMs,
                  int playMs = 3000,
                  int stoppedMs = 1200,
                  int settleMs = 4000)
{
    Report report;
    report.starts = starts;
    const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
    QString why;
    const auto movie = ScreenSoundCheck::counterProgram(folder, pal, 1, &why);
    const std::unique_ptr<VideoOut> out =
        movie ? ScreenSoundCheck::startScreen(server, movie, &why) : nullptr;
    if (!out) {
        report.failure = why;
        return report;
    }
    QTest::qWait(settleMs); // a fixed wait, the scenario's length: the output up, held, a while
    LateFrames lateFrames;

    const qint64 periodNs = rate.nsecsOfFrame(1);
    std::vector<qint64> &playedAtNs = report.playedAtNs;
    for (int start = 0; start < starts; ++start) {
        qint64 atNs = media::steadyNowNs();
        if (start > 0) {
            // The next beat of the play before, a frame on, and the point of it chosen.
            const qint64 beats = (atNs + periodNs - playedAtNs.back()) / periodNs + 1;
            atNs = playedAtNs.back() + beats * periodNs
                   + qint64(phasesMs[size_t(start - 1) % phasesMs.size()]) * 1000000;
            // A wait for a time, not a state: to just before the point chosen, then spinning.
            QTest::qWait(std::max(0, int((atNs - media::steadyNowNs()) / 1000000) - 5));
            while (media::steadyNowNs() < atNs) {
            }
        }
        playedAtNs.push_back(media::steadyNowNs());
        movie->PlayMBS();
        QTest::qWait(playMs); // a fixed wait, the scenario's length: the play
        report.stoppedAtNs.push_back(media::steadyNowNs());
        movie->StopMBS();
        movie->setTimeValue(0);
        QTest::qWait(stoppedMs); // and the stop
    }
    report.framesLate = out->framesLate();
    out->Cease();
    const qint64 ceasedNs = media::steadyNowNs();
    // Heard up to the end: the sound is heard half a second after it is written at the most.
    if (!server.waitUntilHeard(ceasedNs + 500000000)) {
        report.failure = QStringLiteral("the recording stopped");
        return report;
    }
    server.stopRecording();
    for (const LateFrames::Late &l : lateFrames.late()) {
        if (l.frames > 0) { // a held frame put again is only held longer
            report.misses.push_back({ScreenSoundCheck::Miss::Kind::FramesSkipped,
                                     QStringLiteral("%1 frames skipped (%2) at steady %3 ns")
                                         .arg(l.frames)
                                         .arg(l.how)
                                         .arg(l.dueNs),
                                     l.dueNs - periodNs,
                                     l.atNs});
        }
    }

    const ScreenSoundCheck::Counted counted =
        ScreenSoundCheck::countSamples(server, server.recorded(), playedAtNs.front());
    report.samplesHeard = counted.samplesHeard;
    report.corrections = counted.corrections;
    report.breaks = counted.breaks;
    report.runs = int(counted.runs.size());
    report.notes = counted.notes;
    // The start a time falls in: the last Play before it (-1: before the first).
    const auto startAt = [&playedAtNs](qint64 atNs) {
        return int(std::upper_bound(playedAtNs.begin(), playedAtNs.end(), atNs)
                   - playedAtNs.begin())
               - 1;
    };
    // Each start's first run is its sound; a silence after which the same start sounds again
    // broke it.
    int lastStart = -1;
    for (const ScreenSoundCheck::Counted::Run &r : counted.runs) {
        const int start = startAt(r.fromNs);
        if (start < 0 || start == lastStart) {
            continue;
        }
        lastStart = start;
        ++report.heard;
        report.heardAtNs.push_back(r.fromNs);
        report.playToSoundMs.push_back(double(r.fromNs - playedAtNs[size_t(start)]) / 1e6);
        if (r.frame != 0 || r.counter != 0) {
            ++report.runsCut;
            report.notes.append(QStringLiteral("start %1 began at frame %2, sample %3")
                                    .arg(start + 1)
                                    .arg(r.frame)
                                    .arg(r.counter));
        }
    }
    for (size_t i = 0; i < counted.broken.size(); ++i) {
        const ScreenSoundCheck::Counted::Break &b = counted.broken[i];
        const auto next = std::find_if(
            counted.runs.begin(), counted.runs.end(), [&b](auto &r) { return r.fromNs > b.atNs; });
        const bool resumed = next != counted.runs.end() && startAt(next->fromNs) == startAt(b.atNs);
        if (!b.silence || resumed) {
            report.misses.push_back(ScreenSoundCheck::soundBreak(b));
        }
    }
    return report;
}

} // namespace ScreenStarts
