#include "console/Window1.h"
#include "core/Globals.h"
#include "library/SupportClips.h"
#include "platform/Folders.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/VideoOut.h"
#include "sync/Automation.h"
#include "tests/media/DvFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class OutputSetupTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        qunsetenv("TAVRODV_DV_OUT");
        Globals &g = Globals::get();
        g.outdevicename = QStringLiteral("Firewire");
        g.outdeviceformat = QStringLiteral("Apple Firewire PAL");
        g.videostandard = QStringLiteral("PAL");
        g.initaudiolevel = 200;
        g.videostate = QStringLiteral("STOPPED");
        window().showOutputDeviceDialog = [this] { ++dialogsShown; };
    }

    static Window1 &window() { return Window1::get(); }

    QString supportFolder() const { return home() + QStringLiteral("/Documents/TAVRODV"); }

    // A support clip of frames frames in the support folder, named as given.
    void putSupportClip(const QString &name, bool pal, int frames)
    {
        QDir().mkpath(supportFolder());
        ASSERT_FALSE(DvFixture::make(supportFolder(), name, pal, frames).isEmpty());
    }

    int dialogsShown = 0;
};

TEST_F(OutputSetupTest, SavedDeviceAndModeFound)
{
    window().initdvout();
    Globals &g = Globals::get();
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_EQ(window().windowTitle(),
              QStringLiteral("TAVRO DV Player Firewire Apple Firewire PAL v%1.%2.%3")
                  .arg(TAVRODV_VERSION_MAJOR)
                  .arg(TAVRODV_VERSION_MINOR)
                  .arg(TAVRODV_VERSION_BUG));
    ASSERT_TRUE(g.activemovie);
    ASSERT_TRUE(g.m_oVOUT);
    EXPECT_TRUE(g.m_oVOUT->isRunning());
    EXPECT_EQ(g.activemovie->TimeScale(), 25);
    EXPECT_EQ(g.mytimescale, 25.0);
    EXPECT_EQ(g.fhour, 1500);
    EXPECT_EQ(g.activemovie->VolumeMBS(), 200);
    // The bars clip, built on first need, is the whole program so far.
    EXPECT_TRUE(QFile::exists(Folders::application() + QStringLiteral("/Resources/blackpal.mov")));
    EXPECT_EQ(g.activemovie->TimeDuration(), 25);
    EXPECT_EQ(g.starttrackcount, 2);
    EXPECT_EQ(window().MoviePlayer1->movie(), g.activemovie);
    // The PAL frame, scaled to the monitor's place.
    EXPECT_EQ(window().MoviePlayer1->width(), 360);
    EXPECT_EQ(window().MoviePlayer1->height(), 288);
    // The audio meter attaches to the bars clip's sound track: no message.
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(console.contains(QStringLiteral("TAVRO DV: audio meter  1 set to track #2")));
}

TEST_F(OutputSetupTest, FallsBackToTheFirstDeviceOrModeAndShowsTheDialog)
{
    struct Case
    {
        QString device;
        QString mode;
        QString title;
    };

    const Case cases[] = {
        {QStringLiteral("No Such Card"),
         QStringLiteral("Apple Firewire PAL"),
         QStringLiteral("TAVRO DV Player Firewire Apple Firewire NTSC")},
        {QStringLiteral("FIREWIRE"),
         QStringLiteral("Some Mode"),
         QStringLiteral("TAVRO DV Player Firewire Apple Firewire NTSC")},
        {QStringLiteral("firewire"),
         QStringLiteral("apple firewire pal"),
         QStringLiteral("TAVRO DV Player Firewire Apple Firewire PAL")},
    };
    int expectedDialogs = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device.toStdString());
        Globals::get().outdevicename = c.device;
        Globals::get().outdeviceformat = c.mode;
        window().initdvout();
        expectedDialogs += c.title.endsWith(QLatin1String("PAL")) ? 0 : 1;
        EXPECT_EQ(dialogsShown, expectedDialogs);
        EXPECT_TRUE(window().windowTitle().startsWith(c.title + QStringLiteral(" v")));
        EXPECT_TRUE(Globals::get().m_oVOUT->isRunning());
    }
}

TEST_F(OutputSetupTest, SupportClipsWithAutomationOn)
{
    Automation::get().automationon = true;

    // No support folder yet: console lines only.
    window().initdvout();
    EXPECT_TRUE(
        console.contains(QStringLiteral("TAVRO DV Error: Bad Path Can't find Live filler")));
    EXPECT_TRUE(console.contains(QStringLiteral("TAVRO DV Error: Bad Path Can't find Countdown")));
    EXPECT_FALSE(dialogs.messages.contains(QStringLiteral("Error: Can't find Live filler")));

    // The folder, but no files: a message box for each.
    QDir().mkpath(supportFolder());
    dialogs.messages.clear();
    window().initdvout();
    EXPECT_TRUE(dialogs.messages.contains(QStringLiteral("Error: Can't find Live filler")));
    EXPECT_TRUE(dialogs.messages.contains(QStringLiteral("Error: Can't find Countdown")));
    EXPECT_FALSE(Globals::get().blackblock);

    // Upper-case names are found; clips too short are kept with a warning.
    putSupportClip(QStringLiteral("blackblockPAL.mov"), true, 10);
    putSupportClip(QStringLiteral("countdownPAL.mov"), true, 10);
    dialogs.messages.clear();
    window().initdvout();
    ASSERT_TRUE(Globals::get().blackblock);
    ASSERT_TRUE(Globals::get().countdown);
    EXPECT_EQ(Globals::get().blackblock->DurationFramesMBS(), 10);
    EXPECT_TRUE(dialogs.messages.contains(
        QStringLiteral("WARNING: Live (Black) clip is less than 60 seconds. Crashes or unexpected "
                       "results may occur.")));
    EXPECT_TRUE(dialogs.messages.contains(
        QStringLiteral("WARNING: Countdown clip is less than 10 seconds. Crashes or unexpected "
                       "results may occur.")));

    // A file that is no movie.
    QFile::remove(supportFolder() + QStringLiteral("/blackblockPAL.mov"));
    QFile junk(supportFolder() + QStringLiteral("/BlackBlockPal.mov"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    dialogs.messages.clear();
    window().initdvout();
    EXPECT_TRUE(dialogs.messages.contains(QStringLiteral("Error: Live Filler failed to load.")));
}

TEST_F(OutputSetupTest, BarsThatCannotBeMadeLeaveAnEmptyProgram)
{
    // "Resources" is a file, in the data folder and in the temporary folder, so the bars clip can
    // be neither found nor built.
    QTemporaryDir temporary;
    for (const QString &path : {Folders::application() + QStringLiteral("/Resources"),
                                temporary.filePath(QStringLiteral("TAVRO DV Resources"))}) {
        QFile blocker(path);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray systemTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.path().toUtf8());
    window().initdvout();
    if (systemTemporary.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", systemTemporary);
    }
    ASSERT_GE(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.at(0), QStringLiteral("Cannot find Test Bars"));
    EXPECT_EQ(dialogs.messages.at(1),
              Folders::application() + QStringLiteral("/Resources/blackpal.mov"));
    ASSERT_TRUE(Globals::get().activemovie);
    EXPECT_EQ(Globals::get().activemovie->TimeDuration(), 0);
    EXPECT_TRUE(Globals::get().m_oVOUT->isRunning());
}

TEST_F(OutputSetupTest, ChangingTheStandardStopsPlayoutAndSetsUpAnew)
{
    Globals &g = Globals::get();
    window().setvideostandard(QStringLiteral("ntsc"));
    EXPECT_EQ(g.videostandard, QStringLiteral("NTSC"));
    EXPECT_EQ(g.vidformat, QStringLiteral("DV/PRO NTSC 16bit 48000k"));
    EXPECT_EQ(g.fps, 30.0);
    EXPECT_FALSE(g.activemovie); // before the start-up is done the output is not touched

    window().oktogo = true;
    window().initdvout();
    auto first = g.activemovie;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->TimeScale(), 30);
    EXPECT_EQ(g.fhour, 1800);
    first->PlayMBS();
    g.videostate = QStringLiteral("PLAYING");
    window().STOP_BT->show();
    window().PAUSE_BT->show();
    const quint64 generation = window().playgeneration;

    window().setvideostandard(QStringLiteral("PAL"));
    EXPECT_EQ(g.videostate, QStringLiteral("STOPPED"));
    // Stopped as STOP stops: the transport shows it, and loads still on their way are dropped.
    EXPECT_TRUE(window().STOP_BT->isHidden());
    EXPECT_TRUE(window().PAUSE_BT->isHidden());
    EXPECT_NE(window().playgeneration, generation);
    EXPECT_FALSE(first->isPlaying());
    ASSERT_TRUE(g.activemovie);
    EXPECT_NE(g.activemovie, first);
    EXPECT_EQ(g.activemovie->TimeScale(), 25);
    EXPECT_EQ(g.fhour, 1500);
    EXPECT_TRUE(QFile::exists(Folders::application() + QStringLiteral("/Resources/blackpal.mov")));
    EXPECT_EQ(g.activemovie->TimeDuration(), 25);
}

TEST_F(OutputSetupTest, ExtraTracksGoButTheContentStays)
{
    Globals &g = Globals::get();
    window().initdvout();
    ASSERT_EQ(g.starttrackcount, 2);
    const QString threeTracks = home() + QStringLiteral("/three.mov");
    ASSERT_TRUE(DvFixture::run({QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=720x576:rate=25:duration=0.2"),
                                QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("sine=sample_rate=48000:duration=0.2"),
                                QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("sine=sample_rate=48000:duration=0.2"),
                                QStringLiteral("-map"),
                                QStringLiteral("0"),
                                QStringLiteral("-map"),
                                QStringLiteral("1"),
                                QStringLiteral("-map"),
                                QStringLiteral("2"),
                                QStringLiteral("-c:v"),
                                QStringLiteral("dvvideo"),
                                QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"),
                                QStringLiteral("-c:a"),
                                QStringLiteral("pcm_s16le"),
                                threeTracks}));
    auto clip = Movie::open(threeTracks);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(g.activemovie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
    EXPECT_EQ(g.activemovie->TrackCount(), 3);
    const qint64 length = g.activemovie->TimeDuration();
    g.deleteextratracks();
    EXPECT_EQ(g.activemovie->TrackCount(), 2);
    EXPECT_EQ(g.activemovie->TimeDuration(), length);
    g.deleteextratracks();
    EXPECT_EQ(g.activemovie->TrackCount(), 2);

    // Without the bars clip nothing is removed.
    g.starttrackcount = 0;
    ASSERT_TRUE(g.activemovie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
    ASSERT_EQ(g.activemovie->TrackCount(), 3);
    g.deleteextratracks();
    EXPECT_EQ(g.activemovie->TrackCount(), 3);
}

TEST_F(OutputSetupTest, MonitorPlayerAndSoundTracks)
{
    Window1 &w = window();
    w.MoviePlayer1->Rate = 0;
    w.MoviePlayer1_Play();
    EXPECT_EQ(w.MoviePlayer1->Rate, 1.0);
    w.MoviePlayer1->Rate = 2.0;
    w.MoviePlayer1_Play();
    EXPECT_EQ(w.MoviePlayer1->Rate, 2.0);

    auto clip = Movie::open(DvFixture::make(home(), QStringLiteral("c.dv"), true, 3));
    ASSERT_TRUE(clip);
    w.SetMovieSoundOutputComponent(clip.get(), 7);
    EXPECT_EQ(clip->Track(1)->SoundOutputComponentHandle, 0);
    EXPECT_EQ(clip->Track(2)->SoundOutputComponentHandle, 7);
}

TEST_F(OutputSetupTest, ASinkThatCannotBeOpenedIsReportedAndPlayoutGoesOn)
{
    qputenv("TAVRODV_DV_OUT", (home() + QStringLiteral("/no/such/folder/out.dv")).toUtf8());
    window().initdvout();
    qunsetenv("TAVRODV_DV_OUT");
    ASSERT_TRUE(Globals::get().m_oVOUT);
    EXPECT_TRUE(Globals::get().m_oVOUT->isRunning());
    EXPECT_EQ(Globals::get().fhour, 1500);
    bool reported = false;
    for (const QString &line : console) {
        reported = reported || line.startsWith(QStringLiteral("DV out: cannot open"));
    }
    EXPECT_TRUE(reported);
}

TEST_F(OutputSetupTest, TheDvOutVariableSendsTheProgramAsADvStreamOfTheStandard)
{
    Clock::setCurrent(nullptr); // the output paces on the wall clock
    const QString sink = home() + QStringLiteral("/program.dv");
    qputenv("TAVRODV_DV_OUT", sink.toUtf8());
    Globals &g = Globals::get();
    g.videostandard = QStringLiteral("NTSC");
    g.outdeviceformat = QStringLiteral("Apple Firewire NTSC");
    window().initdvout();
    qunsetenv("TAVRODV_DV_OUT");
    ASSERT_TRUE(g.activemovie);
    g.activemovie->PlayMBS();
    (void)QTest::qWaitFor(
        [&] { return g.activemovie->TimeValue() >= g.activemovie->TimeDuration(); }, 10000);
    g.m_oVOUT->Cease();
    EXPECT_GT(g.m_oVOUT->framesSent(), 0);
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"),
                   QStringLiteral("error"),
                   QStringLiteral("-show_entries"),
                   QStringLiteral("format=format_name:stream=codec_name,width,height,r_frame_rate"),
                   QStringLiteral("-of"),
                   QStringLiteral("default=nw=1"),
                   sink});
    ffprobe.waitForFinished(30000);
    const QString probed = QString::fromUtf8(ffprobe.readAllStandardOutput());
    EXPECT_TRUE(probed.contains(QStringLiteral("format_name=dv"))) << probed.toStdString();
    EXPECT_TRUE(probed.contains(
        QStringLiteral("codec_name=dvvideo\nwidth=720\nheight=480\nr_frame_rate=30000/1001")))
        << probed.toStdString();
}

// A recorder that stops reading the DV stream for three seconds starves the output: the frames it
// skips to keep time are told on the console once, with how many, at the clock tick after the
// output has caught up again. Nothing is on air, so the error display is left alone.
TEST_F(OutputSetupTest, FramesSkippedToKeepTimeAreToldOnceEachTime)
{
    // The output and the clock tick both run on the wall clock.
    window().checktime.setMode(Timer::ModeOff);
    Clock::setCurrent(nullptr);
    window().checktime.setMode(Timer::ModeMultiple);
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("dv.pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::atomic<bool> done{false};
    std::atomic<bool> readingAgain{false};
    std::thread recorder([&] {
        QElapsedTimer since;
        since.start();
        std::vector<char> buffer(1 << 20);
        while (!done) {
            if (since.elapsed() < 1000 || since.elapsed() > 4000) {
                while (::read(fd, buffer.data(), buffer.size()) > 0) {
                    readingAgain = since.elapsed() > 4000;
                }
            }
            // A fixed wait, the recorder's pace: it reads what has come every 5 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    qputenv("TAVRODV_DV_OUT", QFile::encodeName(pipe));
    window().initdvout();
    const std::shared_ptr<VideoOut> out = Globals::get().m_oVOUT;
    ASSERT_TRUE(out);
    // The frames skipped as told, all of them and the most at once: the last incident is told a
    // tick or two after it has ended.
    const auto toldSkips = [this] {
        struct
        {
            qint64 frames = 0;
            qint64 most = 0;
        } skipped;
        for (const QString &line : console.filter(QStringLiteral("TAVRO DV: Output skipped "))) {
            const qint64 n = line.section(QLatin1Char(' '), 4, 4).toLongLong();
            skipped.frames += n;
            skipped.most = std::max(skipped.most, n);
        }
        return skipped;
    };
    // The recorder stalled and reading again, and the output, caught up, has told the skip of
    // the stall and every other. A busy machine may have made the output skip a frame or two
    // before the stall, told by then: the output counts the stall's skip only when it runs again
    // after the recorder has begun to read, and the wait must not end in between.
    (void)QTest::qWaitFor(
        [&] {
            return readingAgain && toldSkips().most >= 10
                   && toldSkips().frames == out->framesLate();
        },
        20000);
    out->Cease();
    (void)QTest::qWaitFor([&] { return toldSkips().frames == out->framesLate(); }, 5000);
    window().checktime.setMode(Timer::ModeOff);
    done = true;
    recorder.join();
    ::close(fd);

    ASSERT_GE(console.filter(QStringLiteral("TAVRO DV: Output skipped ")).size(), 1)
        << out->framesLate() << " frames skipped, none told";
    EXPECT_EQ(reportedErrors().filter(QStringLiteral("Output skipped ")), QStringList());
    // Beside them, which of the output's threads was late.
    EXPECT_GE(console
                  .filter(QRegularExpression("TAVRO DV: frames skipped: the (render|clock) "
                                             "thread up to [0-9]+ ms"))
                  .size(),
              1)
        << console.join(u'\n').toStdString();
    EXPECT_EQ(toldSkips().frames, out->framesLate());
    EXPECT_GE(toldSkips().most, 10) << "the stop of the recorder is one time, told once";
}

} // namespace
