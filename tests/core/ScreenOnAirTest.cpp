#include "core/VidIdleC.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "schedule/RowTimes.h"
#include "tests/core/PlayoutFixture.h"
#include "tests/media/SampleCounter.h"
#include "tests/media/ScreenSoundCheck.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/SoundServer.h"
#include "tests/support/Witness.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <map>

using namespace PlaylistColumn;

namespace {

// A list played through the controller, the loader and the engine to the Screen output, on an X
// screen that another process grabs, its sound recorded from the sound server's sink. What the
// station tells of an item (its on-air mark, the relay's "CLIPNAME", the as-run record's time) is
// set against what a viewer saw and heard: the item's first picture on the screen and its first
// sample in the recording. Clips name each picture (clip and frame) and each sample (clip and
// sample). CTest runs it on an X screen of 1600 x 1000 (PlayoutRealTimeTest.OnAnXScreen).
class ScreenOnAirTest : public PlayoutFixture
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "runs on an X screen (scripts/with-window-manager.sh)";
        }
        Clock::setCurrent(nullptr);
        QString why;
        if (!ScreenGrab::enoughCores(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        if (!server.start(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        Witness::watch();
    }

    SoundServer server;
};

TEST_F(ScreenOnAirTest, AnItemIsMarkedAnnouncedAndBookedWithinAFrameOfItsFirstPictureShown)
{
    QTemporaryDir dir;
    constexpr int kItems = 3;
    constexpr int kFrames = 50;
    for (int clip = 1; clip <= kItems; ++clip) {
        const QString path = dir.filePath(QStringLiteral("s%1.mov").arg(clip));
        ASSERT_TRUE(SampleCounter::writeClip(
            path, clip, kFrames, true, {QStringLiteral("-c:v"), QStringLiteral("copy")}));
        addRow(path, 0, kFrames);
    }
    w->additup(0);

    VideoOutComponent component;
    int screen = -1;
    for (int i = 0; i < component.flavorcount(); ++i) {
        screen = component.Name(i) == QStringLiteral("Screen") ? i : screen;
    }
    ASSERT_GE(screen, 0);
    component.UseDefault(screen, 0);
    VideoOut out(component, QStringLiteral("TAVRO DV VideoOut"));
    out.setAudioDevice(SoundServer::sinkName());
    QString why;
    ASSERT_TRUE(out.Open(&why)) << why.toStdString();
    out.setMovie(Globals::get().activemovie);
    ASSERT_TRUE(out.Commence(&why)) << why.toStdString();
    ASSERT_TRUE(out.HasClock());
    MoviePlayer *window = ScreenSoundCheck::outputWindow();
    ASSERT_TRUE(window);
    const QRect display = window->screen()->geometry();
    const QRect picture = ScreenSoundCheck::fitted(display.size());
    ScreenGrab grab;
    ASSERT_TRUE(
        grab.start(QRect(display.x(), display.y() + picture.center().y(), display.width(), 1),
                   ScreenSoundCheck::patternReader(picture.x(), picture.width()),
                   &why))
        << why.toStdString();
    server.startRecording();
    ASSERT_TRUE(grab.waitUntilGrabbed(media::steadyNowNs()));

    // What the station tells, on the steady clock: the relay's notices as they go out, the marks
    // and the as-run start of each item as the main thread sets them.
    Globals &g = Globals::get();
    const qint64 wallLessSteadyMs =
        QDateTime::currentMSecsSinceEpoch() - media::steadyNowNs() / 1000000;
    std::map<QString, qint64> announced;
    std::map<int, qint64> marked;
    std::map<QString, qint64> booked;
    g.relaywatch = [&](const QString &line) {
        const QString prefix = QStringLiteral("AIR\t1\tWS\tCLIPNAME\t");
        if (line.startsWith(prefix)) {
            announced.emplace(line.mid(prefix.size()), media::steadyNowNs());
        }
    };
    ScreenSoundCheck::catchDrawnPictures(kItems * kFrames + 100);
    w->dostartplay(false);
    QElapsedTimer waited;
    waited.start();
    while ((!g.mydvidle || g.mydvidle->isRunning()) && waited.elapsed() < 30000) {
        QTest::qWait(1); // a poll step: marks and records seen within a millisecond
        for (int r = 0; r < kItems; ++r) {
            if (w->CSchedList->Cell(r, Mark) == QString(kOnAirMark)) {
                marked.emplace(r + 1, media::steadyNowNs());
            }
        }
        if (!g.log_lname.isEmpty() && g.log_ldt.isValid()) {
            booked[g.log_lname] = (g.log_ldt.toMSecsSinceEpoch() - wallLessSteadyMs) * 1000000;
        }
    }
    // What was seen and heard up to now is in: the recording and the grabs come a little after.
    const qint64 endNs = media::steadyNowNs();
    const std::vector<ScreenSoundCheck::DrawnPicture> drawn = ScreenSoundCheck::caughtDrawn();
    ASSERT_TRUE(server.waitUntilHeard(endNs) && grab.waitUntilGrabbed(endNs));
    out.Cease();
    grab.stop();

    server.stopRecording();
    g.relaywatch = nullptr;
    ASSERT_FALSE(g.mydvidle->isRunning());

    // What a viewer saw and heard: each clip's first picture and first sample.
    qint64 barsLit = 0;
    std::map<int, std::pair<int, qint64>> firstShown; // clip: its first frame shown, when
    for (const auto &[code, atNs] : ScreenSoundCheck::shownPictures(grab.grabs(), &barsLit)) {
        firstShown.emplace(code / 2048, std::pair{code % 2048, atNs});
    }
    const std::vector<short> sound = server.recorded();
    std::map<int, qint64> firstHeard;
    for (size_t i = 0; i + 1 < sound.size(); i += 2) {
        const SampleCounter::Sample s = SampleCounter::sampleOf(sound[i], sound[i + 1]);
        if (s.clip >= 1 && s.clip <= kItems && s.number == 0) {
            firstHeard.emplace(s.clip, server.heardAtNs(qint64(i / 2)));
        }
    }
    EXPECT_EQ(barsLit, 0) << "the 4:3 picture was stretched over the 16:10 screen";

    // Each told within a frame of the picture: else a miss, from when a stall would tell on the
    // picture (the sound written before it plays out first) to the later of the two.
    const auto expectWithinAFrame =
        [](const char *what, qint64 shownNs, qint64 toldNs, const QString &drawnThen) {
            if (std::abs(toldNs - shownNs) > 40000000) {
                Witness::miss(QStringLiteral("%1 %2 ms from the first picture shown%3")
                                  .arg(QLatin1String(what))
                                  .arg(double(toldNs - shownNs) / 1e6, 0, 'f', 1)
                                  .arg(drawnThen),
                              std::min(shownNs, toldNs) - ScreenSoundCheck::kAfterStallNs,
                              std::max(shownNs, toldNs));
            }
        };
    // The output's own account of the picture due as heardNs is heard, to tell whose the miss is:
    // a picture put early or drawn late, or one seen at another time than it was drawn.
    const auto drawnWhenHeard = [&drawn](qint64 heardNs, qint64 shownNs) {
        const ScreenSoundCheck::DrawnPicture *nearest = nullptr;
        for (const ScreenSoundCheck::DrawnPicture &d : drawn) {
            if (!nearest || std::abs(d.dueNs - heardNs) < std::abs(nearest->dueNs - heardNs)) {
                nearest = &d;
            }
        }
        if (!nearest) {
            return QStringLiteral(" (the output drew no picture)");
        }
        const auto from = [due = nearest->dueNs](qint64 atNs) {
            return QString::number(double(atNs - due) / 1e6, 'f', 1);
        };
        return QStringLiteral("; the output's picture due %1 ms from that sound was put at %2 ms, "
                              "drawn at %3 ms and seen at %4 ms from its time")
            .arg(from(heardNs), from(nearest->putNs), from(nearest->drawnNs), from(shownNs));
    };
    for (int clip = 1; clip <= kItems; ++clip) {
        SCOPED_TRACE(clip);
        const QString name = QStringLiteral("s%1.mov").arg(clip);
        ASSERT_TRUE(firstShown.count(clip));
        const qint64 shownNs = firstShown[clip].second;
        if (firstShown[clip].first != 0) {
            Witness::miss(QStringLiteral("clip %1's first picture unseen").arg(clip),
                          shownNs - ScreenSoundCheck::kAfterStallNs - 40000000,
                          shownNs);
        }
        ASSERT_TRUE(firstHeard.count(clip));
        const QString drawnThen = drawnWhenHeard(firstHeard[clip], shownNs);
        expectWithinAFrame("its first sound", shownNs, firstHeard[clip], drawnThen);
        ASSERT_TRUE(announced.count(name));
        expectWithinAFrame("CLIPNAME", shownNs, announced[name], drawnThen);
        ASSERT_TRUE(marked.count(clip));
        expectWithinAFrame("the on-air mark", shownNs, marked[clip], drawnThen);
        if (clip < kItems) { // the last is booked when the list ends
            ASSERT_TRUE(booked.count(name));
        }
        if (booked.count(name)) {
            expectWithinAFrame("the as-run start", shownNs, booked[name], drawnThen);
        }
    }
}

} // namespace
