// The automation link: the controller's state lines, the socket's events and the reconnect timer.
#include "console/ColorBT.h"
#include "sync/autowin.h"
#include "tests/sync/AutomationFixture.h"

namespace {

// The device state in one text.
QString deviceState()
{
    // Reads entries 0 to 12 of curlogos and curgpis, so both must hold 13; the digits are joined
    // with no separator, so each entry must stay 0 to 9, as every expected string assumes.
    const Automation &a = Automation::get();
    QString logos;
    for (int n = 0; n <= 12; ++n) {
        logos += QString::number(a.curlogos[n]);
    }
    QString gpis;
    for (int g = 0; g <= 12; ++g) {
        gpis += QString::number(a.curgpis[g]);
    }
    return QStringLiteral("S%1 P%2 L%3 K%4%5 G%6")
        .arg(a.curprogram)
        .arg(a.curpreview)
        .arg(logos)
        .arg(a.curdskstate)
        .arg(a.curlogokeystate)
        .arg(gpis);
}

// Every field zero, as straight after Automation::reset(): what a line that changes nothing leaves
// behind.
const QString kStart = "S0 P0 L0000000000000 K00 G0000000000000";

} // namespace

using AutomationLinkTest = AutomationTest;

TEST_F(AutomationLinkTest, StateLinesOfThisChannelChangeTheDeviceState)
{
    // An ignored line is echoed after this prefix with its tabs shown as '?' and its LF gone. By
    // the cases, S 0 and 13, L 0 and 11, G -1 and 8, and a last field other than 0 or 1 are out of
    // range; a number is read from its leading digits after blanks, so ' 7x' gives 7 and '5.9'
    // gives 5.
    const QString outOfRange = "TAVRO DV: Automation line ignored, value out of range: ";

    // A line with the wrong number of fields, an unknown command or another channel's id changes
    // nothing and writes no console line; an empty consoleLine means none is expected.
    const struct Case
    {
        QByteArray line;
        QString state;
        QString consoleLine;
    } cases[] = {
        {"1\tS\t5\t \n", "S5 P0 L0000000000000 K00 G0000000000000", ""},
        {"1\ts\t12\t \n", "S12 P0 L0000000000000 K00 G0000000000000", ""},
        {"ch7\tP\t3\t \n", kStart, ""}, // another channel
        {"1\tP\t3\t \n", "S0 P3 L0000000000000 K00 G0000000000000", ""},
        {"1\tL\t10\t1\n", "S0 P0 L0000000000100 K00 G0000000000000", ""},
        {"1\tL\t3\t1\r\n", "S0 P0 L0001000000000 K00 G0000000000000", ""}, // CR: still 1
        {"1\tK\t1\t0\n", "S0 P0 L0000000000000 K10 G0000000000000", ""},
        {"1\tG\t7\t1\r\n", "S0 P0 L0000000000000 K00 G0000000100000", ""},
        {"1\tS\t 7x\t \n", "S7 P0 L0000000000000 K00 G0000000000000", ""},
        {"1\tS\t5.9\t \n", "S5 P0 L0000000000000 K00 G0000000000000", ""},
        {"1\tS\t5\t \t\n", kStart, ""}, // five fields
        {"1\tS\t5\n", kStart, ""},      // three fields
        {"1\tC\t11111111\t0\n", kStart, ""},
        {"1\tX\t1\t1\n", kStart, ""},
        {"\n\n\t\t\t\n", kStart, ""},
        {"1\tS\t0\t \n", kStart, outOfRange + "1?S?0? "},
        {"1\tS\t13\t \n", kStart, outOfRange + "1?S?13? "},
        {"1\tP\t99999999999999999999\t \n", kStart, outOfRange + "1?P?99999999999999999999? "},
        {"1\tL\t0\t1\n", kStart, outOfRange + "1?L?0?1"},
        {"1\tL\t11\t1\n", kStart, outOfRange + "1?L?11?1"},
        {"1\tL\t2\t2\n", kStart, outOfRange + "1?L?2?2"},
        {"1\tG\t8\t1\n", kStart, outOfRange + "1?G?8?1"},
        {"1\tG\t-1\t1\n", kStart, outOfRange + "1?G?-1?1"},
        {"1\tK\t0\t-1\n", kStart, outOfRange + "1?K?0?-1"},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        Automation::reset();
        console.clear();
        // Only the ch7 case runs under CH8, so its line is another channel's.
        Globals::get().channelid = c.line.startsWith("ch7") ? "CH8" : "1";
        Automation &a = Automation::get();
        a.myautobuffer = c.line;
        a.parsebuffer();
        EXPECT_EQ(deviceState(), c.state);
        EXPECT_EQ(console, c.consoleLine.isEmpty() ? QStringList() : QStringList{c.consoleLine});
        // Valid or not, each line leaves the buffer together with its LF.
        EXPECT_TRUE(a.myautobuffer.isEmpty());
    }
    // The channel id matches without regard to letter case.
    Globals::get().channelid = "Ch7";
    Automation::get().myautobuffer = "ch7\tP\t3\t \n";
    Automation::get().parsebuffer();
    EXPECT_EQ(Automation::get().curpreview, 3);
}

TEST_F(AutomationLinkTest, LinesArriveInPiecesAndGarbageChangesNothingElse)
{
    connectLink();
    Automation &a = Automation::get();
    // A line split over two reads waits for its LF; several lines in one read apply in order.
    controller.send("1\tS\t");
    ASSERT_TRUE(waitFor([&a] { return a.myautobuffer == "1\tS\t"; }));
    EXPECT_EQ(a.curprogram, 0);
    // '4\t \n' completes the partial line as S 4; the S 6 after it wins, with logo 2 and both keys
    // on.
    report("4\t \n1\tS\t6\t \n1\tL\t2\t1\n1\tK\t1\t1\n");
    EXPECT_EQ(deviceState(), "S6 P0 L0010000000000 K11 G0000000000000");

    // A megabyte without an LF is dropped whole, up to its LF, and said once.
    QByteArray garbage(1024 * 1024, 'x');
    // Every seventh byte becomes a tab, a control byte or a high byte; where i % 256 is 10, the
    // LF's value, a NUL goes in instead, so the megabyte has no LF.
    for (qsizetype i = 0; i < garbage.size(); i += 7) {
        garbage[i] = static_cast<char>(i % 9 == 0 ? '\t' : (i % 256 == 10 ? 0 : i % 256));
    }
    garbage.replace('\n', '?');
    // The tail first ends the megabyte's line, so its S 9 is dropped with it; then come a NUL in
    // the command field, a channel byte of 1 and a lone 0xff, and none of them changes the
    // program. The length 19 keeps the embedded NUL, where a C string would end.
    report(garbage + "\t1\tS\t9\t \n" + QByteArray("1\tS\0\t8\t \n\x01\tS\t8\t \n\xff\n", 19));
    EXPECT_EQ(console.filter("over 4 KiB").size(), 1);
    EXPECT_EQ(a.curprogram, 6);
    EXPECT_TRUE(a.myautobuffer.isEmpty());
    report("1\tS\t9\t \n");
    EXPECT_EQ(a.curprogram, 9);
    EXPECT_TRUE(linkConnected());
}

TEST_F(AutomationLinkTest, ThePanelMirrorsTheStateAndSendsNothingBack)
{
    connectLink();
    autowin &panel = autowin::get();
    EXPECT_EQ(panel.autocondis->FillColor(), QColor(0, 255, 0));
    report("1\tS\t7\t \n1\tP\t2\t \n1\tL\t5\t1\n1\tG\t3\t1\n1\tK\t1\t0\n1\tL\t10\t1\n");
    for (int i = 0; i < 12; ++i) {
        // Buttons count from 0 for inputs 1 to 12: S 7 checks button 6, and P 2 checks button 1.
        EXPECT_EQ(panel.Switch_bt[i]->isChecked(), i == 6) << i;
        EXPECT_EQ(panel.Preview_bt[i]->isChecked(), i == 1) << i;
    }
    for (int i = 0; i < 10; ++i) {
        // Logo boxes are also one below the logo number (L 5 and L 10 give boxes 4 and 9); GPI
        // boxes share the GPI number.
        EXPECT_EQ(panel.Logobox[i]->isChecked(), i == 4 || i == 9) << i;
    }
    for (int g = 0; g < 8; ++g) {
        EXPECT_EQ(panel.GPIBox[g]->isChecked(), g == 3) << g;
    }
    EXPECT_EQ(panel.DskOnOff->filltext, "DSK ON");
    EXPECT_EQ(panel.LogoOnOff->filltext, "Logo Key Off");
    report("1\tL\t5\t0\n1\tK\t0\t1\n1\tG\t3\t0\n");
    EXPECT_FALSE(panel.Logobox[4]->isChecked());
    EXPECT_FALSE(panel.GPIBox[3]->isChecked());
    EXPECT_EQ(panel.DskOnOff->filltext, "DSK OFF");
    EXPECT_EQ(panel.LogoOnOff->filltext, "Logo Key On");
    // Mirroring the lines into the panel sends nothing back to the controller.
    EXPECT_EQ(written(), "");

    // With the panel closed the state is recorded all the same.
    panel.close();
    report("1\tS\t3\t \n");
    EXPECT_EQ(Automation::get().curprogram, 3);
    // Closing destroys the panel; the state lines still update the module.
    EXPECT_FALSE(autowin::exists());
}

TEST_F(AutomationLinkTest, ALostLinkIsReportedAndTriedAgainEveryFiveSeconds)
{
    autowin &panel = autowin::get();
    EXPECT_EQ(panel.autocondis->FillColor(), QColor(255, 0, 0));
    connectLink();
    EXPECT_EQ(panel.autocondis->FillColor(), QColor(0, 255, 0));
    EXPECT_EQ(w->reconauto.mode(), Timer::ModeOff);

    // The controller goes away.
    controller.close();
    ASSERT_TRUE(waitFor([] { return !Automation::get().autosockconnected; }));
    EXPECT_EQ(console,
              QStringList({"TAVRO DV Error: Automation socket Disconnected 102 127.0.0.1"}));
    EXPECT_EQ(panel.autocondis->FillColor(), QColor(255, 0, 0));
    // A lost link arms the timer for a single shot.
    EXPECT_EQ(w->reconauto.mode(), Timer::ModeSingle);
    EXPECT_FALSE(Automation::get().sendline("lost"));

    // Five seconds on, one attempt; refused, it arms the timer again.
    console.clear();
    // The manual clock drives the timer: advancing 5 s fires one attempt.
    clock.advance(5000);
    ASSERT_TRUE(waitFor([this] { return !console.isEmpty(); }));
    EXPECT_EQ(console,
              QStringList({"TAVRO DV Error: Automation socket Failed to Reconnect 103 127.0.0.1"}));
    EXPECT_EQ(w->reconauto.mode(), Timer::ModeSingle);

    // The controller is back: the next attempt connects.
    ASSERT_TRUE(controller.listen());
    clock.advance(5000);
    ASSERT_TRUE(waitFor([this] { return linkConnected(); }));
    EXPECT_EQ(panel.autocondis->FillColor(), QColor(0, 255, 0));
    EXPECT_EQ(w->reconauto.mode(), Timer::ModeOff);
    EXPECT_EQ(written(), "");
}

TEST_F(AutomationLinkTest, WithAutomationOffTheTimerMakesNoAttempt)
{
    controller.close();
    w->autoconnect();
    ASSERT_TRUE(waitFor([this] { return w->reconauto.mode() == Timer::ModeSingle; }));
    Automation::get().automationon = false;
    ASSERT_TRUE(controller.listen());
    clock.advance(5000);
    // With automationon false, the firing timer makes no attempt and does not arm itself again.
    EXPECT_EQ(w->reconauto.mode(), Timer::ModeOff);
    EXPECT_EQ(w->autosocket->state(), QAbstractSocket::UnconnectedState);
    clock.advance(60000);
    EXPECT_FALSE(controller.hasClient());
}

// A controller gone wrong sends invalid lines by the thousand, each with other values: the first
// few are written whole, the rest counted, and the console says how many were left out.
TEST_F(AutomationLinkTest, AFloodOfInvalidLinesIsCountedNotWrittenLineByLine)
{
    connectLink();
    QByteArray flood;
    for (int n = 0; n < 20000; ++n) {
        // Values run from 13 up and each is different, so every line is out of range and no two
        // share their text.
        flood += "1\tS\t" + QByteArray::number(13 + n) + "\t \n";
    }
    report(flood + "1\tS\t4\t \n");
    EXPECT_EQ(Automation::get().curprogram, 4);
    const QString outOfRange = "TAVRO DV: Automation line ignored, value out of range: ";
    ASSERT_EQ(console.size(), ConsoleRepeats::kPerSecond);
    for (int n = 0; n < ConsoleRepeats::kPerSecond; ++n) {
        EXPECT_EQ(console[n], outOfRange + "1?S?" + QString::number(13 + n) + "? ");
    }
    // Once the flood has been quiet for a second, its count.
    clock.advance(999);
    EXPECT_EQ(console.size(), ConsoleRepeats::kPerSecond);
    // 2 s in all is past that second. 19,990 is the 20,000 lines less those written whole, so this
    // expectation holds only while kPerSecond is 10.
    clock.advance(1001);
    EXPECT_EQ(console.mid(ConsoleRepeats::kPerSecond),
              QStringList({"... 19,990 more lines \"TAVRO DV: Automation line ignored, value out "
                           "of range\" left out"}));
    // A later line of the kind is written whole again.
    report("1\tL\t11\t1\n");
    EXPECT_EQ(console.last(), outOfRange + "1?L?11?1");
    EXPECT_TRUE(linkConnected());
}
