#include "platform/Clock.h"
#include "platform/media/AudioDevice.h"
#include "platform/media/AudioSink.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/PreviewPlayer.h"
#include "tests/media/FramePattern.h"
#include "tests/media/ScreenSoundCheck.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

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
    ASSERT_EQ(runs.size(), size_t(kPlays)) << "a play broke up";
    for (const SoundServer::Run &run : runs) {
        SCOPED_TRACE(run.firstMs);
        // The whole play is heard, but for the lead at its start and a frame.
        EXPECT_GE(run.lengthMs, kPlayMs - media::AudioSink::kLeadMs - 40);
        // Stop is heard within a frame or two.
        EXPECT_LE(run.lengthMs, kPlayMs + 2 * 40 + 20);
    }
}

// What a viewer sees and hears of the screen output over a minute, from a grab of the screen and a
// recording of the sink: the 4:3 picture pillarboxed on a 16:10 screen, every sample once, on
// average each picture within 10 ms of its sound. With the machine loaded no more than it has
// cores, also every picture shown, each within a frame period of its sound, and no gap; on a
// machine loaded beyond (the window paints on the main thread, which then waits its turn) rare
// ones are let pass. It needs an X screen: CTest runs it on one of 1600 x 1000
// (OutputSoundTest.OnAnXScreen).
TEST_F(OutputSoundTest, TheScreenOutputShowsEachPictureWhenItsSoundIsHeard)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        GTEST_SKIP() << "runs on an X screen (scripts/with-window-manager.sh)";
    }
    constexpr int kSeconds = 60;
    const ScreenSoundCheck::Report report = ScreenSoundCheck::run(server, media.path(), kSeconds);
    ASSERT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
    const double load = ScreenSoundCheck::loadAverage();
    const bool busy = load > QThread::idealThreadCount();
    SCOPED_TRACE(QStringLiteral("load %1, worst %2 ms, mean %3 ms, %4 beyond a frame, %5 of %6 "
                                "pictures shown, %7 breaks")
                     .arg(load)
                     .arg(report.worstOffsetMs)
                     .arg(report.meanOffsetMs)
                     .arg(report.beyondAFrame)
                     .arg(report.picturesShown)
                     .arg(kSeconds * 25)
                     .arg(report.breaks)
                     .toStdString());
    const QSize screen = QGuiApplication::primaryScreen()->size();
    if (screen == QSize(1600, 1000)) {
        EXPECT_EQ(report.picture, QRect(133, 0, 1333, 1000));
    }
    EXPECT_EQ(report.barsLit, 0) << "the picture was stretched over the bars";
    EXPECT_GE(report.picturesMatched, report.picturesShown - 2);
    EXPECT_LE(std::abs(report.meanOffsetMs), 10.0);
    EXPECT_GE(report.samplesHeard, qint64(kSeconds - 1) * 48000);
    EXPECT_EQ(report.corrections, 0) << "samples dropped or repeated";
    if (!busy) {
        EXPECT_GE(report.picturesShown, kSeconds * 25 - 25);
        EXPECT_EQ(report.beyondAFrame, 0);
        EXPECT_EQ(report.breaks, 0);
    } else {
        EXPECT_GE(report.picturesShown, kSeconds * 25 * 9 / 10);
        EXPECT_LE(report.beyondAFrame, report.picturesShown / 50);
        EXPECT_LE(report.breaks, 5);
    }
}

} // namespace
