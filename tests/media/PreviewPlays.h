#pragma once

#include "platform/media/AudioSink.h"
#include "platform/media/Movie.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/PreviewPlayer.h"
#include "platform/media/ProgramTimeline.h"
#include "tests/media/DvFixture.h"
#include "tests/media/FramePattern.h"
#include "tests/support/SoundServer.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <algorithm>

// Plays a preview as an operator goes through clips: plays with Stop and Play between, a jump
// while playing every third play and another clip chosen every fifth, on a sound server's null
// sink that is recorded. Each play's sound is a 1 kHz tone; a 1 ms block without it inside a play
// is a gap (the device ran dry).
namespace PreviewPlays {

constexpr int kPlayMs = 600;

struct Report
{
    QString failure; // empty when the run could be made
    int plays = 0;
    int runs = 0;          // runs of sound heard: as many as plays when none broke up
    qint64 shortestMs = 0; // the shortest run of sound
    qint64 longestMs = 0;  // the longest
    qint64 gapMs = 0;      // silence inside plays: between runs less than a pause apart
    int cutShort = 0;      // runs heard for less than a play but for its lead and a frame

    // Spans of the steady clock (ns), to time misses by.
    struct Span
    {
        qint64 fromNs = 0;
        qint64 toNs = 0;
    };

    std::vector<Span> heard; // each run of sound
    std::vector<Span> gaps;  // each silence inside a play
};

// Starts stress-ng at normal priority keeping perCore processes busy on each processor the machine
// has (twice over by default), each busy percent of the time (in slices of 10 ms), ended by its own
// time-out after seconds should its caller stop; returns once its workers (a process each) run,
// false when it does not start.
inline bool startStressor(QProcess &stressor, int seconds, int perCore = 2, int percent = 100)
{
    const int workers = perCore * QThread::idealThreadCount();
    QStringList arguments = {QStringLiteral("--cpu"),
                             QString::number(workers),
                             QStringLiteral("--timeout"),
                             QString::number(seconds)};
    if (percent < 100) {
        arguments << QStringLiteral("--cpu-load") << QString::number(percent)
                  << QStringLiteral("--cpu-load-slice") << QStringLiteral("10");
    }
    stressor.start(QStringLiteral("stress-ng"), arguments);
    if (!stressor.waitForStarted(5000)) {
        return false;
    }
    const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(stressor.processId());
    return QTest::qWaitFor(
        [&] {
            QFile file(children);
            return file.open(QIODevice::ReadOnly)
                   && file.readAll().simplified().split(' ').size() >= workers;
        },
        10000);
}

// Writes the two clips the plays choose from into folder (before a stressor starts, so that it
// slows the plays, not their making); false when they could not be.
inline bool writeClips(const QString &folder)
{
    return QFile::exists(folder + QStringLiteral("/tone2.dv"))
           || (FramePattern::writeClipWithTone(folder + QStringLiteral("/tone1.mov"), 1, 100, true)
               && !DvFixture::make(folder, QStringLiteral("tone2.dv"), true, 100).isEmpty());
}

// The plays, from the clips in folder (written first where they are not).
inline Report run(SoundServer &server, const QString &folder, int plays)
{
    Report report;
    report.plays = plays;
    const QString clips[] = {folder + QStringLiteral("/tone1.mov"),
                             folder + QStringLiteral("/tone2.dv")};
    if (!writeClips(folder)) {
        report.failure = QStringLiteral("the clips could not be written");
        return report;
    }
    MoviePlayer display;
    display.resize(180, 144);
    PreviewPlayer player;
    player.setDisplay(&display);
    player.setMovie(Movie::open(clips[0]));
    if (!SoundServer::waitForPreviewSound(player)) {
        report.failure = QStringLiteral("the preview's sound never opened");
        return report;
    }
    server.startRecording();
    constexpr int kPauseMs = 250;
    for (int play = 0; play < plays; ++play) {
        if (play % 5 == 4) {
            player.setMovie(Movie::open(clips[play / 5 % 2])); // another clip chosen
        }
        player.setTimeValue(play % 4 * 10);
        player.Play();
        // Fixed waits, the scenario's lengths: each play kPlayMs long, the sound heard measured
        // against it, kPauseMs between plays.
        QTest::qWait(kPlayMs / 2);
        if (play % 3 == 1) {
            player.setTimeValue(60); // a jump while playing goes on sounding
        }
        QTest::qWait(kPlayMs / 2);
        player.Stop();
        QTest::qWait(kPauseMs);
    }
    // The last Stop heard, within a frame or two.
    if (!server.waitUntilHeard(media::steadyNowNs() + 100000000)) {
        report.failure = QStringLiteral("the recording stopped");
        return report;
    }
    server.stopRecording();

    const auto runs = SoundServer::runsOfSound(server.recorded(), 1000, 0);
    report.runs = int(runs.size());
    const auto heardAtNs = [&server](qint64 ms) {
        return server.heardAtNs(ms * SoundServer::kSampleRate / 1000);
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        report.shortestMs =
            i == 0 ? runs[i].lengthMs : std::min(report.shortestMs, runs[i].lengthMs);
        report.longestMs = std::max(report.longestMs, runs[i].lengthMs);
        report.cutShort += runs[i].lengthMs < kPlayMs - media::AudioSink::kLeadMs - 40 ? 1 : 0;
        const qint64 endMs = runs[i].firstMs + runs[i].lengthMs;
        report.heard.push_back({heardAtNs(runs[i].firstMs), heardAtNs(endMs)});
        if (i > 0) {
            const qint64 lastEndMs = runs[i - 1].firstMs + runs[i - 1].lengthMs;
            const qint64 silent = runs[i].firstMs - lastEndMs;
            // Between plays lie the pause and the next play's lead.
            if (silent < kPauseMs + media::AudioSink::kLeadMs - 50) {
                report.gapMs += silent;
                report.gaps.push_back({heardAtNs(lastEndMs), heardAtNs(runs[i].firstMs)});
            }
        }
    }
    return report;
}

} // namespace PreviewPlays
