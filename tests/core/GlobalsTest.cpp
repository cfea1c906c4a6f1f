#include "core/Globals.h"

#include "tests/support/TestEnvironment.h"

class GlobalsTest : public TavroTest
{
};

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
        {"PAL", 24, "00:00.9"},  // 0.96 s: never a tenths digit of 10
        {"NTSC", 29, "00:00.9"}, // 0.97 s
        {"NTSC", 59.9, "00:01.9"},
    };
    Globals &g = Globals::get();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.standard) + " " + std::to_string(c.frames));
        g.mytimescale = QString(c.standard) == "PAL" ? 25.0 : 30.0;
        g.fhour = static_cast<int>(60 * g.mytimescale);
        EXPECT_EQ(g.framestodistime(c.frames), c.shown);
    }
}

TEST_F(GlobalsTest, ConsoleLineIsTheTextAfterTheLongTime)
{
    Globals::get().debugconsole("TAVRODV:Start Application");
    EXPECT_EQ(console, QStringList({"TAVRODV:Start Application"}));
    EXPECT_EQ(Globals::get().mydate, clock.now());
}
