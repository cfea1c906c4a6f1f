#include "core/Globals.h"

#include "platform/media/FrameRate.h"
#include "schedule/RowTimes.h"
#include "tests/support/TestEnvironment.h"

#include <cmath>

class GlobalsTest : public TavroTest
{
};

// The clocks show a frame count as the list shows the same length in seconds: the frames at the
// standard's exact rate (30000/1001 for NTSC), minutes, seconds and tenths cut, never rounded up.
// An item's clock and its row read alike.
TEST_F(GlobalsTest, FramesToDisplayTime)
{
    struct Case
    {
        const char *standard;
        double frames;
        const char *shown;
    };

    const Case cases[] = {
        {"PAL", 0, "00:00.0"},
        {"PAL", 3790, "02:31.6"},
        {"NTSC", 1790, "00:59.7"},
        {"PAL", 90000, "60:00.0"},
        {"PAL", 150000, "100:00.0"},
        {"PAL", 24, "00:00.9"},      // 0.96 s: never a tenths digit of 10
        {"PAL", 22, "00:00.8"},      // 0.88 s, as the list shows it
        {"PAL", 262, "00:10.4"},     // 10.48 s
        {"NTSC", 29, "00:00.9"},     // 0.967 s
        {"NTSC", 59.9, "00:01.9"},   // part frames do not count
        {"NTSC", 101, "00:03.3"},    // 3.37 s, not 3 s and 11 thirtieths
        {"NTSC", 239, "00:07.9"},    // 7.975 s
        {"NTSC", 240, "00:08.0"},    // 8.008 s
        {"NTSC", 3000, "01:40.1"},   // 100.1 s exactly
        {"NTSC", 107893, "60:00.0"}, // an hour, not 59:56.4
        {"PAL", -3, "00:00.0"},
    };
    Globals &g = Globals::get();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.standard) + " " + std::to_string(c.frames));
        const bool pal = QString(c.standard) == "PAL";
        g.mytimescale = pal ? 25.0 : 30.0;
        g.fhour = static_cast<int>(60 * g.mytimescale);
        EXPECT_EQ(g.framestodistime(c.frames), c.shown);
        // The row of an item of whole frames holds its seconds at the exact rate.
        if (c.frames >= 0 && c.frames == std::floor(c.frames)) {
            const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
            EXPECT_EQ(RowTimes::secondstodistime(rate.secondsFromFrames(qint64(c.frames))),
                      c.shown);
        }
    }
}

TEST_F(GlobalsTest, ConsoleLineIsTheTextAfterTheLongTime)
{
    Globals::get().debugconsole("TAVRODV:Start Application");
    EXPECT_EQ(console, QStringList({"TAVRODV:Start Application"}));
    EXPECT_EQ(Globals::get().mydate, clock.now());
}

TEST_F(GlobalsTest, RepeatedConsoleLinesAreCountedNotRepeated)
{
    Globals &g = Globals::get();
    for (int i = 0; i < 1010; ++i) {
        g.debugconsole("TAVRO DV: the same");
    }
    g.debugconsole("TAVRO DV: another");
    QStringList expected(Globals::kConsoleRepeatsShown, "TAVRO DV: the same");
    expected << "... repeated 1,000 times"
             << "TAVRO DV: another";
    EXPECT_EQ(console, expected);

    // A line that goes on and on shows its count once a minute.
    console.clear();
    for (int i = 0; i < 140; ++i) {
        g.debugconsole("TAVRO DV: again");
        clock.advance(1000);
    }
    EXPECT_EQ(console.mid(Globals::kConsoleRepeatsShown),
              QStringList({"... repeated 61 times", "... repeated 61 times"}));
    g.doquit();
    EXPECT_EQ(console.last(), "... repeated 8 times");
}

// Two peers misbehave at once, each line with other details: each kind is written whole at
// first, then counted, its count shown once a minute and when it stops.
TEST_F(GlobalsTest, AFloodOfOneKindIsCountedWhateverItsDetails)
{
    Globals &g = Globals::get();
    const QString load = "TAVRO DV: Relay LOAD ignored: ";
    const QString socket = "TAVRO DV Error: Automation socket Error ";
    for (int i = 0; i < 7000; ++i) { // 100 lines of each a second for 70 s
        g.debugconsole(load, QString::number(i));
        g.debugconsole(socket, QString::number(i));
        clock.advance(10);
    }
    clock.advance(2000);
    QStringList expected;
    for (int i = 0; i < ConsoleRepeats::kPerSecond; ++i) {
        expected << load + QString::number(i) << socket + QString::number(i);
    }
    expected << "... 6,001 more lines \"TAVRO DV: Relay LOAD ignored\" left out"
             << "... 6,001 more lines \"TAVRO DV Error: Automation socket Error\" left out"
             << "... 989 more lines \"TAVRO DV Error: Automation socket Error\" left out"
             << "... 989 more lines \"TAVRO DV: Relay LOAD ignored\" left out";
    EXPECT_EQ(console, expected);

    // A few a second are written whole, however long they go on.
    console.clear();
    for (int i = 0; i < 100; ++i) {
        g.debugconsole(load, QString::number(i));
        clock.advance(1000 / ConsoleRepeats::kPerSecond);
    }
    EXPECT_EQ(console.size(), 100);
}
