#include "platform/Clock.h"
#include "platform/media/AudioDevice.h"
#include "platform/media/AudioSink.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/PreviewPlayer.h"
#include "tests/media/FramePattern.h"
#include "tests/media/ScreenSoundCheck.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestEnvironment.h"

#include <QTemporaryDir>
#include <QTest>

#include <string>

namespace {

// Sound as a listener hears it: a sound server of the test's own plays into a null sink whose
// monitor the test records. These tests run on the system clock, as the sound does.
class OutputSoundTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        Clock::setCurrent(nullptr);
        QString why;
        if (!server.start(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        qunsetenv("TAVRODV_PREVIEW_AUDIO");
    }

    void TearDown() override
    {
        qputenv("TAVRODV_PREVIEW_AUDIO", "none");
        TavroTest::TearDown();
    }

    SoundServer server;
    QTemporaryDir media;
};

TEST_F(OutputSoundTest, TheSoundServersDevicesAreListedAndTheDefaultNamedOnce)
{
    const auto outputs = media::AudioDevice::outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs.front().name, SoundServer::sinkName());
    QString error;
    EXPECT_FALSE(media::AudioDevice::open(QStringLiteral("no such device"), 60, &error));
    EXPECT_FALSE(error.isEmpty());

    PreviewPlayer first;
    PreviewPlayer second;
    const QString clip = media.filePath(QStringLiteral("tone.mov"));
    ASSERT_TRUE(FramePattern::writeClipWithTone(clip, 1, 10, true));
    first.setMovie(Movie::open(clip));
    second.setMovie(Movie::open(clip));
    EXPECT_TRUE(first.audioSink().hasDevice());
    EXPECT_EQ(console.filter(QStringLiteral("Preview: sound on ")).size(), 1);
    EXPECT_EQ(console.filter(QStringLiteral("Preview: no audio device")).size(), 0);
}

// Each play, stop, jump and change of clip once reset the device's stream, which the server
// granted less room each time until the sound broke up. Twenty plays in one process, each heard
// whole: every 1 ms of each play carries the tone.
TEST_F(OutputSoundTest, APreviewSoundsWholeOnItsTwentiethPlayAsOnItsFirst)
{
    const QString clip = media.filePath(QStringLiteral("tone.mov"));
    ASSERT_TRUE(FramePattern::writeClipWithTone(clip, 1, 100, true));
    MoviePlayer display;
    display.resize(180, 144);
    PreviewPlayer player;
    player.setDisplay(&display);
    player.setMovie(Movie::open(clip));
    server.startRecording();
    QTest::qWait(200);

    constexpr int kPlays = 20;
    constexpr int kPlayMs = 400;
    for (int play = 0; play < kPlays; ++play) {
        if (play % 5 == 4) {
            player.setMovie(Movie::open(clip)); // another clip chosen in the browser
        }
        player.setTimeValue(0);
        player.Play();
        QTest::qWait(kPlayMs / 2);
        if (play % 3 == 1) {
            player.setTimeValue(40); // a jump while playing goes on sounding
        }
        QTest::qWait(kPlayMs / 2);
        player.Stop();
        QTest::qWait(250);
    }
    QTest::qWait(1000); // the recording comes a little after the sound
    server.stopRecording();

    const auto runs = SoundServer::runsOfSound(server.recorded(), 1000, 0);
    std::string heard;
    for (const SoundServer::Run &run : runs) {
        heard +=
            " " + std::to_string(run.lengthMs) + " ms from " + std::to_string(run.firstMs) + " ms;";
    }
    ASSERT_EQ(runs.size(), size_t(kPlays))
        << "the tone was heard in " << runs.size() << " runs, not one a play (a play broke up, "
        << "or was not heard):" << heard;
    for (const SoundServer::Run &run : runs) {
        SCOPED_TRACE("the tone heard " + std::to_string(run.lengthMs) + " ms from "
                     + std::to_string(run.firstMs) + " ms into the recording");
        // The whole play is heard, but for the lead at its start and a frame.
        EXPECT_GE(run.lengthMs, kPlayMs - media::AudioSink::kLeadMs - 40);
        // Stop is heard within a frame or two.
        EXPECT_LE(run.lengthMs, kPlayMs + 2 * 40 + 20);
    }
}

// Picture and sound of the screen output leave the output together: the sound of each frame is
// heard within a frame period of its picture being shown, every sample once.
TEST_F(OutputSoundTest, TheScreenOutputsSoundIsWholeAndWithItsPictures)
{
    const ScreenSoundCheck::Report report = ScreenSoundCheck::run(server, media.path(), 15);
    ASSERT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
    EXPECT_GE(report.picturesShown, 15 * 25 - 25) << "pictures shown in 15 s";
    EXPECT_GE(report.picturesMatched, report.picturesShown - 2)
        << "pictures whose sound was heard, of " << report.picturesShown << " shown";
    // A picture is read back when the main thread gets to it: on a loaded machine a rare one is
    // seen late, never by two frame periods.
    EXPECT_LE(report.beyondAFrame, report.picturesMatched / 100)
        << "worst " << report.worstOffsetMs << " ms, mean " << report.meanOffsetMs << " ms";
    EXPECT_LE(std::abs(report.worstOffsetMs), 80.0)
        << "the sound furthest from its picture (ms, sound heard minus picture shown)";
    EXPECT_GE(report.samplesHeard, qint64(14) * 48000) << "samples heard in 15 s";
    EXPECT_EQ(report.breaks, 0) << "gaps, silences or jumps in the sample counter heard";
    // Single samples dropped or repeated to hold the delay: far under half of the most the hold
    // can do (8 a frame, 0.4 %), so it never ran flat out.
    EXPECT_LE(report.corrections, report.samplesHeard / 500)
        << "single samples dropped or repeated, of " << report.samplesHeard << " heard";
}

} // namespace
