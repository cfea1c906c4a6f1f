// The relay's receiving side without a socket: which lines are obeyed, filtered or ignored, and how
// received bytes are cut into lines.
#include "console/Window1.h"
#include "core/Globals.h"
#include "schedule/CustomCellListbox.h"
#include "sync/RelayBus.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace {

QString text(const char *bytes, qsizetype size = -1)
{
    return QString::fromUtf8(bytes, size);
}

} // namespace

class RelayCommandTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        Globals &g = Globals::get();
        g.sync = true;
        g.channelid = "1";
        g.mymac = "A";
        g.videostate = "STOPPED";
        w = &Window1::get();
        for (const char *name : {"Clip A", "Clip B", "Clip C", "Twice", "Twice"}) {
            w->CSchedList->AddRow();
            w->CSchedList->setCell(w->CSchedList->ListCount() - 1, 2, name);
        }
        w->Automode_bt->setChecked(true);
    }

    // What the relay's commands may change, in one line.
    std::string state() const
    {
        const Globals &g = Globals::get();
        return QStringLiteral("loop=%1 auto=%2 pae=%3/%4 sel=%5 catch=%6")
            .arg(w->Loop_bt->isChecked())
            .arg(w->Automode_bt->isChecked())
            .arg(w->Pauseend_bt->isChecked())
            .arg(g.pauseatend)
            .arg(w->CSchedList->ListIndex())
            .arg(w->Catchupbt->isChecked())
            .toStdString();
    }

    // Feeds bytes as the socket would and cuts them into lines.
    void receive(const QByteArray &bytes)
    {
        Globals::get().myrelaybuffer.append(bytes);
        Globals::get().parserelay();
    }

    Window1 *w = nullptr;
};

TEST_F(RelayCommandTest, LinesObeyedFilteredOrIgnored)
{
    const std::string before = "loop=0 auto=1 pae=0/0 sel=-1 catch=0";

    struct Case
    {
        QString line;
        std::string after;
    };

    const Case cases[] = {
        {"AIR\t1\tB\tLOOP\tON", "loop=1 auto=1 pae=0/0 sel=-1 catch=0"},
        {"air\t1\tb\tloop\ton", "loop=1 auto=1 pae=0/0 sel=-1 catch=0"},
        {"AIR\t1\tB\tLOOP\tON\textra", "loop=1 auto=1 pae=0/0 sel=-1 catch=0"},
        {"AIR\t1\tB\tAUTOMODE\tOFF", "loop=0 auto=0 pae=0/0 sel=-1 catch=0"},
        {"AIR\t1\tB\tAUTOMODE\t", "loop=0 auto=0 pae=0/0 sel=-1 catch=0"},
        // Only LF ends a line: a CR stays in the last field, so "ON" CR is not "ON".
        {"AIR\t1\tB\tAUTOMODE\tON\r", "loop=0 auto=0 pae=0/0 sel=-1 catch=0"},
        {text("AIR\t1\tB\tAUTOMODE\tON\0", 20), "loop=0 auto=0 pae=0/0 sel=-1 catch=0"},
        {"AIR\t1\tB\tPAUSE@END\tOn", "loop=0 auto=1 pae=1/1 sel=-1 catch=0"},
        {"AIR\t1\tB\tCUE\tclip b", "loop=0 auto=1 pae=0/0 sel=1 catch=0"},
        {"AIR\t1\tB\tCUE\tTwice", "loop=0 auto=1 pae=0/0 sel=3 catch=0"},
        {"AIR\t1\tB\tCUE\tNo such clip", before},
        {"AIR\t1\tB\tCUE\tClip B\r", before},
        {"AIR\t1\tB\tPLAYFROMSELECTION\tClip C", "loop=0 auto=1 pae=0/0 sel=2 catch=0"},
        {"AIR\t1\tB\tPLAYFROMSTART", "loop=0 auto=1 pae=0/0 sel=0 catch=0"},
        // Other channels, this workstation's own lines and other classes.
        {"AIR\t01\tB\tLOOP\tON", before},
        {"AIR\t2\tB\tLOOP\tON", before},
        {"AIR\t1\tA\tLOOP\tON", before},
        {"AIR\t1\ta\tLOOP\tON", before},
        {"SCRIPT\t1\tB\tLOOP\tON", before},
        {"RUNDOWN\t1\tB\tLOOP\tON", before},
        {"WIRE\t1\tB\tLOOP\tON", before},
        {"IM\t1\tB\tLOOP\tON", before},
        {"AIRX\t1\tB\tLOOP\tON", before},
        {text("AIR\0\t1\tB\tLOOP\tON", 17), before},
        // Command words that are none of the set, and lines too short for their command.
        {"AIR\t1\tB\tSTATUS\tMonday\t0930\tNews\tON\tON\tON\tON\t", before},
        {"AIR\t1\tB\tSCHEDNAME", before},
        {"AIR\t1\tB\tLOOPS\tON", before},
        {"AIR\t1\tB\tLOOP", before},
        {"AIR\t1\tB\tCUE", before},
        {"AIR\t1\tB\tPAUSE@END", before},
        {"AIR\t1\tB", before},
        {"AIR\t1", before},
        {"AIR", before},
        {"LOOP ON", before},
        {"\t\t\t\t\t", before},
        {text("\xff\xfe\x80\tAIR\t1\tB\tLOOP\tON"), before},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        w->Loop_bt->setChecked(false);
        w->Automode_bt->setChecked(true);
        w->Pauseend_bt->setChecked(false);
        Globals::get().pauseatend = false;
        w->CSchedList->setListIndex(-1);
        ASSERT_EQ(state(), before);
        Globals::get().docommand(c.line);
        EXPECT_EQ(state(), c.after);
    }
}

TEST_F(RelayCommandTest, ReceivedModesAreNotAnnouncedAgain)
{
    // The boxes' own handlers announce the operator's changes; a received change runs none of them.
    QSignalSpy loop(w->Loop_bt, &QAbstractButton::toggled);
    QSignalSpy automode(w->Automode_bt, &QAbstractButton::toggled);
    QSignalSpy pauseend(w->Pauseend_bt, &QAbstractButton::toggled);
    Globals::get().docommand("AIR\t1\tB\tLOOP\tON");
    Globals::get().docommand("AIR\t1\tB\tAUTOMODE\tOFF");
    Globals::get().docommand("AIR\t1\tB\tPAUSE@END\tON");
    EXPECT_EQ(state(), "loop=1 auto=0 pae=1/1 sel=-1 catch=0");
    EXPECT_EQ(loop.count() + automode.count() + pauseend.count(), 0);
}

TEST_F(RelayCommandTest, PlayFromStartOnAnEmptyGridIsReported)
{
    w->CSchedList->DeleteAllRows();
    clock.advance(60000);
    Globals::get().docommand("AIR\t1\tB\tPLAYFROMSTART");
    EXPECT_EQ(Globals::get().mydate, clock.now()); // the error display was given the message
    EXPECT_EQ(w->CSchedList->ListIndex(), -1);
    // "CUE" and "PLAYFROMSELECTION" on an empty grid say nothing.
    clock.advance(60000);
    Globals::get().docommand("AIR\t1\tB\tCUE\tClip A");
    Globals::get().docommand("AIR\t1\tB\tPLAYFROMSELECTION\tClip A");
    EXPECT_NE(Globals::get().mydate, clock.now());
}

TEST_F(RelayCommandTest, CatchUpStartsAStoppedStationOnceAtTheMatchingRow)
{
    Globals &g = Globals::get();

    struct Case
    {
        const char *videostate;
        bool armed;
        bool sync;
        const char *name;
        std::string after;
    };

    const Case cases[] = {
        {"STOPPED", true, true, "clip c", "loop=0 auto=1 pae=0/0 sel=2 catch=0"},
        {"stopped", true, true, "Twice", "loop=0 auto=1 pae=0/0 sel=3 catch=0"},
        {"STOPPED", true, true, "No such clip", "loop=0 auto=1 pae=0/0 sel=-1 catch=1"},
        {"STOPPED", false, true, "Clip C", "loop=0 auto=1 pae=0/0 sel=-1 catch=0"},
        {"PLAYING", true, true, "Clip C", "loop=0 auto=1 pae=0/0 sel=-1 catch=1"},
        {"PAUSED", true, true, "Clip C", "loop=0 auto=1 pae=0/0 sel=-1 catch=1"},
        {"STOPPED", true, false, "Clip C", "loop=0 auto=1 pae=0/0 sel=-1 catch=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.videostate);
        g.videostate = c.videostate;
        g.sync = c.sync;
        w->Catchupbt->setChecked(c.armed);
        w->CSchedList->setListIndex(-1);
        g.docommand(QStringLiteral("AIR\t1\tB\tCLIPNAME\t") + c.name);
        EXPECT_EQ(state(), c.after);
    }
}

TEST_F(RelayCommandTest, LinesAreCutAtLfAndAHalfLineWaits)
{
    Globals &g = Globals::get();
    // Three whole lines, an empty one and half of a fourth: the three are obeyed in order.
    receive("AIR\t1\tB\tLOOP\tON\nAIR\t1\tB\tCUE\tClip B\n\nAIR\t1\tB\tLOOP\tOFF\nAIR\t1\tB\tAUTO");
    EXPECT_EQ(state(), "loop=0 auto=1 pae=0/0 sel=1 catch=0");
    EXPECT_EQ(g.myrelaybuffer, "AIR\t1\tB\tAUTO");
    receive("MODE\tOFF");
    EXPECT_EQ(state(), "loop=0 auto=1 pae=0/0 sel=1 catch=0");
    receive("\nAIR\t1\tB\tCUE\tClip C\r\n");
    EXPECT_EQ(state(), "loop=0 auto=0 pae=0/0 sel=1 catch=0"); // "Clip C" CR is no row's name
    EXPECT_TRUE(g.myrelaybuffer.isEmpty());
}

TEST_F(RelayCommandTest, BytesArrivingWhileACommandRunsWaitTheirTurn)
{
    // A command may turn the event loop (a dialog), and more bytes may arrive meanwhile: they are
    // cut by the running loop, after the lines that came before them.
    bool arrived = false;
    const QObject whileTheTestRuns;
    QObject::connect(w->CSchedList, &CustomCellListbox::Change, &whileTheTestRuns, [&] {
        if (!arrived) {
            arrived = true;
            receive("AIR\t1\tB\tLOOP\tON\n");
            EXPECT_FALSE(w->Loop_bt->isChecked());
        }
    });
    receive("AIR\t1\tB\tCUE\tClip B\nAIR\t1\tB\tLOOP\tOFF\nAIR\t1\tB\tAUTOMODE\tOFF\n");
    EXPECT_TRUE(arrived);
    EXPECT_EQ(state(), "loop=1 auto=0 pae=0/0 sel=1 catch=0");
    EXPECT_TRUE(Globals::get().myrelaybuffer.isEmpty());
}

TEST_F(RelayCommandTest, LinesReceivedWhileSyncIsOffAreLost)
{
    Globals &g = Globals::get();
    g.sync = false;
    receive("AIR\t1\tB\tLOOP\tON\nAIR\t1\tB\tCUE\tClip B\n");
    g.sync = true;
    receive("AIR\t1\tB\tAUTOMODE\tOFF\n");
    EXPECT_EQ(state(), "loop=0 auto=0 pae=0/0 sel=-1 catch=0");
}

TEST_F(RelayCommandTest, ALineOver64KiBIsDroppedWholeAndTheBufferStaysBounded)
{
    Globals &g = Globals::get();
    const QByteArray loopOn = "AIR\t1\tB\tLOOP\tON";
    // A line of exactly 64 KiB is taken; one byte more and it is dropped, LF in the same read.
    QByteArray longest = loopOn + "\t";
    longest += QByteArray(RelayBus::kMaxLineBytes - longest.size(), 'x');
    receive(longest + "\n");
    EXPECT_EQ(state(), "loop=1 auto=1 pae=0/0 sel=-1 catch=0");
    w->Loop_bt->setChecked(false);
    receive(longest + "y\nAIR\t1\tB\tAUTOMODE\tOFF\n");
    EXPECT_EQ(state(), "loop=0 auto=0 pae=0/0 sel=-1 catch=0");

    // A peer that never sends its LF: the buffer is emptied, and the rest of that line, up to its
    // LF, is dropped too, however it looks.
    w->Automode_bt->setChecked(true);
    for (int i = 0; i < 16; ++i) {
        receive(QByteArray(64 * 1024, i % 2 ? '\0' : '\xff'));
        EXPECT_LE(g.myrelaybuffer.size(), RelayBus::kMaxLineBytes);
    }
    receive("\tAIR\t1\tB\tLOOP\tON");
    receive("\nAIR\t1\tB\tCUE\tClip C\n");
    EXPECT_EQ(state(), "loop=0 auto=1 pae=0/0 sel=2 catch=0");
    EXPECT_TRUE(g.myrelaybuffer.isEmpty());
    EXPECT_TRUE(console.contains("TAVRO DV: Relay line over 64 KiB dropped"));
}

TEST_F(RelayCommandTest, LoadTakesOnlyPlainNamesOfAnExistingScheduleUnderTheClipRoot)
{
    const QString root = home() + "/clips";
    QDir().mkpath(root + "/Schedules/Monday/0930.d");
    QDir().mkpath(home() + "/outside");
    for (const QString &path : {root + "/Schedules/Monday/0930",
                                home() + "/outside/x",
                                root + "/Schedules/Monday/.0930.tavrodv-save-aB3dEf"}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    struct Case
    {
        QString root;
        QString day;
        QString file;
        bool accepted;
    };

    const Case cases[] = {
        {root, "Monday", "0930", true},
        {root + "/", "Monday", "0930", true},
        {root, "Monday", "1000", false},   // no such file: the playlist on air stays
        {root, "Tuesday", "0930", false},  // no such day folder
        {root, "Monday", "0930.d", false}, // a folder is no schedule
        {root, "Monday", ".0930.tavrodv-save-aB3dEf", false}, // half a save
        {root, "..", "outside/x", false},
        {root, "../..", "x", false},
        {root, "Monday/..", "Monday/0930", false},
        {root, "Monday", "../Monday/0930", false},
        {root, ".", "Monday", false},
        {root, "Monday", "..", false},
        {root, "", "0930", false},
        {root, "Monday", "", false},
        {root, text("Monday\0", 7), "0930", false},
        {root, "Monday", text("0930\0", 5), false},
        {"", "Monday", "0930", false},
        {"clips", "Monday", "0930", false}, // a relative root would depend on the working folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.root + " | " + c.day + " | " + c.file).toStdString());
        const auto file = RelayBus::schedulefile(c.root, c.day, c.file);
        EXPECT_EQ(file.has_value(), c.accepted);
        if (file) {
            EXPECT_TRUE(QFileInfo(*file).isFile());
        }
    }
}

TEST_F(RelayCommandTest, ARefusedLoadLeavesThePlaylistAndSaysWhy)
{
    Globals::get().mybasepath = home();
    Globals::get().docommand("AIR\t1\tB\tLOAD\tMonday\t1000\r");
    Globals::get().docommand("AIR\t1\tB\tLOAD\t..\t..");
    Globals::get().docommand("AIR\t1\tB\tLOAD\tMonday"); // too short: ignored without a word
    EXPECT_EQ(w->CSchedList->ListCount(), 5);
    EXPECT_EQ(
        console,
        QStringList(
            {"TAVRO DV: Relay LOAD ignored: no schedule file " + home() + "/Schedules/Monday/1000?",
             "TAVRO DV: Relay LOAD ignored: the day folder and the file must be plain names"}));
}

TEST(RelayBusTest, OutgoingFieldsCarryNoTabCrOrLf)
{
    EXPECT_EQ(RelayBus::field("News\tat\rten\n"), "News at ten ");
    EXPECT_EQ(RelayBus::line({"AIR", "1", "A\tB", "CUE", "a\r\nb"}), "AIR\t1\tA B\tCUE\ta  b");
    EXPECT_EQ(RelayBus::line({"AIR", "1", "A", "STOP"}), "AIR\t1\tA\tSTOP");
}
