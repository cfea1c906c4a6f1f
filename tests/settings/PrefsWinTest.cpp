/*
 * Tests the preferences window and the address checks behind it. SetUp writes a four-key
 * preferences file, reads it into EasyPrefs and sets Globals and Automation to known values;
 * open() then shows the window and fills it from those values. OK (PushButton1) checks the peer
 * addresses of the links switched on, writes the file, applies the values to Globals, Automation
 * and the main window, and closes the window. Cancel (PushButton2) closes without storing, yet
 * keeps a slider level and a colour confirmed in the picker. The dialogs helper records messages
 * and prompts and hands out queued colours and paths as the choosers' answers.
 */
#include "console/Window1.h"
#include "core/EasyPrefs.h"
#include "core/Globals.h"
#include "platform/Folders.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/VideoOut.h"
#include "schedule/CustomCellListbox.h"
#include "settings/NetworkAddress.h"
#include "settings/Window2.h"
#include "settings/prefs_win.h"
#include "sync/Automation.h"
#include "tests/core/PrefsFile.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace {

// The preferences file as start-up leaves it, and the properties it read; a program movie at level
// 200.
class PrefsWinTest : public TavroTest
{
protected:
    // The file is written before InitPrefFile so that EasyPrefs starts from exactly kStartFile.
    // Every later file comparison is made against that start.
    void SetUp() override
    {
        TavroTest::SetUp();
        writePrefsFile(kStartFile);
        EasyPrefs::get().InitPrefFile(QStringLiteral("TAVRO DVPrefs.ini"), false);
        Globals &g = Globals::get();
        g.channelid = QStringLiteral("1");
        g.mybasepath = QStringLiteral("/clips");
        g.schedbasepath = QStringLiteral("/sched");
        g.relayip = QStringLiteral("10.0.0.1");
        g.showaudio = true;
        g.valformat = true;
        g.mymac = QStringLiteral("local42");
        g.syncbuffer = 60;
        g.gridfontsize = 12;
        g.asrunformat = QStringLiteral("Base");
        g.backgroundcolor = Qt::white;
        g.initaudiolevel = 128;
        Automation &a = Automation::get();
        a.chswposition = 1;
        a.autoaddress = QStringLiteral("127.0.0.1");
        a.autoport = 2117;
        a.gpionparam = 25;
        a.gpioffparam = 10;
        a.switchlabels[0] = QStringLiteral("Server");
        // Only labels 1 to 12 appear in the window's table; label 0 is never shown and must come
        // through OK unchanged.
        for (int i = 1; i <= 12; ++i) {
            a.switchlabels[i] = QStringLiteral("Input #%1").arg(i);
        }
        g.activemovie =
            EditableMovie::create(home() + QStringLiteral("/program.mov"), FrameRate::pal());
        ASSERT_TRUE(g.activemovie);
        // A level of 200, unlike initaudiolevel's 128, proves the slider reads the program movie
        // and not the start-up value.
        g.activemovie->setVolumeMBS(200);
        // A white fill lets a test see whether the background colour has reached the main window.
        Window1::get().Rectangle1->setFillColor(Qt::white);
    }

    void TearDown() override
    {
        // Deferred deletions are run first, so a window closed by OK or Cancel is gone before the
        // environment is torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TavroTest::TearDown();
    }

    // As the menu opens it: shown, then filled.
    static prefs_win &open()
    {
        prefs_win &p = prefs_win::get();
        p.show();
        p.getsettings();
        return p;
    }

    static void setLabel(prefs_win &p, int row, const QString &text)
    {
        p.SWlabels_list1->item(row, 1)->setText(text);
    }

    // Key and value lines alternate. "Automation port" keeps this spelling in the file, and later
    // writes must update it in place.
    static inline const QStringList kStartFile{QStringLiteral("Output Device"),
                                               QStringLiteral("Firewire"),
                                               QStringLiteral("Schedule Base Path"),
                                               QStringLiteral("/sched"),
                                               QStringLiteral("Automation port"),
                                               QStringLiteral("2117"),
                                               QStringLiteral("Relay IP"),
                                               QStringLiteral("10.0.0.1")};
};

// Joins the lines with LF and ends with one more LF, e.g. {"a", "b"} gives "a\nb\n", the layout
// compared against readPrefsFile().
QByteArray fileOf(const QStringList &lines)
{
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

TEST_F(PrefsWinTest, OkStoresEveryKeyInItsOrderAndAppliesTheMainWindow)
{
    prefs_win &p = open();
    EXPECT_EQ(p.basepathed->text(), QStringLiteral("/clips"));
    EXPECT_EQ(p.audioslide->value(), 200);
    EXPECT_EQ(p.audioed->text(), QStringLiteral("200"));
    EXPECT_EQ(p.SWlabels_list1->rowCount(), 12);
    EXPECT_EQ(p.SWlabels_list1->item(11, 0)->text(), QStringLiteral("12"));
    EXPECT_EQ(p.SWlabels_list1->item(11, 1)->text(), QStringLiteral("Input #12"));

    p.channeled->setText(QStringLiteral("3"));
    p.relayiped->setText(QStringLiteral("relay.station.example"));
    p.userelayed->setChecked(true);
    p.showaudioed->setChecked(false);
    p.valformatcheck->setChecked(false);
    // Index 4 is the row that shows 5; OK stores that shown text, so the file and chswposition
    // both get 5.
    p.chswpositioned->setCurrentIndex(4);
    p.workstationed->setText(QStringLiteral("ws7"));
    p.syncbufed->setText(QStringLiteral("12"));
    p.fontpop->setCurrentText(QStringLiteral("18"));
    p.asrunpop->setCurrentText(QStringLiteral("CHAMP"));
    p.autoported->setText(QStringLiteral("4000"));
    p.usevidcountdowncheck->setChecked(true);
    p.bkgndrect->setFillColor(QColor(10, 20, 30));
    p.gpioned->setText(QStringLiteral("7"));
    p.gpioffed->setText(QStringLiteral("0"));
    setLabel(p, 0, QStringLiteral("Cam 1"));
    // An emptied label is still written, as an empty value line.
    setLabel(p, 11, QString());
    p.PushButton1->click();

    // Keys already in the file are rewritten where they stand. Keys the file lacks follow in the
    // window's own order, which the appended list spells out.
    QStringList expected = kStartFile;
    expected[5] = QStringLiteral("4000");                  // "Automation port" keeps its spelling
    expected[7] = QStringLiteral("relay.station.example"); // "Relay IP" updated where it stands
    expected << QStringList{"Channel ID",
                            "3",
                            "Clip Base Path",
                            "/clips",
                            "Schedule Root",
                            "/sched",
                            "Use Relay",
                            "true",
                            "Sync On Start",
                            "false",
                            "Show Audio",
                            "false",
                            "Channel Switcher Position",
                            "5",
                            "WorkstationID",
                            "ws7",
                            "SyncBuffer",
                            "12",
                            "Validate File Format",
                            "false",
                            "AudioLevel",
                            "200",
                            "Font Size",
                            "18",
                            "AsRun Format",
                            "CHAMP",
                            "Automation On",
                            "false",
                            "Automation Address",
                            "127.0.0.1",
                            "Use Video Countdown",
                            "true",
                            "Background Color",
                            "10,20,30",
                            "GPIONDelay",
                            "7",
                            "GPIOFFDelay",
                            "0"};
    // Labels are written as "Switcher Label #1" to "#12", holding the edited texts: "Cam 1" first
    // and an empty value last.
    for (int i = 1; i <= 12; ++i) {
        expected << QStringLiteral("Switcher Label #%1").arg(i)
                 << (i == 1    ? QStringLiteral("Cam 1")
                     : i == 12 ? QString()
                               : QStringLiteral("Input #%1").arg(i));
    }
    EXPECT_EQ(readPrefsFile(), fileOf(expected));

    const Globals &g = Globals::get();
    const Automation &a = Automation::get();
    EXPECT_EQ(g.channelid, QStringLiteral("3"));
    EXPECT_EQ(g.relayip, QStringLiteral("relay.station.example"));
    EXPECT_EQ(g.syncbuffer, 12);
    EXPECT_EQ(g.gridfontsize, 18);
    EXPECT_EQ(a.chswposition, 5);
    EXPECT_EQ(a.autoport, 4000);
    EXPECT_EQ(a.switchlabels[0], QStringLiteral("Server"));
    EXPECT_EQ(a.switchlabels[1], QStringLiteral("Cam 1"));
    Window1 &w = Window1::get();
    // The reconnect timer turns to ModeMultiple only because the relay address changed.
    EXPECT_EQ(w.recon.mode(), Timer::ModeMultiple); // the relay address changed
    EXPECT_EQ(w.CSchedList->TextSize(), 18);
    // Column 5 is sized as 5 times the text size, so 90 at size 18 shows the columns were laid out
    // with the new size.
    EXPECT_EQ(w.CSchedList->ColumnWidthActual(5), 5 * 18); // the columns were laid out again
    EXPECT_EQ(w.Rectangle1->FillColor(), QColor(10, 20, 30));
    // Automation stays off, so OK leaves the automation socket unconnected.
    EXPECT_EQ(w.autosocket->state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(prefs_win::exists());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // A new opening shows what was stored; OK with no change writes the same file again.
    QFile::remove(prefsFilePath());
    // The file has been removed, so the second OK has to produce the same bytes from the stored
    // values alone.
    prefs_win &again = open();
    EXPECT_EQ(again.fontpop->currentText(), QStringLiteral("18"));
    EXPECT_EQ(again.chswpositioned->currentText(), QStringLiteral("5"));
    again.PushButton1->click();
    EXPECT_EQ(readPrefsFile(), fileOf(expected));
}

TEST_F(PrefsWinTest, OkKeepsTheGridsTextSizeAndItsRowsGrowWithALargerOne)
{
    CustomCellListbox *grid = Window1::get().CSchedList;
    // Size 12 matches "Font Size" 12, so an OK with no change must leave both the font and the row
    // height as they are.
    grid->setTextSize(12); // as start-up leaves it for "Font Size" 12
    const QString startFont = grid->font().toString();
    const int startRow = grid->rowHeight;
    // OK is run twice to show the rows do not grow a little at every OK.
    for (int i = 0; i < 2; ++i) {
        open();
        QTest::mouseClick(prefs_win::get().PushButton1, Qt::LeftButton);
        // The closed window is deleted so that the next open() builds a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(grid->font().toString(), startFont);
        EXPECT_EQ(grid->rowHeight, startRow);
    }

    prefs_win &p = open();
    p.fontpop->setCurrentText(QStringLiteral("18"));
    QTest::mouseClick(p.PushButton1, Qt::LeftButton);
    EXPECT_EQ(QFontInfo(grid->font()).pixelSize(), 18);
    // Rows must be at least as high as a line in the new font.
    EXPECT_GE(grid->rowHeight, QFontMetrics(grid->font()).height()) << "rows hold their text";
    EXPECT_GT(grid->rowHeight, startRow);
}

TEST_F(PrefsWinTest, CancelLeavesAllButTheLevelAndAConfirmedColour)
{
    prefs_win &p = open();
    p.channeled->setText(QStringLiteral("9"));
    p.relayiped->setText(QStringLiteral("10.9.9.9"));
    // The slider applies at once: the program movie and the level field both show 90 before any
    // button is pressed.
    p.audioslide->setValue(90); // the operator lets go of the slider at 90
    EXPECT_EQ(Globals::get().activemovie->VolumeMBS(), 90);
    EXPECT_EQ(p.audioed->text(), QStringLiteral("90"));
    // The queued colour answers the picker. Tab 1 is made current so the colour rectangle can take
    // the click.
    dialogs.colors.push_back(QColor(1, 2, 3));
    p.TabPanel1->setCurrentIndex(1);
    QTest::mouseClick(p.bkgndrect, Qt::LeftButton);
    EXPECT_EQ(dialogs.prompts.value(0), QStringLiteral("Choose a background color"));
    EXPECT_EQ(p.bkgndrect->FillColor(), QColor(1, 2, 3));
    p.PushButton2->click();

    EXPECT_FALSE(prefs_win::exists());
    EXPECT_EQ(readPrefsFile(), fileOf(kStartFile));
    const Globals &g = Globals::get();
    EXPECT_EQ(g.channelid, QStringLiteral("1"));
    EXPECT_EQ(g.relayip, QStringLiteral("10.0.0.1"));
    // The relay change was cancelled, so the reconnect timer stays off.
    EXPECT_EQ(Window1::get().recon.mode(), Timer::ModeOff);
    EXPECT_EQ(g.activemovie->VolumeMBS(), 90);
    // A colour confirmed in the picker goes to Globals at once. The main window's rectangle
    // changes only on OK, so it stays white.
    EXPECT_EQ(g.backgroundcolor, QColor(1, 2, 3));
    EXPECT_EQ(Window1::get().Rectangle1->FillColor(), QColor(Qt::white));

    // The next opening starts from new controls and shows the confirmed colour; a cancelled
    // picker changes nothing.
    prefs_win &next = open();
    EXPECT_EQ(next.TabPanel1->currentIndex(), 0);
    EXPECT_EQ(next.bkgndrect->FillColor(), QColor(1, 2, 3));
    EXPECT_EQ(next.audioslide->value(), 90);
    // The colour queue is empty now, so the picker is cancelled and nothing changes.
    QTest::mouseClick(next.bkgndrect, Qt::LeftButton);
    EXPECT_EQ(g.backgroundcolor, QColor(1, 2, 3));
    EXPECT_EQ(next.bkgndrect->FillColor(), QColor(1, 2, 3));
}

TEST_F(PrefsWinTest, PopUpsChooseTheStoredValueOrKeepTheirFirstRow)
{
    struct Case
    {
        int fontSize;
        const char *asrun;
        int chsw;
        const char *shownFont;
        const char *shownFormat;
        int storedChsw;
    };

    // A stored value with no matching pop-up row falls back to the first row ("12", "Base"), and
    // OK then stores that row. "sony" matches the "Sony" row, which differs only by case, and is
    // stored with the row's spelling. A switcher position of 0 comes through OK unchanged.
    const Case cases[] = {
        {24, "CHAMP", 12, "24", "CHAMP", 12},
        {13, "sony", 3, "12", "Sony", 3},
        {0, "Other", 0, "12", "Base", 0}, // a position the pop-up cannot show is kept
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fontSize);
        Globals::get().gridfontsize = c.fontSize;
        Globals::get().asrunformat = QString::fromLatin1(c.asrun);
        Automation::get().chswposition = c.chsw;
        prefs_win &p = open();
        EXPECT_EQ(p.fontpop->currentText(), QString::fromLatin1(c.shownFont));
        EXPECT_EQ(p.asrunpop->currentText(), QString::fromLatin1(c.shownFormat));
        p.PushButton1->click();
        // OK stores what the pop-ups show, not the value they were opened with.
        EXPECT_EQ(Globals::get().gridfontsize, QString::fromLatin1(c.shownFont).toInt());
        EXPECT_EQ(Globals::get().asrunformat, QString::fromLatin1(c.shownFormat));
        EXPECT_EQ(Automation::get().chswposition, c.storedChsw);
        EXPECT_EQ(EasyPrefs::get().GetPrefString(QStringLiteral("AsRun Format"), {}),
                  QString::fromLatin1(c.shownFormat));
    }
}

TEST_F(PrefsWinTest, TheRelayAddressIsTakenOnlyWhenItDiffersBeyondLetterCase)
{
    Globals::get().relayip = QStringLiteral("relay.example");

    struct Case
    {
        const char *typed;
        const char *stored;
        int recon;
    };

    // An address that differs only in letter case keeps the old spelling and leaves the reconnect
    // timer off. A different name is stored and starts reconnecting.
    const Case cases[] = {{"RELAY.example", "relay.example", Timer::ModeOff},
                          {"relay2.example", "relay2.example", Timer::ModeMultiple}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        prefs_win &p = open();
        p.userelayed->setChecked(true); // ticking alone reconnects nothing
        p.relayiped->setText(QString::fromLatin1(c.typed));
        p.PushButton1->click();
        EXPECT_EQ(Globals::get().relayip, QString::fromLatin1(c.stored));
        EXPECT_EQ(EasyPrefs::get().GetPrefString(QStringLiteral("Relay IP"), {}),
                  QString::fromLatin1(c.stored));
        EXPECT_EQ(Window1::get().recon.mode(), c.recon);
    }
}

TEST_F(PrefsWinTest, NumberFieldsTakeTheWholePartOfTheirLeadingNumber)
{
    const struct
    {
        const char *typed;
        int value;
    } cases[] = {{"abc", 0}, {"12.7", 12}, {"25 frames", 25}, {"-3", -3}, {"", 0}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        prefs_win &p = open();
        for (QLineEdit *field : {p.syncbufed, p.gpioned, p.gpioffed}) {
            field->setText(QString::fromLatin1(c.typed));
        }
        p.PushButton1->click();
        EXPECT_EQ(Globals::get().syncbuffer, c.value);
        EXPECT_EQ(Automation::get().gpionparam, c.value);
        EXPECT_EQ(Automation::get().gpioffparam, c.value);
        // The file receives the parsed number as text, e.g. "25" for "25 frames".
        EXPECT_EQ(EasyPrefs::get().GetPrefString(QStringLiteral("GPIOFFDelay"), {}),
                  QString::number(c.value));
    }
}

TEST_F(PrefsWinTest, PeerAddressesOfTheLinksSwitchedOnMustBeRealOnesBeforeAnythingIsStored)
{
    struct Case
    {
        bool relayOn;
        bool automationOn;
        const char *relay;
        const char *address;
        const char *port;
        const char *message; // empty: accepted
    };

    // The relay address is checked only when the relay is on; the automation address and port only
    // when automation is on. A failure shows one message naming the first bad field and stores
    // nothing.
    const Case cases[] = {
        {true,
         false,
         "relay host",
         "127.0.0.1",
         "2117",
         "The Relay Server IP \"relay host\" is not an IP address or a host name."},
        {false,
         true,
         "10.0.0.2",
         "dc;rm -rf",
         "2117",
         "The TAVRO DC Address \"dc;rm -rf\" is not an IP address or a host name."},
        {false,
         true,
         "10.0.0.2",
         "",
         "2117",
         "The TAVRO DC Address \"\" is not an IP address or a host name."},
        {false,
         true,
         "10.0.0.2",
         "dc.local",
         "70000",
         "The TAVRO DC Port \"70000\" is not a port: enter a number from 1 to 65535."},
        {false,
         true,
         "10.0.0.2",
         "dc.local",
         "0",
         "The TAVRO DC Port \"0\" is not a port: enter a number from 1 to 65535."},
        {true,
         true,
         "10.0.0.2",
         "dc.local",
         "21x7",
         "The TAVRO DC Port \"21x7\" is not a port: enter a number from 1 to 65535."},
        {true, true, "::1", "dc-2.studio.local", "65535", ""},
        // A link that is off is not reached: its fields are kept as typed.
        {false, true, "relay host", "dc-2.studio.local", "65535", ""},
        {true, false, "::1", "", "21x7", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.relay) + " / " + c.address + " / " + c.port);
        dialogs.messages.clear();
        prefs_win &p = open();
        p.userelayed->setChecked(c.relayOn);
        p.autooncheck->setChecked(c.automationOn);
        p.relayiped->setText(QString::fromLatin1(c.relay));
        p.autoadressed->setText(QString::fromLatin1(c.address));
        p.autoported->setText(QString::fromLatin1(c.port));
        p.PushButton1->click();
        if (*c.message) {
            EXPECT_EQ(dialogs.messages, QStringList{QString::fromLatin1(c.message)});
            EXPECT_TRUE(prefs_win::exists());
            // A refusal leaves the window open on the failing field's tab: 3 for the relay, 4 for
            // the automation link.
            EXPECT_EQ(p.TabPanel1->currentIndex(), QString(c.message).contains("Relay") ? 3 : 4);
            EXPECT_EQ(readPrefsFile(), fileOf(kStartFile));
            EXPECT_EQ(Globals::get().relayip, QStringLiteral("10.0.0.1"));
            // The refused window is cancelled so the next case opens a new one.
            p.PushButton2->click();
        } else {
            EXPECT_TRUE(dialogs.messages.isEmpty());
            EXPECT_FALSE(prefs_win::exists());
            EXPECT_EQ(Globals::get().relayip, QString::fromLatin1(c.relay));
            EXPECT_EQ(Automation::get().autoaddress, QString::fromLatin1(c.address));
        }
        // Globals, the file and EasyPrefs are restored to SetUp's state so each case starts from
        // kStartFile.
        Globals::get().relayip = QStringLiteral("10.0.0.1");
        writePrefsFile(kStartFile);
        EasyPrefs::reset();
        EasyPrefs::get().InitPrefFile(QStringLiteral("TAVRO DVPrefs.ini"), false);
    }
}

// isHostOrAddress accepts IPv4 and IPv6 addresses and names of letter, digit and hyphen labels,
// with or without a final dot. It refuses empty text, spaces, a label starting with a hyphen, an
// empty label, underscores, an octet over 255, three-part dotted numbers, slashes and a port
// suffix.
TEST(NetworkAddressTest, HostNamesAddressesAndPorts)
{
    const struct
    {
        const char *text;
        bool host;
    } hosts[] = {{"127.0.0.1", true},
                 {"0.0.0.0", true},
                 {"fe80::1", true},
                 {"localhost", true},
                 {"dc.studio.", true},
                 {"a-b.c9", true},
                 {"", false},
                 {" 10.0.0.1", false},
                 {"-a.b", false},
                 {"a..b", false},
                 {"a_b", false},
                 {"300.1.2.3", false},
                 {"10.0.0", false},
                 {"x/../y", false},
                 {"host:2117", false}};

    for (const auto &c : hosts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NetworkAddress::isHostOrAddress(QString::fromLatin1(c.text)), c.host);
    }
    // A single label of 64 letters is refused.
    EXPECT_FALSE(NetworkAddress::isHostOrAddress(QString(64, QLatin1Char('a'))));
    // portFromText ignores surrounding spaces and takes 1 to 65535.
    EXPECT_EQ(NetworkAddress::portFromText(QStringLiteral(" 2117 ")), 2117);
    EXPECT_EQ(NetworkAddress::portFromText(QStringLiteral("1")), 1);
    // Empty text, zero, values beyond 65535, signs and overflowing digits all give a result that
    // tests false.
    for (const char *bad : {"", "0", "65536", "-1", "+80", "99999999"}) {
        EXPECT_FALSE(NetworkAddress::portFromText(QString::fromLatin1(bad))) << bad;
    }
}

TEST_F(PrefsWinTest, AutomationOnReconnectsTheLinkAtEveryOk)
{
    QTcpServer controller;
    // Port 0 lets the system pick a free port, which is then typed into the port field.
    ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
    prefs_win &p = open();
    p.autooncheck->setChecked(true);
    p.autoported->setText(QString::number(controller.serverPort()));
    p.PushButton1->click();

    EXPECT_TRUE(Automation::get().automationon);
    const TCPSocket *link = Window1::get().autosocket;
    EXPECT_NE(link->state(), QAbstractSocket::UnconnectedState);
    // The connection is judged by the listening side, waiting until it has a pending connection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.hasPendingConnections(); }));
    EXPECT_EQ(link->peerPort(), controller.serverPort());
}

TEST_F(PrefsWinTest, TickingAutomationOnWarnsOnceTheClickHasTickedIt)
{
    const QStringList warning{QStringLiteral("Turning Automation On requires restarting TAVRODV.")};
    prefs_win &p = open();
    p.TabPanel1->setCurrentIndex(4);
    bool tickedWhenWarned = false;
    // whileShown runs while the warning is up and records whether the box was already ticked at
    // that moment.
    dialogs.whileShown = [&](const QString &) { tickedWhenWarned = p.autooncheck->isChecked(); };
    // A point inside the check box's indicator, so the press and release land on it.
    const QPoint box(6, 10);

    QTest::mousePress(p.autooncheck, Qt::LeftButton, {}, box);
    // No warning while the button is still down; it comes only once the release has ticked the
    // box.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "nothing is asked while the button is down";
    QTest::mouseRelease(p.autooncheck, Qt::LeftButton, {}, box);
    EXPECT_EQ(dialogs.messages, warning);
    EXPECT_TRUE(tickedWhenWarned);
    EXPECT_TRUE(p.autooncheck->isChecked());

    // Clearing the box shows nothing, and every later tick warns again.
    QTest::mouseClick(p.autooncheck, Qt::LeftButton, {}, box); // clearing it says nothing
    EXPECT_FALSE(p.autooncheck->isChecked());
    EXPECT_EQ(dialogs.messages, warning);

    QTest::mouseClick(p.autooncheck, Qt::LeftButton, {}, box);
    EXPECT_TRUE(p.autooncheck->isChecked());
    EXPECT_EQ(dialogs.messages, warning + warning);
}

TEST_F(PrefsWinTest, TheSwitcherLabelsScrollDownToTheirLastRow)
{
    prefs_win &p = open();
    p.TabPanel1->setCurrentIndex(5);
    QTableWidget *list = p.SWlabels_list1;
    const auto shown = [list](int row) {
        return list->viewport()->rect().contains(list->visualItemRect(list->item(row, 1)));
    };
    ASSERT_TRUE(shown(0));
    // The twelve rows do not fit in the table's height, so the last one is hidden and the scroll
    // bar appears.
    ASSERT_FALSE(shown(11)) << "the list is too short for its twelve rows";
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());

    const QPoint inside = list->viewport()->rect().center();
    // A delta of -120 times 12 is twelve notches of downward wheel turn.
    QWheelEvent wheel(inside,
                      list->viewport()->mapToGlobal(inside),
                      QPoint(),
                      QPoint(0, -120 * 12),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(list->viewport(), &wheel);
    EXPECT_TRUE(shown(11));
}

// The operator clicks the Switcher Labels tab: the table stands whole inside its page, clear of
// the tab's frame, and the arrow at the foot of its scroll bar is shown and, clicked, brings the
// last rows into view.
TEST_F(PrefsWinTest, TheSwitcherLabelsStandInsideTheirTabWithTheirScrollArrow)
{
    prefs_win &p = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    QTabBar *tabs = p.TabPanel1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(5).center());
    ASSERT_EQ(p.TabPanel1->tabText(p.TabPanel1->currentIndex()), "Switcher Labels");
    QTableWidget *list = p.SWlabels_list1;
    const QWidget *page = p.TabPanel1->currentWidget();
    ASSERT_EQ(list->parentWidget(), page);
    // As far from the frame below as from the frame at its left.
    const QRect clear = page->rect().adjusted(0, 0, 0, -list->x());
    EXPECT_TRUE(clear.contains(list->geometry())) << "table " << list->y() << "+" << list->height()
                                                  << " in a page " << page->height() << " high";

    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The style option is filled from the bar's own state so the style places the down arrow where
    // it is drawn.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect down = bar->style()->subControlRect(
        QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar);
    ASSERT_FALSE(down.isEmpty());
    // The whole arrow must lie in the bar's visible region; any clipped part fails the test.
    EXPECT_EQ(bar->visibleRegion().intersected(down), QRegion(down)) << "the down arrow is cut off";
    const auto shown = [list](int row) {
        return list->viewport()->rect().contains(list->visualItemRect(list->item(row, 1)));
    };
    ASSERT_FALSE(shown(11));
    // Click the arrow at most 30 times, stopping as soon as row 11 shows.
    for (int click = 0; click < 30 && !shown(11); ++click) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, down.center());
    }
    EXPECT_TRUE(shown(11));
}

TEST_F(PrefsWinTest, FolderButtonsHandOverToTheRootChoosers)
{
    const QString clips = home() + QStringLiteral("/Clips");
    QDir().mkpath(clips);
    prefs_win &p = open();
    // The queued path answers the clip-root chooser.
    dialogs.paths.push_back(clips);
    p.BevelButton1->click();
    EXPECT_EQ(p.basepathed->text(), clips);
    EXPECT_EQ(Globals::get().mybasepath, clips);
    // Choosing the clip root makes its "Commercials" folder and writes "Clip Base Path" to the
    // file at once, before any OK.
    EXPECT_TRUE(QFileInfo(clips + QStringLiteral("/Commercials")).isDir());
    EXPECT_TRUE(readPrefsFile().contains(("Clip Base Path\n" + clips + "\n").toUtf8()));

    // The path queue is empty now, so the schedule-root chooser is cancelled.
    p.BevelButton2->click(); // cancelled: the chooser says so and the root stays
    EXPECT_EQ(dialogs.messages.value(0),
              QStringLiteral("Invalid base path: please try again and choose the folder for "
                             "schedules and logs"));
    EXPECT_EQ(p.schedpathed->text(), QStringLiteral("/sched"));
    p.PushButton2->click();
    // Cancel does not undo a folder chosen earlier.
    EXPECT_EQ(Globals::get().mybasepath, clips); // a chosen folder stays chosen
}

TEST_F(PrefsWinTest, TheLevelStoredIsTheLevelOfEveryLaterOutputSetUp)
{
    Globals &g = Globals::get();
    g.outdevicename = QStringLiteral("Firewire");
    g.outdeviceformat = QStringLiteral("Apple Firewire PAL");
    g.videostandard = QStringLiteral("PAL");
    Window1 &w = Window1::get();
    // Replaced by a no-op so that initdvout brings up no output-device dialog.
    w.showOutputDeviceDialog = [] {};
    w.oktogo = true; // the output set-up of a running station
    w.initdvout();
    // The first program movie takes initaudiolevel's 128.
    ASSERT_EQ(g.activemovie->VolumeMBS(), 128);

    prefs_win &p = open();
    p.TabPanel1->setCurrentIndex(1);
    p.audioslide->setFocus();
    // The slider's page step of 20 raises the level from 128 to 148.
    QTest::keyClick(p.audioslide, Qt::Key_PageUp); // one page step of 20
    EXPECT_EQ(p.audioed->text(), QStringLiteral("148"));
    QTest::mouseClick(p.PushButton1, Qt::LeftButton);
    EXPECT_EQ(EasyPrefs::get().GetPrefString(QStringLiteral("AudioLevel"), {}),
              QStringLiteral("148"));

    // Each of these set-ups makes a new program movie; every new movie must start at the stored
    // 148.
    const struct
    {
        const char *setUp;
        std::function<void()> run;
    } setUps[] = {
        {"NTSC", [&w] { w.setvideostandard(QStringLiteral("NTSC")); }},
        {"PAL", [&w] { w.setvideostandard(QStringLiteral("PAL")); }},
        {"Configure Output, OK",
         [&w] {
             w._MenuSetOutput_Action();
             Window2 *dialog = nullptr;
             // Finds the visible output dialog among the top-level windows.
             for (QWidget *window : QApplication::topLevelWidgets()) {
                 if (auto *found = qobject_cast<Window2 *>(window); found && found->isVisible()) {
                     dialog = found;
                 }
             }
             ASSERT_NE(dialog, nullptr);
             QTest::mouseClick(dialog->PushButton1, Qt::LeftButton);
         }},
    };

    for (const auto &s : setUps) {
        SCOPED_TRACE(s.setUp);
        const EditableMovie *before = g.activemovie.get();
        s.run();
        ASSERT_TRUE(g.activemovie);
        EXPECT_NE(g.activemovie.get(), before) << "a new program movie";
        EXPECT_EQ(g.activemovie->VolumeMBS(), 148);
    }
    // Stops the video output that initdvout started.
    g.m_oVOUT->Cease();
}

TEST_F(PrefsWinTest, WithoutAProgramMovieTheLevelStaysTheOneReadAtStartUp)
{
    // Without a movie the slider is disabled and the level field empty, so OK stores the start-up
    // 128.
    Globals::get().activemovie.reset();
    prefs_win &p = open();
    EXPECT_FALSE(p.audioslide->isEnabled());
    EXPECT_TRUE(p.audioed->text().isEmpty());
    p.PushButton1->click();
    EXPECT_EQ(EasyPrefs::get().GetPrefString(QStringLiteral("AudioLevel"), {}),
              QStringLiteral("128"));
}

} // namespace
