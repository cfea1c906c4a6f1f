/*
 * Drives the audiometer widget through fake tracks and checks its geometry helpers and what
 * update() paints onto surface(). levelTop and guideLineY map a level to a pixel row for a given
 * height. initeq picks the track to meter, and each later update() reads that track's two levels
 * into l and r and redraws the columns. The fixture's 44 by 101 size fixes every pixel coordinate
 * used below. The last test counts paint events to check that update() repaints only when a bar
 * moves.
 */
#include "console/audiometer.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

namespace {
// A track whose levels and results the test sets.
class FakeTrack : public MeterTrack
{
public:
    // The type is what MediaType reports, so it steers initeq's choice of track; equalizerResult
    // comes back from SoundSetDefaultEqualizerBands and shows up as initeq's return value.
    explicit FakeTrack(QString type, int equalizerResult = 0)
        : type(std::move(type))
        , equalizerResult(equalizerResult)
    {}

    QString MediaType() const override { return type; }

    int SoundSetDefaultEqualizerBands() override { return equalizerResult; }

    void setSoundLevelMeteringEnabled(bool on) override { metering = on; }

    // Always two channels; left and right come from the public fields, so a test sets them before
    // update() to choose the bars drawn.
    void SoundLevelMeterInfo(int &channels, int &left, int &right) override
    {
        channels = 2;
        left = this->left;
        right = this->right;
    }

    // A nonzero error makes update() log the failed read together with Duration's 900.
    int Lasterror() const override { return error; }

    qint64 Duration() const override { return 900; }

    int TrackVolume() const override { return 256; }

    void setTrackVolume(int) override {}

    QString type;
    int equalizerResult;
    bool metering = false;
    int left = 0;
    int right = 0;
    int error = 0;
};

using Tracks = QVector<std::shared_ptr<MeterTrack>>;

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    // Returning false lets every event reach the widget; the comparison adds 1 for each paint
    // event and 0 for any other.
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The main window's meter, 44 by 101 pixels.
class AudiometerTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        // At 44 pixels the four columns are 11 wide and the fourth starts at 33; 101 rows put the
        // bottom at row 100.
        meter.resize(44, 101);
    }

    audiometer meter;
};

TEST_F(AudiometerTest, ScaleIsLogarithmicUpTo255)
{
    // Bar tops at height 101: 255 reaches row 0, while 1, 0 and -5 all give 101, one past the last
    // row, so the bar is empty. 128 and 129 share row 13.
    const struct
    {
        int level;
        int top;
    } bars[] = {{1, 101},
                {2, 89},
                {10, 60},
                {64, 26},
                {65, 25},
                {128, 13},
                {129, 13},
                {255, 0},
                {0, 101},
                {-5, 101}};

    for (const auto &c : bars) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(audiometer::levelTop(c.level, 101), c.top);
    }

    // The guide lines for levels 32, 64, 128 and 256 sit in these rows; 256 is at row 0 at either
    // height.
    const struct
    {
        int h;
        int ys[4];
    } lines[] = {{101, {37, 25, 12, 0}}, {223, {83, 55, 27, 0}}};

    for (const auto &c : lines) {
        SCOPED_TRACE(c.h);
        const int levels[] = {32, 64, 128, 256};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(audiometer::guideLineY(levels[i], c.h), c.ys[i]);
        }
    }
}

TEST_F(AudiometerTest, FirstSoundTrackIsAttachedAndMetered)
{
    auto video = std::make_shared<FakeTrack>(QStringLiteral("vide"));
    auto sound = std::make_shared<FakeTrack>(QStringLiteral("SOUN"), 7);
    auto second = std::make_shared<FakeTrack>(QStringLiteral("soun"));
    // The null entry is skipped and types match without regard to case, so "SOUN", the third
    // entry, wins over the later "soun"; the log numbers it 3, counting the null.
    EXPECT_EQ(meter.initeq(Tracks{video, nullptr, sound, second}), 7);
    EXPECT_EQ(meter.myeqtrack, sound);
    EXPECT_TRUE(sound->metering);
    EXPECT_FALSE(second->metering);
    EXPECT_EQ(console, QStringList{QStringLiteral("TAVRO DV: audio meter  1 set to track #3")});
    EXPECT_EQ(meter.colwidth, 11);
    EXPECT_EQ(meter.col4start, 33);
}

TEST_F(AudiometerTest, NoSoundTrackKeepsTheLastLevels)
{
    auto sound = std::make_shared<FakeTrack>(QStringLiteral("soun"));
    sound->left = 100;
    sound->right = 50;
    ASSERT_EQ(meter.initeq(Tracks{sound}), 0);
    meter.update();
    console.clear();
    // A list with no sound track returns -1, detaches the old track and logs nothing; the next
    // update() leaves l and r at the 100 and 50 last read.
    EXPECT_EQ(meter.initeq(Tracks{std::make_shared<FakeTrack>(QStringLiteral("vide"))}), -1);
    EXPECT_EQ(meter.myeqtrack, nullptr);
    EXPECT_TRUE(console.isEmpty());
    meter.update();
    EXPECT_EQ(meter.l, 100);
    EXPECT_EQ(meter.r, 50);
}

TEST_F(AudiometerTest, NoMovieIsReportedAndAttachesNothing)
{
    EXPECT_EQ(meter.initeq(static_cast<Movie *>(nullptr)), -1);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("No movie for audio Init")});
}

TEST_F(AudiometerTest, BarsTakeTheirColourFromTheLevel)
{
    auto sound = std::make_shared<FakeTrack>(QStringLiteral("soun"));
    ASSERT_EQ(meter.initeq(Tracks{sound}), 0);

    // Colours at the bottom of column one: up to 64 grey, 65 to 128 yellow, 129 and above red.
    const struct
    {
        int level;
        QColor left;
    } cases[] = {{64, QColor(0x999999u)},
                 {65, QColor(0xFFFF00u)},
                 {128, QColor(0xFFFF00u)},
                 {129, QColor(0xFF020Cu)},
                 {255, QColor(0xFF020Cu)}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        sound->left = c.level;
        sound->right = c.level;
        meter.update();
        const QImage &surface = meter.surface();
        const int top = audiometer::levelTop(c.level, 101);
        EXPECT_EQ(surface.pixelColor(5, 100), c.left);
        EXPECT_EQ(surface.pixelColor(5, top + 3).rgb(), c.left.rgb());
        // For 255 the top is row 0, so top - 3 lies above the image and the expected alpha becomes
        // 255.
        EXPECT_EQ(surface.pixelColor(5, top - 3).alpha(), top - 3 < 0 ? 255 : 0)
            << "cleared above the bar";
        // x = 27 falls in the third column, which no level feeds.
        EXPECT_EQ(surface.pixelColor(27, 100).alpha(), 0) << "column 3 shows level 0";
    }
    sound->right = 10;
    meter.update();
    EXPECT_EQ(meter.surface().pixelColor(15, 100), QColor(0x666666u));
}

TEST_F(AudiometerTest, GuideLinesCrossTheWholeMeter)
{
    // Without initeq, update() still draws the grey guide lines across the full width and leaves
    // row 60 transparent.
    meter.update();
    const QImage &surface = meter.surface();
    for (const int y : {37, 25, 12}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(surface.pixelColor(42, y), QColor(70, 70, 70));
        EXPECT_EQ(surface.pixelColor(5, y), QColor(70, 70, 70)) << "no columns before initeq";
    }
    EXPECT_EQ(surface.pixelColor(5, 60).alpha(), 0);
}

TEST_F(AudiometerTest, AFailedReadIsReportedAndDrawnAnyway)
{
    auto sound = std::make_shared<FakeTrack>(QStringLiteral("soun"));
    ASSERT_EQ(meter.initeq(Tracks{sound}), 0);
    console.clear();
    sound->error = -50;
    sound->left = 129;
    meter.update();
    EXPECT_EQ(
        console,
        QStringList{QStringLiteral("TAVRO DV: Audio Meter #1 Error retrieving info -50 900")});
    EXPECT_EQ(meter.surface().pixelColor(5, 100), QColor(0xFF020Cu));
}

// The engine updates the meter at every pass, far more often than its bars move: levels that draw
// the same bars leave the screen alone, and bars that move are drawn and shown at once.
TEST_F(AudiometerTest, OnlyMovedBarsAreDrawnAgain)
{
    auto sound = std::make_shared<FakeTrack>(QStringLiteral("soun"));
    ASSERT_EQ(meter.initeq(Tracks{sound}), 0);
    meter.show();
    // Paint events only arrive once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
    PaintCounter counter;
    meter.installEventFilter(&counter);
    // Zeroes the count and processes events after update() so any queued repaint is counted.
    const auto paintsAfter = [&](int left, int right) {
        sound->left = left;
        sound->right = right;
        counter.paints = 0;
        meter.update();
        QCoreApplication::processEvents();
        return counter.paints;
    };
    // Guards the third step: 200 and 201 must give the same row for a changed level to leave the
    // bar in place.
    ASSERT_EQ(audiometer::levelTop(200, 101), audiometer::levelTop(201, 101));

    const QColor red(0xFF020Cu);
    const QColor yellow(0xFFFF00u);
    const QColor grey(0x999999u);

    const struct
    {
        int left;
        int right;
        int paints;
        QColor bar; // the left column's
        const char *what;
    } steps[] = {{200, 50, 1, red, "the first levels"},
                 {200, 50, 0, red, "the same levels"},
                 {201, 50, 0, red, "a level that leaves its bar where it is"},
                 {100, 50, 1, yellow, "a bar that moved"},
                 {100, 0, 1, yellow, "a bar that fell to nothing"},
                 {100, 0, 0, yellow, "silence again"},
                 {50, 0, 1, grey, "a bar that fell and turned grey"}};

    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(paintsAfter(step.left, step.right), step.paints);
        // l follows the newest left level even when nothing is repainted.
        EXPECT_EQ(meter.l, step.left);
        const QImage &surface = meter.surface();
        const int top = audiometer::levelTop(step.left, 101);
        EXPECT_EQ(surface.pixelColor(5, 100), step.bar);
        EXPECT_EQ(surface.pixelColor(5, top + 3), step.bar);
        EXPECT_EQ(surface.pixelColor(5, top - 3).alpha(), 0) << "cleared above the bar";
        // A right level of 0 gives top 101, below the last row, so the bottom pixel stays
        // transparent.
        EXPECT_EQ(surface.pixelColor(15, 100).alpha(), step.right > 1 ? 255 : 0);
    }

    // A meter given a new size draws its bars at that size.
    meter.resize(60, 120);
    QCoreApplication::processEvents();
    // After the resize the unchanged levels 50 and 0 still cost one paint, now at 60 by 120.
    EXPECT_EQ(paintsAfter(50, 0), 1);
    EXPECT_EQ(meter.surface().size(), QSize(60, 120));
    EXPECT_EQ(meter.surface().pixelColor(5, 119), grey);
}
} // namespace
