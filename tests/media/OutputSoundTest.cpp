#include "platform/media/AudioDevice.h"
#include "platform/media/AudioSink.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/PreviewPlayer.h"
#include "tests/media/FramePattern.h"
#include "tests/media/PreviewPlays.h"
#include "tests/media/ScreenSoundCheck.h"
#include "tests/media/ScreenStarts.h"
#include "tests/media/ToneClips.h"
#include "tests/support/CoreHold.h"
#include "tests/support/ProcessFreezer.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Witness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <numeric>
#include <sched.h>
#include <thread>

namespace {

// Sound as a listener hears it: a sound server of the test's own plays into a null sink whose
// monitor the test records. These tests run on the system clock, as the sound does.
class OutputSoundTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        QString why;
        if (!server.startForPreviews(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        Witness::watch();
    }

    // Whether other programs keep every core busy while a test runs.
    enum class Load { Quiet, Busy };
    void ridesOutStalls(Load load);

    // When block ms (1 ms each) of the recording was heard.
    qint64 heardAtMs(qint64 ms) const
    {
        return server.heardAtNs(ms * SoundServer::kSampleRate / 1000);
    }

    // A silence heard inside a play: the device ran dry, its writer held up for the sound's lead
    // and a frame before the silence was heard.
    static void missBreak(qint64 fromNs, qint64 toNs)
    {
        Witness::miss(
            QStringLiteral("a silence of %1 ms in the sound").arg((toNs - fromNs) / 1000000),
            fromNs - kDryNs,
            toNs);
    }

    // A play heard from fromNs to toNs for other than expectedMs, give or take slackMs: its sound
    // began late, or ended early or late.
    static void expectHeardFor(qint64 fromNs, qint64 toNs, qint64 expectedMs, qint64 slackMs)
    {
        const qint64 heardMs = (toNs - fromNs) / 1000000;
        if (std::abs(heardMs - expectedMs) > slackMs) {
            Witness::miss(
                QStringLiteral("a play heard for %1 ms, not %2").arg(heardMs).arg(expectedMs),
                fromNs - kDryNs,
                toNs);
        }
    }

    // Whether the recording sounds all through count samples from first: a silence there is a
    // miss (a break, which would lower the tone's level measured over them). A clip's own silence
    // between its neighbours' measured spans is left be.
    bool soundsThrough(const std::vector<short> &recording, qint64 first, qint64 count) const
    {
        const auto runs = SoundServer::runsOfSound(recording, 1000, 0);
        const qint64 fromMs = first * 1000 / SoundServer::kSampleRate;
        const qint64 toMs = (first + count) * 1000 / SoundServer::kSampleRate;
        bool through = true;
        for (size_t i = 1; i < runs.size(); ++i) {
            const qint64 silentFromMs = runs[i - 1].firstMs + runs[i - 1].lengthMs;
            if (silentFromMs < toMs && runs[i].firstMs > fromMs) {
                missBreak(heardAtMs(silentFromMs), heardAtMs(runs[i].firstMs));
                through = false;
            }
        }
        return through;
    }

    // Each play of a preview run heard whole: as many runs of sound as plays, each silence inside
    // one a miss; with lengths, each play not split by a silence heard for as long as it played.
    static void expectPlaysWhole(const PreviewPlays::Report &report, bool lengths)
    {
        ASSERT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
        EXPECT_EQ(report.runs - int(report.gaps.size()), report.plays) << "plays heard as one";
        for (const PreviewPlays::Report::Span &gap : report.gaps) {
            missBreak(gap.fromNs, gap.toNs);
        }
        const auto split = [&report](const PreviewPlays::Report::Span &run) {
            return std::any_of(report.gaps.begin(), report.gaps.end(), [&run](const auto &gap) {
                return gap.toNs == run.fromNs || gap.fromNs == run.toNs;
            });
        };
        // The whole play is heard from a lead after Play, but for a frame; Stop is heard within a
        // frame or two.
        for (const PreviewPlays::Report::Span &run : report.heard) {
            if (lengths && !split(run)) {
                expectHeardFor(run.fromNs,
                               run.toNs,
                               PreviewPlays::kPlayMs - media::AudioSink::kLeadMs + 30,
                               70);
            }
        }
    }

    // Why a screen run with its grab cannot be had here, or nothing.
    static QString whyNoScreenRun()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            return QStringLiteral("runs on an X screen (scripts/with-window-manager.sh)");
        }
        QString why;
        return ScreenGrab::enoughCores(&why) ? QString() : why;
    }

    // What a screen run of seconds showed, for a failure's message.
    static std::string shownTrace(const ScreenSoundCheck::Report &report, int seconds)
    {
        return QStringLiteral("load %1, worst %2 ms, %3 of %4 pictures shown\n%5")
            .arg(ScreenSoundCheck::loadAverage())
            .arg(report.worstOffsetMs)
            .arg(report.picturesShown)
            .arg(seconds * 25)
            .arg(report.beyond.join(QLatin1Char('\n')))
            .toStdString();
    }

    // Each timing miss of a screen run goes to the witness.
    static void tellWitness(const ScreenSoundCheck::Report &report)
    {
        for (const ScreenSoundCheck::Miss &m : report.misses) {
            tellWitness(m);
        }
    }

    static void tellWitness(const ScreenSoundCheck::Miss &m)
    {
        if (m.drawnOnTime) {
            if (m.grabHeldToNs > m.grabHeldFromNs) {
                Witness::watchHeld(m.grabHeldFromNs, m.grabHeldToNs);
            }
            Witness::missOfTheWatch(m.what, m.fromNs, m.toNs);
        } else if (m.core >= 0) {
            Witness::missOnCore(m.what, m.fromNs, m.toNs, m.core, m.sleptOn);
        } else {
            Witness::miss(m.what, m.fromNs, m.toNs);
        }
    }

    // The span of a recording from its first sample of sound (above -30 dBFS) on: {first, count}.
    static std::pair<qint64, qint64> sounding(const std::vector<short> &recording)
    {
        qint64 first = 0;
        const qint64 samples = qint64(recording.size() / 2);
        while (first < samples && std::abs(recording[size_t(first) * 2]) < 1000) {
            ++first;
        }
        return {first, samples - first};
    }

    // Expects the tone of kind, at its level on both channels, in count samples from first.
    static void expectTone(const std::vector<short> &recording,
                           qint64 first,
                           qint64 count,
                           const ToneClips::Kind &kind)
    {
        for (const int channel : {0, 1}) {
            EXPECT_NEAR(
                ToneClips::pitchHz(recording, first, count, channel), kind.hz, kind.hz / 200.0)
                << "channel " << channel + 1;
            EXPECT_NEAR(
                ToneClips::levelDb(recording, first, count, channel), ToneClips::kToneDb, 0.5)
                << "channel " << channel + 1;
        }
    }

    static constexpr qint64 kDryNs = (media::AudioSink::kLeadMs + 40) * qint64(1000000);

    // The frames of a counter clip heard in sound (its right channel names each sample's frame),
    // in turn, each with its samples.
    static std::vector<std::pair<int, qint64>> framesHeard(const std::vector<short> &sound)
    {
        std::vector<std::pair<int, qint64>> heard;
        for (size_t i = 0; i + 1 < sound.size(); i += 2) {
            if (sound[i + 1] <= 0) {
                continue;
            }
            if (heard.empty() || heard.back().first != sound[i + 1] - 1) {
                heard.emplace_back(sound[i + 1] - 1, 0);
            }
            ++heard.back().second;
        }
        return heard;
    }

    SoundServer server;
    QTemporaryDir media;
};

TEST_F(OutputSoundTest, TheSoundServersDevicesAreListedAndTheDefaultNamedOnce)
{
    const auto outputs = media::AudioDevice::outputs();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].name, SoundServer::sinkName());
    EXPECT_EQ(outputs[1].name, SoundServer::secondSinkName());
    EXPECT_EQ(outputs[1].description, QStringLiteral("SecondOut"));
    QString error;
    EXPECT_FALSE(media::AudioDevice::open(QStringLiteral("no such device"), 60, &error));
    EXPECT_FALSE(error.isEmpty());

    PreviewPlayer first;
    PreviewPlayer second;
    const QString clip = media.filePath(QStringLiteral("tone.mov"));
    ASSERT_TRUE(FramePattern::writeClipWithTone(clip, 1, 10, true));
    first.setMovie(Movie::open(clip));
    second.setMovie(Movie::open(clip));
    // Each opens its sink aside, both at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.soundOpen() && second.soundOpen(); }, 10000));
    EXPECT_TRUE(first.audioSink()->hasDevice());
    EXPECT_TRUE(second.audioSink()->hasDevice());
    EXPECT_EQ(console.filter(QStringLiteral("Preview: sound on ")).size(), 1);
    EXPECT_EQ(console.filter(QStringLiteral("Preview: no audio device")).size(), 0);
}

// The device counts a break each time it runs dry while it sounds what was written: not at the
// end of the silence it plays as it opens, nor after a flush; again after each new start. The
// server tells of the stream running dry in turn, so a break counted wrongly before a start's own
// shows as one too many once that one is counted.
TEST_F(OutputSoundTest, ADeviceCountsEachBreakInItsSound)
{
    QString why;
    const auto device = media::AudioDevice::open(SoundServer::sinkName(), 60, &why);
    ASSERT_TRUE(device) << why.toStdString();
    const std::vector<qint16> tenth(size_t(media::AudioDevice::kSampleRate / 10 * 2), 1000);
    const qint64 count = qint64(tenth.size() / 2);
    device->write(tenth.data(), count);
    device->flush();
    // A fixed wait: flushed, the stream runs dry within its lead and a tenth, and that is no break;
    // nothing tells that it did not count one but the time it would have taken.
    QTest::qWait(300);
    for (int start = 1; start <= 2; ++start) {
        device->write(tenth.data(), count);
        ASSERT_TRUE(QTest::qWaitFor([&] { return device->breaks() >= start; }, 2000))
            << "start " << start << ": no break counted";
        EXPECT_EQ(device->breaks(), start)
            << "start " << start << ": one counted at the end of open's silence or after the flush";
    }
}

// Each kind of clip previews at its own pitch and level, as recorded from the device: its sound
// resampled from its own rate to the device's, its channels 1 and 2 the pair heard, a mono clip at
// unity on both.
TEST_F(OutputSoundTest, EveryKindOfClipPreviewsAtItsPitchAndLevel)
{
    PreviewPlayer player;
    for (const ToneClips::Kind &kind : ToneClips::kinds()) {
        SCOPED_TRACE(kind.name);
        const QString path = ToneClips::make(media.path(), kind, 25);
        ASSERT_FALSE(path.isEmpty());
        player.setMovie(Movie::open(path));
        ASSERT_TRUE(SoundServer::waitForPreviewSound(player));
        bool ended = false;
        player.StopEvent = [&ended] { ended = true; };
        server.startRecording();
        player.Play();
        ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; })) << "never played to its end";
        ASSERT_TRUE(server.waitUntilHeard(media::steadyNowNs() + 100000000)); // its last frame
        server.stopRecording();
        const std::vector<short> recording = server.recorded();
        const auto [first, count] = sounding(recording);
        // Half a second of the second's sound, past its first frames and before its last.
        ASSERT_GE(count, 36000);
        if (soundsThrough(recording, first + 9600, 24000)) {
            expectTone(recording, first + 9600, 24000, kind);
        }
    }
}

// Each play, stop, jump and change of clip once reset the device's stream, which the server
// granted less room each time until the sound broke up; and a writer held up by a busy machine
// longer than the lead let the device run dry. Thirty plays in one process, with jumps and changes
// of clip between, each heard whole: every 1 ms of each play carries the tone.
TEST_F(OutputSoundTest, ThirtyPreviewPlaysEachSoundWhole)
{
    expectPlaysWhole(PreviewPlays::run(server, media.path(), 30), true);
}

// Once a preview plays, its sound goes on without the main thread: held up longer than the lead
// (a big paint, a schedule loaded), it breaks neither the sound nor the clip's end. Each case holds
// the main thread while the preview plays and expects one run of sound, the play's whole.
TEST_F(OutputSoundTest, APreviewSoundsWholeWhileTheMainThreadIsHeld)
{
    struct Case
    {
        const char *name;
        int frames;
        std::vector<std::pair<int, int>> holds; // {from, for} in ms after Play
        int stopMs;                             // Stop after Play
        int soundMs;                            // the sound heard
    };

    const Case cases[] = {
        {"held twice in a play",
         100,
         {{200, 500}, {1100, 500}},
         2200,
         2200 - media::AudioSink::kLeadMs},
        {"held past the clip's end", 25, {{300, 1200}}, 2000, 1000},
    };
    const QString clip = media.filePath(QStringLiteral("tone.mov"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FramePattern::writeClipWithTone(clip, 1, c.frames, true));
        MoviePlayer display;
        display.resize(180, 144);
        PreviewPlayer player;
        player.setDisplay(&display);
        player.setMovie(Movie::open(clip));
        ASSERT_TRUE(SoundServer::waitForPreviewSound(player));
        int stops = 0;
        player.StopEvent = [&stops] { ++stops; };
        server.startRecording();
        player.Play();
        for (const auto &[from, span] : c.holds) {
            QTimer::singleShot(from, [span = span] {
                QElapsedTimer held;
                held.start();
                while (held.elapsed() < span) {
                }
            });
        }
        QTest::qWait(c.stopMs); // a fixed wait, the scenario's length: the holds fall inside it
        const bool ended = c.stopMs > c.frames * 40;
        EXPECT_EQ(stops, ended ? 1 : 0) << "the end raises Stop once";
        EXPECT_EQ(player.TimeValue() == c.frames, ended);
        player.Stop();
        ASSERT_TRUE(server.waitUntilHeard(media::steadyNowNs() + 100000000)); // Stop heard
        server.stopRecording();

        const auto runs = SoundServer::runsOfSound(server.recorded(), 1000, 0);
        ASSERT_FALSE(runs.empty()) << "never heard";
        for (size_t i = 1; i < runs.size(); ++i) {
            missBreak(heardAtMs(runs[i - 1].firstMs + runs[i - 1].lengthMs),
                      heardAtMs(runs[i].firstMs));
        }
        expectHeardFor(heardAtMs(runs.front().firstMs),
                       heardAtMs(runs.back().firstMs + runs.back().lengthMs),
                       c.soundMs,
                       40);
    }
}

// The sound a playing preview carries on is the play's own, frame after frame, each whole and every
// sample once: from Play's place, then the jump's, until a jump to the end. The counter clip's
// right channel names each sample's frame.
TEST_F(OutputSoundTest, APreviewSoundsItsFramesInOrderThroughAJump)
{
    const QString clip = media.filePath(QStringLiteral("counter.mov"));
    ASSERT_TRUE(ScreenSoundCheck::writeCounterClip(clip));
    PreviewPlayer player;
    player.setMovie(Movie::open(clip));
    ASSERT_TRUE(SoundServer::waitForPreviewSound(player));
    player.setTimeValue(10);
    server.startRecording();
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.TimeValue() >= 25; })); // 15 frames played
    player.setTimeValue(100);
    // Through frame 145: 45 frames, 1.8 s, on from the jump.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.TimeValue() >= 145; }));
    const qint64 endNs = media::steadyNowNs();
    // A jump to the end: what waits plays out, no more.
    player.setTimeValue(player.movie()->DurationFramesMBS());
    // Heard past the sound written ahead, and more.
    ASSERT_TRUE(server.waitUntilHeard(endNs + (media::AudioSink::kLeadMs + 300) * 1000000LL));
    server.stopRecording();

    const std::vector<short> sound = server.recorded();
    const std::vector<std::pair<int, qint64>> heard = framesHeard(sound);
    ASSERT_GE(heard.size(), 40u);
    qint64 last = qint64(sound.size() / 2) - 1;
    while (last > 0 && sound[size_t(last) * 2 + 1] <= 0) {
        --last;
    }
    if (server.heardAtNs(last) - endNs > (media::AudioSink::kLeadMs + 80) * 1000000LL) {
        Witness::miss(QStringLiteral("sound went on %1 ms after the jump to the end")
                          .arg((server.heardAtNs(last) - endNs) / 1000000),
                      endNs,
                      server.heardAtNs(last));
    }
    EXPECT_EQ(heard.front().first, 10);
    int jumps = 0;
    for (size_t i = 1; i < heard.size(); ++i) {
        const int from = heard[i - 1].first;
        const int to = heard[i].first;
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(from).arg(to).toStdString());
        jumps += to == 100 && from < 100 ? 1 : 0;
        EXPECT_TRUE(to == from + 1 || to == 100) << "a frame lost, repeated or out of place";
        if (i + 1 < heard.size()) { // the last is cut short by Stop
            EXPECT_EQ(heard[i].second, ScreenSoundCheck::kSamplesAFrame);
        }
    }
    EXPECT_EQ(jumps, 1);
}

// The same beside a stressor that keeps the processors busy twice over: the main thread waits its
// turn, the sound goes on from the decoder's thread at the output's priority.
TEST_F(OutputSoundTest, ThirtyPreviewPlaysEachSoundWholeBesideAStressor)
{
    ASSERT_TRUE(PreviewPlays::writeClips(media.path()));
    QProcess stressor;
    // Past its time-out the plays go on unstressed: a slow machine passes, never hangs.
    ASSERT_TRUE(PreviewPlays::startStressor(stressor, 90))
        << "stress-ng did not start (scripts/install-deps.sh installs it)";
    const PreviewPlays::Report report = PreviewPlays::run(server, media.path(), 30);
    stressor.terminate();
    stressor.waitForFinished(5000);
    expectPlaysWhole(report, false);
}

// The first Play of a preview, pressed as its clip is set while its device still opens, starts once
// the device is open and is heard from the clip's first frame, every frame whole and in turn.
TEST_F(OutputSoundTest, APlayPressedWhileTheDeviceOpensIsHeardFromItsFirstFrame)
{
    const QString clip = media.filePath(QStringLiteral("counter.mov"));
    ASSERT_TRUE(ScreenSoundCheck::writeCounterClip(clip));
    server.startRecording();
    PreviewPlayer player;
    player.setMovie(Movie::open(clip));
    player.Play();
    EXPECT_FALSE(player.soundOpen()) << "open before Play: the test shows no Play that waits";
    EXPECT_EQ(player.Rate(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.TimeValue() >= 30; }, 10000));
    player.Stop();
    ASSERT_TRUE(server.waitUntilHeard(media::steadyNowNs())) << "the recording stopped";
    server.stopRecording();

    const std::vector<std::pair<int, qint64>> heard = framesHeard(server.recorded());
    ASSERT_GE(heard.size(), 25u);
    EXPECT_EQ(heard.front().first, 0);
    for (size_t i = 1; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].first, heard[i - 1].first + 1) << "a frame lost or repeated";
        if (i + 1 < heard.size()) { // the last is cut short by Stop
            EXPECT_EQ(heard[i].second, ScreenSoundCheck::kSamplesAFrame);
        }
    }
}

// A Stop, a Play and another clip while the sound server is held (stopped for a second, as a busy
// machine holds it) hold up no pass of the main thread: each asks the stream to drop what waits,
// and the decoder's thread waits for the server before it writes the next play's sound, which is
// heard once the server runs again.
TEST_F(OutputSoundTest, APreviewsStopAndPlayWaitOnNoHeldServer)
{
    const QString clip = media.filePath(QStringLiteral("tone.mov"));
    ASSERT_TRUE(FramePattern::writeClipWithTone(clip, 1, 100, true));
    PreviewPlayer player;
    player.setMovie(Movie::open(clip));
    ASSERT_TRUE(SoundServer::waitForPreviewSound(player));
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.levels().left > 0.05; })) << "never heard";

    const qint64 server = this->server.processId();
    ASSERT_EQ(::kill(pid_t(server), SIGSTOP), 0);
    // The hold's length, the scenario's, kept by a thread of its own: the main thread may be held.
    std::thread thaw([server] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::kill(pid_t(server), SIGCONT);
    });
    const qint64 fromNs = media::steadyNowNs();
    player.Stop();
    player.setTimeValue(20);
    player.Play();
    player.Stop();
    player.setMovie(Movie::open(clip));
    player.Play();
    const qint64 toNs = media::steadyNowNs();
    thaw.join();
    if (toNs - fromNs > 50000000) {
        Witness::miss(QStringLiteral("the main thread held %1 ms by a held sound server")
                          .arg((toNs - fromNs) / 1000000),
                      fromNs,
                      toNs);
    }
    // Heard again once the server runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.levels().left > 0.05; })) << "never heard";
    player.Stop();
}

// A preview shows each picture when its sound is heard: the sound is written a lead ahead, and the
// picture waits for it. The clip's pictures name their frame and its sound carries the frame's
// number, so each picture seen is found in the recording.
TEST_F(OutputSoundTest, APreviewShowsEachPictureWhenItsSoundIsHeard)
{
    const QString clip = media.filePath(QStringLiteral("counter.mov"));
    ASSERT_TRUE(ScreenSoundCheck::writeCounterClip(clip));
    MoviePlayer display;
    display.resize(180, 144);
    PreviewPlayer player;
    player.setDisplay(&display);
    player.setMovie(Movie::open(clip));
    ASSERT_TRUE(SoundServer::waitForPreviewSound(player));
    server.startRecording();
    player.Play();
    std::vector<std::pair<int, qint64>> shown; // frame, steady ns
    QElapsedTimer playing;
    playing.start();
    while (playing.elapsed() < 3000) { // a fixed length: three seconds of pictures
        QTest::qWait(1);               // a poll step: each picture seen within a millisecond
        const int code = FramePattern::codeOf(display.currentFrame());
        if (code >= 0 && (shown.empty() || code % 2048 != shown.back().first)) {
            shown.emplace_back(code % 2048, media::steadyNowNs());
        }
    }
    player.Stop();
    ASSERT_TRUE(server.waitUntilHeard(media::steadyNowNs()));
    server.stopRecording();

    // When each frame's sound began, by the frame's number on the right.
    const std::vector<short> sound = server.recorded();
    std::map<int, qint64> heardAtNs;
    for (size_t i = 0; i + 1 < sound.size(); i += 2) {
        if (sound[i + 1] > 0) {
            heardAtNs.emplace(sound[i + 1] - 1, server.heardAtNs(qint64(i / 2)));
        }
    }
    std::vector<double> offsetsMs;              // sound heard after the picture was shown
    for (size_t i = 1; i < shown.size(); ++i) { // the first is the frame held before play
        if (const auto heard = heardAtNs.find(shown[i].first); heard != heardAtNs.end()) {
            offsetsMs.push_back(double(heard->second - shown[i].second) / 1e6);
        }
    }
    ASSERT_GE(offsetsMs.size(), 50u);
    std::nth_element(
        offsetsMs.begin(), offsetsMs.begin() + long(offsetsMs.size() / 2), offsetsMs.end());
    EXPECT_NEAR(offsetsMs[offsetsMs.size() / 2], 0, 25) << "the median, in ms";
}

// What a viewer sees and hears of the screen output over 15 s (TAVRODV_SCREEN_SECONDS, which
// scripts/bench.sh sets to a minute), from a grab of the screen and a recording of the sink: the
// 4:3 picture pillarboxed on a 16:10 screen, every sample once and no gap, on average each picture
// within 10 ms of its sound, every picture shown and each within a frame of its sound. The X
// server, the grabbing ffmpeg and the recorder run at the output's real-time priority where
// allowed, so a busy machine starves none of them. One thing no program can hide remains: a machine
// that holds every real-time thread of every process at once (a shared virtual machine does, 20 to
// 120 ms about once in two minutes, quiet or busy). The picture being put then is late; the ones
// due meanwhile are passed over, not shown late. Such a picture, late or unseen, is a miss the
// witness excuses only when it saw the machine stall then. It needs an X screen: CTest runs it on
// one of 1600 x 1000 (OutputSoundTest.OnAnXScreen).
TEST_F(OutputSoundTest, TheScreenOutputShowsEachPictureWhenItsSoundIsHeard)
{
    if (const QString why = whyNoScreenRun(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    const int seconds = qEnvironmentVariableIsSet("TAVRODV_SCREEN_SECONDS")
                            ? qEnvironmentVariableIntValue("TAVRODV_SCREEN_SECONDS")
                            : 15;
    ASSERT_GE(seconds, 5);
    const ScreenSoundCheck::Report report = ScreenSoundCheck::run(server, media.path(), seconds);
    ASSERT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
    SCOPED_TRACE(QStringLiteral("load %1, worst %2 ms, mean %3 ms, %4 beyond a frame, %5 of %6 "
                                "pictures shown, %7 breaks\n%8")
                     .arg(ScreenSoundCheck::loadAverage())
                     .arg(report.worstOffsetMs)
                     .arg(report.meanOffsetMs)
                     .arg(report.beyondAFrame)
                     .arg(report.picturesShown)
                     .arg(seconds * 25)
                     .arg(report.breaks)
                     .arg(report.beyond.join(QLatin1Char('\n')))
                     .toStdString());
    const QSize screen = QGuiApplication::primaryScreen()->size();
    if (screen == QSize(1600, 1000)) {
        EXPECT_EQ(report.picture, QRect(133, 0, 1333, 1000));
    }
    EXPECT_EQ(report.barsLit, 0) << "the picture was stretched over the bars";
    EXPECT_GE(report.picturesMatched, report.picturesShown - 2);
    EXPECT_LE(std::abs(report.meanOffsetMs), 10.0);
    EXPECT_GE(report.samplesHeard, qint64(seconds - 1) * 48000);
    EXPECT_EQ(report.corrections, 0) << "samples dropped or repeated";
    EXPECT_GE(report.picturesShown + report.picturesUnseen,
              seconds * 25 - ScreenSoundCheck::kUnshownAtStop);
    tellWitness(report); // pictures late or unseen, breaks in the sound, frames skipped
}

// The machine stalled now and then, every process held at once (a shared virtual machine holds
// them for up to 120 ms; here 150 ms, at a different point of a frame each time): the sound rides
// it out with every sample heard once and in its turn, no frame is skipped, the program knows
// when each picture's sound is heard all through, and only the pictures due while the machine
// stood may come late. The stalls made here excuse nothing; others the witness saw do. Busy, other
// programs at normal priority keep every core of the machine busy nine tenths of the time, in
// slices of 10 ms: a virtual machine's host may hold back one that asks for the whole of every
// core (one here held a core 100 ms at a time, some ten times a second), and in such stalls the
// witness excuses every miss, so that no run would be judged.
void OutputSoundTest::ridesOutStalls(Load load)
{
    if (const QString why = whyNoScreenRun(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    QProcess stressor;
    const auto endStressor = qScopeGuard([&stressor] {
        stressor.terminate(); // its workers end with it
        stressor.waitForFinished(5000);
    });
    // Past its time-out the run goes on quiet: a slow machine fails on its checks, never hangs.
    if (load == Load::Busy) {
        ASSERT_TRUE(PreviewPlays::startStressor(stressor, 90, 1, 90))
            << "stress-ng did not start (scripts/install-deps.sh installs it)";
    }
    ProcessFreezer machine;
    QString why;
    if (!machine.start(&why)) {
        GTEST_SKIP() << why.toStdString();
    }
    ASSERT_TRUE(machine.add(server.processId(), &why)) << why.toStdString();
    ASSERT_TRUE(machine.add(QCoreApplication::applicationPid(), &why)) << why.toStdString();
    // Five stalls, three beside the load (each a run the machine's stalls may hold the grab in).
    const int kSeconds = load == Load::Busy ? 12 : 20;
    constexpr int kStallMs = 150;
    constexpr qint64 kCatchUpSoundNs = 120000000;  // three frames
    constexpr qint64 kThawMs = 10;                 // a thaw on time, its helper's wake and write
    std::vector<std::pair<qint64, qint64>> stalls; // held from, to (steady ns)
    QStringList heldMs;                            // each stall's length from freeze to thaw
    const ScreenSoundCheck::Report report =
        ScreenSoundCheck::run(server, media.path(), kSeconds, 0, [&](int second) {
            if (second % 3 == 0 && second < kSeconds - 2) {
                // A fixed wait: the stall placed somewhere else in the frame each time.
                QThread::usleep(uint(second * 7919 % 40000));
                const qint64 from = media::steadyNowNs();
                ProcessFreezer::Held held;
                ASSERT_TRUE(machine.hold(kStallMs, &why, &held)) << why.toStdString();
                stalls.emplace_back(from, media::steadyNowNs());
                heldMs << QString::number(double(held.thawedNs - held.frozenNs) / 1e6, 'f', 1);
                // The stall as made is the test's; a thaw later than that, the machine's (it held
                // the helper that thaws), and the witness sees every thread of the program held.
                Witness::caused(
                    from,
                    std::min(stalls.back().second, held.frozenNs + (kStallMs + kThawMs) * 1000000));
            }
        });
    ASSERT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
    // The program's account of when each picture's sound is heard, but for the first pictures
    // due as the machine runs again: the sound server, held with the program, goes on again a
    // little apart from it, and such a picture has been heard up to half a frame early (within
    // two frames of the stall's end; on a busy machine, three).
    double worstHeardMinusDueMs = 0;
    qint64 worstDueNs = 0;
    for (const auto &[dueNs, ms] : report.heardMinusDueMs) {
        const bool catchingUp = std::any_of(
            stalls.begin(), stalls.end(), [at = dueNs, catchUp = kCatchUpSoundNs](auto s) {
                return at >= s.first && at <= s.second + catchUp;
            });
        if (!catchingUp && std::abs(ms) > std::abs(worstHeardMinusDueMs)) {
            worstHeardMinusDueMs = ms;
            worstDueNs = dueNs;
        }
    }
    // Where that picture was due against the stalls: the time since the last one ended.
    qint64 sinceStallNs = -1;
    for (const auto &[from, to] : stalls) {
        sinceStallNs = worstDueNs > to ? worstDueNs - to : sinceStallNs;
    }
    const QString figures =
        QStringLiteral("load %1, worst %2 ms, mean %3 ms, %4 beyond a frame, %5 of %6 pictures "
                       "shown, worst heard - due %7 ms (due %8 ms after a stall ended, -1: before "
                       "the first); the stalls %9 ms from freeze to thaw")
            .arg(ScreenSoundCheck::loadAverage())
            .arg(report.worstOffsetMs)
            .arg(report.meanOffsetMs)
            .arg(report.beyondAFrame)
            .arg(report.picturesShown)
            .arg(kSeconds * 25)
            .arg(worstHeardMinusDueMs)
            .arg(sinceStallNs < 0 ? -1.0 : double(sinceStallNs) / 1e6, 0, 'f', 1)
            .arg(heldMs.join(QStringLiteral(", ")));
    std::printf("%s\n", qPrintable(figures)); // for the runs' tables (docs/performance.md)
    SCOPED_TRACE(
        (figures + QLatin1Char('\n') + report.beyond.join(QLatin1Char('\n'))).toStdString());
    ASSERT_EQ(stalls.size(), size_t((kSeconds - 3) / 3));
    EXPECT_EQ(report.corrections, 0) << "samples dropped or repeated";
    EXPECT_LE(std::abs(worstHeardMinusDueMs), 10.0);
    EXPECT_LE(std::abs(report.meanOffsetMs), 10.0);
    // While the machine was held, the pictures due were passed over, and two may be seen late:
    // the one being put as it stopped, and the one due as it went on again, whose making it held
    // (its put comes after its time when the stall ends just before it). Until half a second
    // after it, as the program's threads and the X server catch up with the pictures it held,
    // puts may come late and pictures not made in time are passed over; the grab sees whether any
    // picture shown is late enough to tell. Any other miss (a frame skipped, a break in the
    // sound, a picture late or unseen elsewhere) is the witness's to judge.
    using Kind = ScreenSoundCheck::Miss::Kind;
    constexpr int kLateAStall = 2;
    constexpr qint64 kCatchUpNs = 500000000;
    std::vector<int> latePictures(stalls.size(), 0);
    for (const ScreenSoundCheck::Miss &m : report.misses) {
        bool allowed = false;
        for (size_t i = 0; i < stalls.size() && !allowed; ++i) {
            const bool during = m.fromNs <= stalls[i].second && m.toNs >= stalls[i].first;
            const bool after =
                m.fromNs <= stalls[i].second + kCatchUpNs && m.toNs >= stalls[i].first;
            allowed =
                ((m.kind == Kind::PutLate || (m.kind == Kind::PicturesUnseen && m.passedOver))
                 && after)
                || (during && m.kind == Kind::PicturesUnseen)
                || (during && m.kind == Kind::PictureBeyondAFrame && latePictures[i] < kLateAStall);
            latePictures[i] += allowed && m.kind == Kind::PictureBeyondAFrame ? 1 : 0;
        }
        if (!allowed) {
            tellWitness(m);
        }
    }
}

TEST_F(OutputSoundTest, TheScreenOutputRidesOutStallsOfTheMachine)
{
    ridesOutStalls(Load::Quiet);
}

TEST_F(OutputSoundTest, TheScreenOutputRidesOutStallsOfABusyMachine)
{
    ridesOutStalls(Load::Busy);
}

// The main thread held a fifth of a second now and then (a slow paint elsewhere, a dialog's work)
// costs the screen nothing: each picture is still shown, on time with its sound, and no gap; a
// miss is excused only in a stall of the whole machine that the witness saw.
TEST_F(OutputSoundTest, TheScreenOutputKeepsTimeWhileTheMainThreadIsHeld)
{
    if (const QString why = whyNoScreenRun(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    constexpr int kSeconds = 12;
    const ScreenSoundCheck::Report report =
        ScreenSoundCheck::run(server, media.path(), kSeconds, 200);
    ASSERT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
    SCOPED_TRACE(shownTrace(report, kSeconds));
    EXPECT_GE(report.picturesShown + report.picturesUnseen,
              kSeconds * 25 - ScreenSoundCheck::kUnshownAtStop);
    tellWitness(report);
}

// The thread that makes the pictures held where it stood now and then, as a virtual machine
// holds one of its cores for 20 to 120 ms (here 150 ms, its core taken by a thread of the test
// above the program's priority): each picture is still put on time and shown with its sound, and
// the output sends every frame and sample. The pictures come a quarter of a second before they are
// due, so those that came meanwhile are made once it runs again. The holds made here excuse
// nothing; other stalls the witness saw do. The sound server is kept off the held core: its main
// thread, of normal priority, takes in the program's sound, and woken for that core while every
// other core is busy it would wait out the hold there, the sound running dry.
TEST_F(OutputSoundTest, TheScreenOutputKeepsTimeWhileItsMakingThreadIsHeld)
{
    if (const QString why = whyNoScreenRun(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    const int core = CoreHold::spareCore();
    ASSERT_GE(core, 0);
    QString why;
    if (qint64 from = 0, to = 0; !CoreHold::hold(core, 0, &from, &to, &why)) {
        GTEST_SKIP() << why.toStdString(); // no real-time priority here
    }
    constexpr int kSeconds = 10;
    constexpr int kHoldMs = 150;
    int holds = 0;
    const ScreenSoundCheck::Report report =
        ScreenSoundCheck::run(server, media.path(), kSeconds, 0, [&](int second) {
            if (second == 1) {
                ASSERT_TRUE(CoreHold::pin(
                    QString::fromLatin1(media::ScreenOutput::kMakingThreadName), core, &why))
                    << why.toStdString();
                ASSERT_TRUE(CoreHold::keepOff(server.processId(), core, &why)) << why.toStdString();
            }
            if (second % 3 == 1 && second < kSeconds - 1) {
                // A fixed wait: the hold placed somewhere else in the frame each time.
                QThread::usleep(uint(second * 7919 % 40000));
                qint64 from = 0;
                qint64 to = 0;
                ASSERT_TRUE(CoreHold::hold(core, kHoldMs, &from, &to, &why)) << why.toStdString();
                Witness::caused(from, to);
                ++holds;
            }
        });
    ASSERT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
    SCOPED_TRACE(shownTrace(report, kSeconds));
    ASSERT_EQ(holds, 3);
    EXPECT_EQ(report.corrections, 0) << "samples dropped or repeated";
    EXPECT_GE(report.picturesShown + report.picturesUnseen,
              kSeconds * 25 - ScreenSoundCheck::kUnshownAtStop);
    tellWitness(report); // pictures put late or unseen, breaks in the sound, frames skipped
}

// A station's starts on the Screen output: the output up and holding its frame in silence, then a
// play from the program's first frame, stopped and played from the first frame again, each play
// beginning at another point of the beat the held frames keep (the play before's). On a sink that
// keeps the system's time each play is heard from the clip's first sample, every sample once, and
// the time from Play to the first sound stays within a frame from start to start: the stream
// keeps the delay it has at a start, and silence takes back what a start added.
TEST_F(OutputSoundTest, EachStartOfTheScreenOutputSoundsEverySampleOnce)
{
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        QTemporaryDir folder;
        const ScreenStarts::Report r =
            ScreenStarts::run(server, folder.path(), pal, 6, {3, 30, 12, 21});
        ASSERT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
        QStringList delays;
        for (size_t i = 0; i < r.playToSoundMs.size(); ++i) {
            delays << QStringLiteral("%1 ms (Play at steady %2 ns)")
                          .arg(r.playToSoundMs[i], 0, 'f', 1)
                          .arg(r.playedAtNs[i]);
        }
        SCOPED_TRACE(QStringLiteral("load %1, Play to sound %2, %3 frames skipped\n%4")
                         .arg(ScreenSoundCheck::loadAverage())
                         .arg(delays.join(QStringLiteral(", ")))
                         .arg(r.framesLate)
                         .arg(r.notes.join(QLatin1Char('\n')))
                         .toStdString());
        ASSERT_EQ(r.heard, r.starts);
        EXPECT_EQ(r.corrections, 0) << "samples dropped or repeated";
        const bool skipped = std::any_of(r.misses.begin(), r.misses.end(), [](const auto &m) {
            return m.kind == ScreenSoundCheck::Miss::Kind::FramesSkipped;
        });
        if (!skipped) { // a start's first frame skipped is heard cut
            EXPECT_EQ(r.runsCut, 0);
        }
        for (const ScreenSoundCheck::Miss &m : r.misses) {
            tellWitness(m);
        }
        // From Play to sound within a frame from start to start: while they spread wider, the
        // start furthest from the others' middle is a miss, held up between the stop before it
        // and its sound.
        const double spreadMs = (pal ? 40.0 : 1001.0 / 30) + 15;
        std::vector<size_t> kept(r.playToSoundMs.size());
        std::iota(kept.begin(), kept.end(), 0);
        const auto delay = [&r](size_t start) { return r.playToSoundMs[start]; };
        for (;;) {
            std::sort(
                kept.begin(), kept.end(), [&](size_t a, size_t b) { return delay(a) < delay(b); });
            if (delay(kept.back()) - delay(kept.front()) <= spreadMs) {
                break;
            }
            const double middle = delay(kept[kept.size() / 2]);
            const bool fastest = middle - delay(kept.front()) > delay(kept.back()) - middle;
            const size_t start = fastest ? kept.front() : kept.back();
            kept.erase(fastest ? kept.begin() : kept.end() - 1);
            Witness::miss(QStringLiteral("start %1 heard %2 ms after Play, the others within "
                                         "%3 ms of %4 ms")
                              .arg(start + 1)
                              .arg(delay(start), 0, 'f', 1)
                              .arg(spreadMs, 0, 'f', 1)
                              .arg(middle, 0, 'f', 1),
                          start == 0 ? r.playedAtNs[0] - ScreenSoundCheck::kAfterStallNs
                                     : r.stoppedAtNs[start - 1],
                          r.heardAtNs[start]);
        }
    }
}

// A program of every kind of clip, a second each, sounds through the Screen output at each clip's
// own pitch and level.
TEST_F(OutputSoundTest, EveryKindOfClipSoundsAtItsPitchAndLevelOnTheScreenOutput)
{
    const std::vector<ToneClips::Kind> kinds = ToneClips::kinds();
    auto movie =
        EditableMovie::create(media.filePath(QStringLiteral("program.mov")), FrameRate::pal());
    for (const ToneClips::Kind &kind : kinds) {
        auto clip = Movie::open(ToneClips::make(media.path(), kind, 30));
        ASSERT_TRUE(clip) << kind.name;
        ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, 1.0));
    }
    VideoOutComponent component;
    for (int i = 0; i < component.flavorcount(); ++i) {
        if (component.Name(i) == QStringLiteral("Screen")) {
            component.UseDefault(i, 0);
        }
    }
    VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
    out.setAudioDevice(SoundServer::sinkName());
    ASSERT_TRUE(out.Open());
    out.setMovie(movie);
    server.startRecording();
    ASSERT_TRUE(out.Commence());
    movie->PlayMBS();
    // Played to its end, as heard (the output's clock is the sound's).
    ASSERT_TRUE(QTest::qWaitFor([&] { return movie->TimeValue() >= movie->TimeDuration(); },
                                int(kinds.size()) * 1000 + 5000));
    ASSERT_TRUE(server.waitUntilHeard(media::steadyNowNs() + 100000000));
    out.Cease();
    server.stopRecording();

    const std::vector<short> recording = server.recorded();
    const qint64 first = sounding(recording).first;
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].name);
        // The middle of the clip's second: clear of its neighbours wherever the sound started.
        const qint64 middle = first + qint64(i) * 48000 + 12000;
        if (soundsThrough(recording, middle, 24000)) {
            expectTone(recording, middle, 24000, kinds[i]);
        }
    }
}

// Whose miss a picture seen more than a frame from its sound, or never seen, is: the watch's (the
// grab's or the X server's, excused by a stall of any core) only where the program drew it within a
// frame of its sound, or put it on time and the X server was slow to draw it; put late or early,
// the program's.
TEST(ScreenSoundCheckTest, APictureSeenLateOrUnseenIsTheWatchsMissOnlyWhereTheProgramPutItOnTime)
{
    constexpr qint64 kMs = 1000000;

    struct Case
    {
        const char *what;
        qint64 putMs; // after its time (its sound heard at 0)
        qint64 drawnMs;
        bool theWatchs;
    };

    const Case cases[] = {
        {"put on time, drawn on time: the grab saw it late", -3, 0, true},
        {"put on time, drawn late by the X server", -3, 60, true},
        {"put a little late, drawn late by the X server", 15, 60, true},
        {"put late", 25, 60, false},
        {"put a frame early", -60, -57, false},
        {"put early, drawn later still by the X server", -15, 45, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenSoundCheck::DrawnPicture d;
        d.dueNs = 1000 * kMs;
        d.putNs = d.dueNs + c.putMs * kMs;
        d.drawnNs = d.dueNs + c.drawnMs * kMs;
        EXPECT_EQ(ScreenSoundCheck::seenLateByTheWatch(d, d.dueNs), c.theWatchs);
        // Never seen at all, the same: the program put it on time, or it did not.
        EXPECT_EQ(ScreenSoundCheck::unseenByTheWatch(&d, false), c.theWatchs) << "unseen";
        EXPECT_TRUE(ScreenSoundCheck::unseenByTheWatch(&d, true)) << "behind the X server";
    }
    EXPECT_FALSE(ScreenSoundCheck::unseenByTheWatch(nullptr, false)) << "never drawn";
}

} // namespace
