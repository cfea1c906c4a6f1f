#include "platform/media/VideoOut.h"

#include "platform/media/EditableMovie.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/VideoOutComponent.h"
#include "tests/media/DvFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

class VideoOutTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        qunsetenv("TAVRODV_DV_OUT");
    }

    // The output threads pace on the wall clock: these tests run on the system clock.
    void useSystemClock() { Clock::setCurrent(nullptr); }

    static QString probe(const QString &path, const QString &entries)
    {
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"),
                       QStringLiteral("error"),
                       QStringLiteral("-count_frames"),
                       QStringLiteral("-select_streams"),
                       QStringLiteral("v:0"),
                       QStringLiteral("-show_entries"),
                       entries,
                       QStringLiteral("-of"),
                       QStringLiteral("default=nw=1"),
                       path});
        ffprobe.waitForFinished(30000);
        return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
    }
};

TEST_F(VideoOutTest, ListsFirewireAndScreenAndNoCardWhereThereIsNone)
{
    VideoOutComponent component;
    ASSERT_GE(component.flavorcount(), 1);
    EXPECT_EQ(component.Name(0), QStringLiteral("Firewire"));
    EXPECT_EQ(component.NumberOfModes(0), 2);
    EXPECT_EQ(component.DisplayModeName(0, 0), QStringLiteral("Apple Firewire NTSC"));
    EXPECT_EQ(component.DisplayModeName(0, 1), QStringLiteral("Apple Firewire PAL"));
    for (int i = 0; i < component.flavorcount(); ++i) {
        EXPECT_FALSE(component.Name(i).startsWith(QStringLiteral("DeckLink")));
    }
    EXPECT_EQ(component.DisplayModeName(0, 2), QString());
    EXPECT_EQ(component.Name(99), QString());
}

TEST_F(VideoOutTest, WritesTheProgramAsADvStreamInRealTime)
{
    useSystemClock();
    QTemporaryDir dir;
    const QString clipPath = DvFixture::make(dir.path(), QStringLiteral("clip.dv"), true, 12);
    auto clip = Movie::open(clipPath);
    ASSERT_TRUE(clip);
    auto movie =
        EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), FrameRate::pal());
    ASSERT_TRUE(movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));

    VideoOutComponent component;
    component.UseDefault(0, 1);
    VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
    out.setSinkPath(dir.filePath(QStringLiteral("out.dv")));
    QString error;
    ASSERT_TRUE(out.Open(&error)) << error.toStdString();
    out.setMovie(movie);
    ASSERT_TRUE(out.Commence(&error)) << error.toStdString();
    movie->PlayMBS();
    QElapsedTimer waited;
    waited.start();
    while (movie->TimeValue() < movie->TimeDuration() && waited.elapsed() < 10000) {
        QTest::qWait(10);
    }
    EXPECT_EQ(movie->TimeValue(), 12);
    out.Cease();
    EXPECT_GE(out.framesSent(), 12);
    EXPECT_EQ(probe(dir.filePath(QStringLiteral("out.dv")),
                    QStringLiteral("stream=codec_name,width,height,r_frame_rate")),
              QStringLiteral("codec_name=dvvideo\nwidth=720\nheight=576\nr_frame_rate=25/1"));
}

} // namespace
