// The automation event queue: the events an item's automation string makes, and their firing on
// the link at their frame as the engine's passes reach it.
#include "platform/Thread.h"
#include "sync/autowin.h"
#include "tests/sync/AutomationFixture.h"

namespace {

// A 38-digit automation string: on-delay, source, DSK, logo key, logos 1 to 10, GPIs 0 to 7.
QString autostring(int delay,
                   const QString &source,
                   char dsk,
                   char logokey,
                   const QString &logos,
                   const QString &gpis)
{
    return QStringLiteral("%1").arg(delay, 8, 10, QLatin1Char('0')) + source + "00" + dsk + logokey
           + logos + "00" + gpis + "0000";
}

// The head and the queued events, one text each: frame, description, line (TAB shown as "|").
QStringList events()
{
    const Automation &a = Automation::get();
    const auto text = [](double time, const QString &desc, QString line) {
        return QString::number(time) + ' ' + desc + " [" + line.replace('\t', '|') + ']';
    };
    QStringList all;
    if (!a.nexteventstring.isEmpty()) {
        all << "head " + text(a.nexteventtime, a.nexteventdesc, a.nexteventstring);
    }
    for (qsizetype i = 0; i < a.eventtimecue.size(); ++i) {
        all << text(a.eventtimecue[i], a.eventdesccue[i], a.eventstringcue[i]);
    }
    return all;
}

// The engine's firing rule on the manual clock: every 20 ms it compares the play position of a
// PAL programme that started when it ran (25 frames a second) with the head event's frame.
class EngineStandIn : public Thread
{
public:
    QList<qint64> firedAt; // play positions (frames) of the events fired

protected:
    void pass() override
    {
        Automation &a = Automation::get();
        const qint64 position = (Clock::current().msecs() - m_startMs) * 25 / 1000;
        if (position >= a.nexteventtime && !a.autoblocker) {
            a.autoblocker = true;
            if (!a.nexteventstring.isEmpty()) {
                firedAt << position;
            }
            a.docurautoevent();
        }
        Sleep(20);
    }

private:
    qint64 m_startMs = Clock::current().msecs();
};

} // namespace

using AutomationQueueTest = AutomationTest;

TEST_F(AutomationQueueTest, AnItemsEventsFollowItsStringAndTheDeviceState)
{
    struct Case
    {
        const char *name;
        QString string;
        int program;
        QVector<int> logosOn; // logo numbers on
        int dsk;
        int logokey;
        QVector<int> gpisOn;
        bool alwaysOn;
        QStringList expected;
        QStringList consoleLines;
    };

    const QString noLogos(10, '0');
    const QString noGpis(8, '0');
    const Case cases[] = {
        {"blank string: the on mask alone, waiting in the queue",
         "  ",
         1,
         {},
         0,
         0,
         {},
         false,
         {"1025 Turn GPI GROUP  (inverted bit mask) 00000000 [1|C|00000000|0]"},
         {}},
        {"a full item",
         autostring(100, "03", '1', '1', "0100000000", "10000001"),
         1,
         {4},
         0,
         1,
         {0, 5},
         false,
         {"head 10 Turn Logo #4 OFF [1|L|4|0]",
          "10 Pre Set Keyers DSK 0 Logo1 [1|K|0|1]",
          "10 Turn GPI GROUP (inverted bit mask) 00000001 [1|C|00000001|0]",
          "1002 Switch Program to #03 [1|S|03| ]",
          "1100 Turn Logo #2 ON [1|L|2|1]",
          "1100 2nd Set Keyers DSK 1 Logo1 [1|K|1|1]",
          "1025 Turn GPI GROUP  (inverted bit mask) 10000001 [1|C|10000001|0]"},
         {"TAVRO DV: Request Turn Logo #4 OFF"}},
        {"own input already on air; a wanted logo already on",
         autostring(0, "00", '0', '0', "1000000000", noGpis),
         1,
         {1},
         1,
         1,
         {},
         false,
         {"head 10 Pre Set Keyers DSK 0 Logo0 [1|K|0|0]",
          "10 Turn GPI GROUP (inverted bit mask) 00000000 [1|C|00000000|0]",
          "1000 2nd Set Keyers DSK 0 Logo0 [1|K|0|0]",
          "1025 Turn GPI GROUP  (inverted bit mask) 00000000 [1|C|00000000|0]"},
         {"TAVRO DV: Request Keep Logo #1 ON (send nothing)"}},
        {"own input while another is on air; logo key always on while it is off",
         autostring(5, "00", '0', '0', noLogos, noGpis),
         7,
         {},
         0,
         0,
         {},
         true,
         {"head 10 Pre Set Keyers DSK 0 Logo0 [1|K|0|0]",
          "10 Turn GPI GROUP (inverted bit mask) 00000000 [1|C|00000000|0]",
          "1002 Switch Program to #1 [1|S|1| ]",
          "1005 2nd Set Keyers DSK 0 Logo1 [1|K|0|1]",
          "1025 Turn GPI GROUP  (inverted bit mask) 00000000 [1|C|00000000|0]"},
         {}},
        {"a short string: no source, nothing on; only what it cannot say is off",
         "12",
         1,
         {3},
         1,
         0,
         {2},
         false,
         {"head 10 Turn Logo #3 OFF [1|L|3|0]",
          "10 Pre Set Keyers DSK 0 Logo0 [1|K|0|0]",
          "10 Turn GPI GROUP (inverted bit mask) 00000000 [1|C|00000000|0]",
          "1012 2nd Set Keyers DSK 0 Logo0 [1|K|0|0]",
          "1025 Turn GPI GROUP  (inverted bit mask) 00000000 [1|C|00000000|0]"},
         {"TAVRO DV: Request Turn Logo #3 OFF",
          "TAVRO DV: Automation source out of range, no switch: ''"}},
        {"a source beyond the switcher, and digits that are not 0 or 1",
         autostring(0, "13", '7', '2', "2000000000", "00000002"),
         1,
         {},
         1,
         1,
         {},
         false,
         {"head 10 Pre Set Keyers DSK 0 Logo0 [1|K|0|0]",
          "10 Turn GPI GROUP (inverted bit mask) 00000000 [1|C|00000000|0]",
          "1000 2nd Set Keyers DSK 0 Logo0 [1|K|0|0]",
          "1025 Turn GPI GROUP  (inverted bit mask) 00000000 [1|C|00000000|0]"},
         {"TAVRO DV: Automation source out of range, no switch: '13'"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Automation::get().clearevents();
        console.clear();
        Automation &a = Automation::get();
        a.curprogram = c.program;
        a.curlogos.fill(0);
        for (int n : c.logosOn) {
            a.curlogos[n] = 1;
        }
        a.curdskstate = c.dsk;
        a.curlogokeystate = c.logokey;
        a.curgpis.fill(0);
        for (int g : c.gpisOn) {
            a.curgpis[g] = 1;
        }
        a.logokeyalwayson = c.alwaysOn;
        a.setautomation(c.string, 1000);
        EXPECT_EQ(events(), c.expected);
        EXPECT_EQ(console, c.consoleLines);
        // The queue never changes the device state.
        EXPECT_EQ(a.curprogram, c.program);
    }
}

TEST_F(AutomationQueueTest, EventsFireInQueueOrderAtTheirFrameAndGoOutByteForByte)
{
    controller.answer = true;
    connectLink();
    Automation &a = Automation::get();
    a.curprogram = 1;
    a.curlogos[4] = 1;
    a.curlogokeystate = 1;
    a.curgpis[0] = 1;
    // The item starts at frame 250 (10 s); its logos come on 100 frames later.
    a.setautomation(autostring(100, "03", '1', '1', "0100000000", "10000001"), 250);
    EngineStandIn engine;
    engine.Run();
    clock.advance(20000);
    // Three overdue events one pass each; the GPI on mask (frame 275) waits for the events
    // queued before it, at frame 350.
    EXPECT_EQ(engine.firedAt, QList<qint64>({10, 10, 11, 252, 350, 350, 351}));
    EXPECT_EQ(written(),
              "1\tL\t4\t0\n1\tK\t0\t1\n1\tC\t00000001\t0\n1\tS\t03\t \n1\tL\t2\t1\n"
              "1\tK\t1\t1\n1\tC\t10000001\t0\n");
    EXPECT_EQ(console.filter("TAVRO DV Turn").size(), 4);
    EXPECT_TRUE(console.contains("TAVRO DV Switch Program to #03"));
    // Drained: the head is empty and the latch holds it.
    EXPECT_TRUE(a.nexteventstring.isEmpty());
    EXPECT_TRUE(a.autoblocker);
    // The device state follows the controller's answers, not the queue.
    ASSERT_TRUE(waitFor([&a] { return a.curlogokeystate == 1 && a.curdskstate == 1; }));
    EXPECT_EQ(a.curprogram, 3);
    EXPECT_EQ(a.curlogos[2], 1);
    EXPECT_EQ(a.curlogos[4], 0);

    // A blank item queues its on mask without loading it: it waits for the next item's first
    // load request, then goes out overdue before that item's events.
    a.setautomation("", 100);
    clock.advance(1000);
    EXPECT_TRUE(a.nexteventstring.isEmpty());
    a.setautomation(autostring(0, "01", '0', '0', QString(10, '0'), "00000001"), 800);
    clock.advance(1000);
    EXPECT_EQ(written(), "1\tC\t00000000\t0\n1\tL\t2\t0\n1\tK\t0\t0\n1\tC\t00000000\t0\n");
    EXPECT_EQ(a.nexteventdesc, "Switch Program to #01");
    engine.Kill();
}

TEST_F(AutomationQueueTest, AnEmptyHeadSendsNothingAndLoadsTheOldestEvent)
{
    connectLink();
    Automation &a = Automation::get();
    a.setautomation("", 100); // one event, not loaded
    EngineStandIn engine;
    engine.Run();
    clock.runDue(); // the first pass fires the empty head at frame 0
    EXPECT_EQ(a.nexteventtime, 125);
    EXPECT_TRUE(console.isEmpty());
    clock.advance(5040);
    EXPECT_EQ(engine.firedAt, QList<qint64>({125}));
    EXPECT_EQ(written(), "1\tC\t00000000\t0\n");
    engine.Kill();
}

TEST_F(AutomationQueueTest, AnEventAtFrameZeroIsNotOverwrittenByALaterLoad)
{
    connectLink();
    Automation &a = Automation::get();
    a.gpioffparam = 0;
    a.curprogram = 1;
    a.setautomation(autostring(0, "00", '0', '0', QString(10, '0'), QString(8, '0')), 5000);
    a.autoblocker = true; // the engine fires the head: the pre-set
    a.docurautoevent();
    EXPECT_EQ(events().value(0),
              "head 0 Turn GPI GROUP (inverted bit mask) 00000000 [1|C|00000000|0]");
    // The next item's first load request finds a head: it stays.
    a.setautomation(autostring(0, "00", '0', '0', QString(10, '0'), QString(8, '0')), 9000);
    EXPECT_EQ(events().value(0),
              "head 0 Turn GPI GROUP (inverted bit mask) 00000000 [1|C|00000000|0]");
    a.autoblocker = true;
    a.docurautoevent();
    EXPECT_EQ(written(), "1\tK\t0\t0\n1\tC\t00000000\t0\n");
}

TEST_F(AutomationQueueTest, AnEventDueWhileTheLinkIsDownIsDroppedForGood)
{
    Automation &a = Automation::get();
    a.curprogram = 1;
    a.setautomation(autostring(0, "02", '0', '0', QString(10, '0'), QString(8, '0')), 0);
    a.autoblocker = true;
    a.docurautoevent();
    EXPECT_EQ(console.last(),
              "TAVRO DV  Error: Could not execute automation event 'Pre Set Keyers DSK 0 Logo0' "
              "because connection was not up at specified time.");
    EXPECT_EQ(a.nexteventdesc, "Turn GPI GROUP (inverted bit mask) 00000000");
    EXPECT_FALSE(a.autoblocker);
    // Reconnecting does not replay it: the next firing sends the next event.
    connectLink();
    a.autoblocker = true;
    a.docurautoevent();
    EXPECT_EQ(written(), "1\tC\t00000000\t0\n");
}

TEST_F(AutomationQueueTest, ClearingEmptiesTheQueueAndKeepsTheLatch)
{
    Automation &a = Automation::get();
    a.curprogram = 1;
    a.setautomation(autostring(0, "02", '0', '0', QString(10, '0'), QString(8, '0')), 0);
    for (const bool latch : {true, false}) {
        a.autoblocker = latch;
        a.clearevents();
        EXPECT_TRUE(events().isEmpty());
        EXPECT_EQ(a.nexteventtime, 0);
        EXPECT_EQ(a.autoblocker, latch);
    }
}

// An item cut out of the program movie before it aired takes its events with it, whether one of
// them is the head or all wait in the queue; the events of the items after it move up by its
// length, but those due at fixed frames stay where they are. Events set in the lists by hand
// belong to no item and stay.
TEST_F(AutomationQueueTest, ACutOutItemsEventsAreWithdrawnAndTheLaterItemsMoveUp)
{
    Automation &a = Automation::get();
    a.curprogram = 1;
    const QString item = autostring(20, "02", '0', '0', QString(10, '0'), QString(8, '0'));
    // The events of an item beginning at base, after the fixed ones (due at frame 10).
    const auto timed = [](int base) {
        return QStringList{
            QStringLiteral("%1 Switch Program to #02 [1|S|02| ]").arg(base + 2),
            QStringLiteral("%1 2nd Set Keyers DSK 0 Logo0 [1|K|0|0]").arg(base + 20),
            QStringLiteral("%1 Turn GPI GROUP  (inverted bit mask) 00000000 [1|C|00000000|0]")
                .arg(base + 25)};
    };
    const QStringList fixed{"10 Pre Set Keyers DSK 0 Logo0 [1|K|0|0]",
                            "10 Turn GPI GROUP (inverted bit mask) 00000000 [1|C|00000000|0]"};
    for (int base : {100, 150, 200}) {
        a.setautomation(item, base);
    }
    a.autoblocker = true;

    // The middle item, 50 frames long: the last one moves up to where it began.
    a.withdrawevents(150, 50);
    EXPECT_EQ(events(),
              QStringList{"head " + fixed[0]} + fixed.mid(1) + timed(100) + fixed + timed(150));
    EXPECT_TRUE(a.autoblocker);

    // The first, whose event is the head: the next event takes its place and may fire.
    a.withdrawevents(100, 50);
    EXPECT_EQ(events(), QStringList{"head " + fixed[0]} + fixed.mid(1) + timed(100));
    EXPECT_FALSE(a.autoblocker);

    // No item began there: nothing changes.
    a.withdrawevents(300, 50);
    EXPECT_EQ(events(), QStringList{"head " + fixed[0]} + fixed.mid(1) + timed(100));

    a.clearevents();
    a.eventtimecue = {400};
    a.eventdesccue = {"By hand"};
    a.eventstringcue = {"1\tC\t00000000\t0"};
    a.setautomation(item, 400);
    a.withdrawevents(400, 50);
    EXPECT_EQ(events(), QStringList{"head 400 By hand [1|C|00000000|0]"});
}
