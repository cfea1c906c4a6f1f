/*
 * Drives the output settings dialog, Window2, as the operator and the program open it. It checks
 * what the dialog lists, which rows it preselects from the saved names, what its mode labels show,
 * and what OK and Cancel do to the globals, the preferences file and the running output. Each test
 * starts from SetUp's state: a preferences file naming Firewire and Apple Firewire PAL, globals
 * holding the same names in other cases, and playout stopped. A dialog is built by create,
 * SetupComponent and PopulateWindow in that order, picks go through pick so the dialog reacts as
 * to a real choice, and TearDown deletes the dialogs closed meanwhile.
 */
#include "settings/Window2.h"

#include "console/Window1.h"
#include "core/EasyPrefs.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "tests/core/PrefsFile.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Witness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace {

class Window2Test : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        // Clears TAVRODV_DV_OUT, so no test sees a value left in the environment by the shell or
        // an earlier test.
        qunsetenv("TAVRODV_DV_OUT");
        // Key and value lines in turn, the same layout that readPrefsFile shows after a successful
        // OK.
        writePrefsFile(QStringList{QStringLiteral("Output Device"),
                                   QStringLiteral("Firewire"),
                                   QStringLiteral("Output Format"),
                                   QStringLiteral("Apple Firewire PAL")});
        // Must follow writePrefsFile, so the preferences read the file just written rather than
        // one left by an earlier test.
        EasyPrefs::get().InitPrefFile(QStringLiteral("TAVRO DVPrefs.ini"), false);
        Globals &g = Globals::get();
        g.outdevicename = QStringLiteral("firewire"); // names are matched regardless of case
        // Upper case against the listed Apple Firewire PAL: the first test expects that row
        // chosen, and the OK tests expect the listed spelling stored back.
        g.outdeviceformat = QStringLiteral("APPLE FIREWIRE PAL");
        g.videostandard = QStringLiteral("PAL");
        // STOPPED lets OK set the output up without asking; the on-air test sets PLAYING to get
        // the question.
        g.videostate = QStringLiteral("STOPPED");
        g.initaudiolevel = 256;
    }

    void TearDown() override
    {
        // Deletes the dialogs that OK or Cancel handed to deleteLater before the base teardown
        // runs, since no event loop turns after the test to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TavroTest::TearDown();
    }

    // As "Configure Output" opens it.
    static Window2 *openWith(std::shared_ptr<VideoOutComponent> component)
    {
        // SetupComponent comes before PopulateWindow, which fills the pop-ups from the component;
        // setAudioOutputs, where a test uses it, goes between the two.
        Window2 *dialog = Window2::create();
        dialog->SetupComponent(std::move(component));
        dialog->PopulateWindow();
        return dialog;
    }

    // The operator picks a row of a pop-up.
    static void pick(PopupMenu *pop, int row)
    {
        // Setting the index alone does not emit activated, so the test emits it by hand to run
        // what the dialog does on an operator's pick, with the index already at row.
        pop->setCurrentIndex(row);
        Q_EMIT pop->activated(row);
    }

    static QStringList rows(const PopupMenu *pop)
    {
        QStringList texts;
        // Item texts in list order, so a whole pop-up can be compared in one expectation.
        for (int i = 0; i < pop->count(); ++i) {
            texts << pop->itemText(i);
        }
        return texts;
    }

    // The mode labels: dimensions, resolution, refresh rate, pixel type; then the decompression
    // group's codec, component and continuity when it shows.
    static QStringList shown(const Window2 &d)
    {
        QStringList texts{d.StaticText7->text(),
                          d.StaticText8->text(),
                          d.StaticText9->text(),
                          d.StaticText10->text()};
        // isVisibleTo rather than isVisible, so the check works for a dialog never shown: it asks
        // whether the group would show with the dialog shown.
        if (d.GroupBox2->isVisibleTo(&d)) {
            texts << d.StaticText14->text() << d.StaticText15->text() << d.StaticText16->text();
        }
        return texts;
    }
};

TEST_F(Window2Test, ListsTheOutputsOfThisMachineAndFollowsTheOperatorsChoices)
{
    // A component made with no devices given lists this machine's outputs; the expectations below
    // assume Firewire and Screen come first.
    Window2 *d = openWith(std::make_shared<VideoOutComponent>());
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Video Output Component Settings"));
    // Asserted first, so the later picks of row 1 have a row to pick.
    ASSERT_GE(d->PopupMenu1->count(), 2);
    EXPECT_EQ(rows(d->PopupMenu1).mid(0, 2),
              (QStringList{QStringLiteral("Firewire"), QStringLiteral("Screen")}));
    EXPECT_EQ(d->PopupMenu1->currentText(), QStringLiteral("Firewire"));
    EXPECT_EQ(
        rows(d->PopupMenu2),
        (QStringList{QStringLiteral("Apple Firewire NTSC"), QStringLiteral("Apple Firewire PAL")}));
    EXPECT_EQ(d->PopupMenu2->currentText(), QStringLiteral("Apple Firewire PAL"));
    // Seven texts, so the decompression group shows for this mode; the refresh rate is written
    // with two decimals.
    EXPECT_EQ(shown(*d),
              (QStringList{"720 * 576", "72 * 72", "25.00", "dvcp", "dvcp", "0", "true"}));

    // Row 0 is NTSC; the labels follow the pick at once, with no OK.
    pick(d->PopupMenu2, 0);
    EXPECT_EQ(shown(*d),
              (QStringList{"720 * 480", "72 * 72", "29.97", "dvc ", "dvc ", "0", "true"}));

    // The screen: its modes are the displays; pictures go as they are, so no decompression.
    pick(d->PopupMenu1, 1);
    // The first screen is the one the dialog chooses, as the index-0 check below expects.
    const QScreen *screen = QGuiApplication::screens().at(0);
    // One mode row per screen.
    EXPECT_EQ(d->PopupMenu2->count(), QGuiApplication::screens().size());
    EXPECT_EQ(d->PopupMenu2->currentIndex(), 0);
    // Size in pixels and logical DPI rounded to whole numbers, in the same W * H form as the DV
    // modes.
    EXPECT_EQ(
        shown(*d).mid(0, 2),
        (QStringList{
            QStringLiteral("%1 * %2").arg(screen->size().width()).arg(screen->size().height()),
            QStringLiteral("%1 * %2")
                .arg(qRound(screen->logicalDotsPerInchX()))
                .arg(qRound(screen->logicalDotsPerInchY()))}));
    // For a screen the pixel-type label holds the colour depth as a decimal.
    EXPECT_EQ(d->StaticText10->text(), QString::number(screen->depth()));
    EXPECT_FALSE(d->GroupBox2->isVisibleTo(d));
    EXPECT_EQ(d->StaticText14->text(), QStringLiteral("dvc ")); // hidden labels keep their texts
}

TEST_F(Window2Test, SavedNamesPixelTypesAndTheDecompressionGroup)
{
    using Kind = VideoOutComponent::Kind;
    // Three devices: two whose names differ only in case, to see which one a saved name chooses,
    // and one with no modes; their mode rows are the names given here.
    auto component = std::make_shared<VideoOutComponent>(std::vector<VideoOutComponent::Device>{
        {QStringLiteral("Deck"), Kind::DvStream, {"A", "B", "C", "D"}, 0},
        {QStringLiteral("DECK"), Kind::DvStream, {"E"}, 0},
        {QStringLiteral("Empty"), Kind::DvStream, {}, 0}});
    // One details value reused for all four modes of device 0; only the fields set in the loop
    // change.
    VideoOutComponent::ModeDetails details;
    details.width = 1920;
    details.height = 1080;
    details.refreshRate = 50;

    // Pixel and codec types per mode: mode C has a negative pixel type and codec 0, mode D has
    // four-character codes for both.
    const struct
    {
        qint32 pixelType;
        qint32 codecType;
    } modes[] = {{40, 0},
                 {41, VideoOut_StringToOSType("apcn")},
                 {-5, 0},
                 {VideoOut_StringToOSType("2vuy"), VideoOut_StringToOSType("dvcp")}};

    // Modes A to D of device 0: the component number equals the mode index and only mode D is
    // continuous, so each label set can be traced back to its mode.
    for (int m = 0; m < 4; ++m) {
        details.pixelType = modes[m].pixelType;
        details.codecType = modes[m].codecType;
        details.codecComponent = m;
        details.continuous = m == 3;
        component->setModeDetails(0, m, details);
    }

    // Both deck and c differ in case from the listed Deck, DECK and C.
    Globals::get().outdevicename = QStringLiteral("deck");
    Globals::get().outdeviceformat = QStringLiteral("c");
    Window2 *d = openWith(component);
    // The first of two devices of that name, and the saved mode.
    EXPECT_EQ(d->PopupMenu1->currentIndex(), 0);
    EXPECT_EQ(d->PopupMenu2->currentIndex(), 2);
    // Mode C, with codec 0, gives four texts because the decompression group is hidden; its pixel
    // type -5 is expected as a decimal.
    EXPECT_EQ(shown(*d), (QStringList{"1920 * 1080", "72 * 72", "50.00", "-5"}));
    pick(d->PopupMenu2, 0);
    // Mode A's pixel type 40 is expected as the decimal 40.
    EXPECT_EQ(shown(*d).value(3), QStringLiteral("40"));
    pick(d->PopupMenu2, 1);
    // For 41 the expected text is its four bytes as characters, high byte first: three NULs, then
    // character 41.
    const QString byte41 = QString(QChar(0)) + QChar(0) + QChar(0) + QChar(41);
    EXPECT_EQ(shown(*d),
              (QStringList{"1920 * 1080", "72 * 72", "50.00", byte41, "apcn", "1", "false"}));
    pick(d->PopupMenu2, 3);
    // Mode D: 2vuy goes in as a four-character code and is expected back as the same four letters,
    // beside codec dvcp, component 3 and continuity true.
    EXPECT_EQ(shown(*d).mid(3), (QStringList{"2vuy", "dvcp", "3", "true"}));

    // Another device: its modes, the first chosen and shown.
    pick(d->PopupMenu1, 1);
    // The second device's one mode replaces device 0's four rows.
    EXPECT_EQ(rows(d->PopupMenu2), QStringList{QStringLiteral("E")});
    // No details were set for device 1, and the test expects the same texts as the NTSC mode in
    // the first test.
    EXPECT_EQ(shown(*d),
              (QStringList{"720 * 480", "72 * 72", "29.97", "dvc ", "dvc ", "0", "true"}));
    // A device without modes leaves the mode list empty and the labels as they were.
    pick(d->PopupMenu1, 2);
    EXPECT_EQ(d->PopupMenu2->count(), 0);
    // The texts last shown, from device 1's mode, stay when the empty device is chosen.
    EXPECT_EQ(d->StaticText7->text(), QStringLiteral("720 * 480"));

    // A saved mode that is not listed: the device's first mode. A saved device that is not
    // listed: nothing chosen, and the labels keep their first texts.
    Globals::get().outdeviceformat = QStringLiteral("Z");
    // Opened on the same component, with the saved name deck still matching device 0.
    Window2 *second = openWith(component);
    EXPECT_EQ(second->PopupMenu2->currentIndex(), 0);
    // Mode A's pixel type, so the fallback row is also the one whose details are shown.
    EXPECT_EQ(shown(*second).value(3), QStringLiteral("40"));
    Globals::get().outdevicename = QStringLiteral("Gone");
    Window2 *third = openWith(component);
    // -1 means no device row is chosen, and with it there is no mode list.
    EXPECT_EQ(third->PopupMenu1->currentIndex(), -1);
    EXPECT_EQ(third->PopupMenu2->count(), 0);
    // The labels' first texts, seven of them: with nothing chosen the decompression group stays
    // visible.
    EXPECT_EQ(shown(*third), (QStringList{"720 X 340", "72", "29.00", "dv", "comp", "0", "false"}));
}

// On air, OK asks first: Cancel leaves playout, the output and the dialog as they were.
TEST_F(Window2Test, OkOnAirAsksThenStopsPlayoutStoresTheNamesAndSetsTheOutputUpAgain)
{
    Window1 &w = Window1::get();
    // Sets the output up from the saved names, so a running output exists for OK to replace.
    w.initdvout();
    Globals &g = Globals::get();
    const std::shared_ptr<VideoOut> before = g.m_oVOUT;
    ASSERT_TRUE(before && before->isRunning());
    // Playing makes OK ask before it stops playout.
    g.videostate = QStringLiteral("PLAYING");

    QPointer<Window2> d = openWith(std::make_shared<VideoOutComponent>());
    d->show();
    // NTSC, so a stored format would differ from the saved PAL.
    pick(d->PopupMenu2, 0);
    QTest::mouseClick(d->PushButton1, Qt::LeftButton); // answered Cancel
    const QStringList asked = {
        QStringLiteral("Setting up the output stops playout. Stop playout now?")};
    // One question per OK click; asked holds its exact wording.
    EXPECT_EQ(dialogs.questions, asked);
    EXPECT_EQ(g.videostate, QStringLiteral("PLAYING"));
    EXPECT_EQ(g.outdeviceformat, QStringLiteral("APPLE FIREWIRE PAL"));
    // Same output object, still running: the refusal set nothing up again.
    EXPECT_EQ(g.m_oVOUT, before);
    EXPECT_TRUE(before->isRunning());
    ASSERT_FALSE(d.isNull());
    EXPECT_TRUE(d->isVisible());

    // The next question is answered yes.
    dialogs.answers = {true};
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    EXPECT_EQ(dialogs.questions, asked + asked);

    // The stored device name takes the listed spelling, not the lower-case one from SetUp.
    EXPECT_EQ(g.outdevicename, QStringLiteral("Firewire"));
    EXPECT_EQ(g.outdeviceformat, QStringLiteral("Apple Firewire NTSC"));
    EXPECT_EQ(g.videostate, QStringLiteral("STOPPED"));
    // The old output is stopped and a new running one takes its place in m_oVOUT.
    EXPECT_FALSE(before->isRunning());
    ASSERT_TRUE(g.m_oVOUT);
    EXPECT_NE(g.m_oVOUT, before);
    EXPECT_TRUE(g.m_oVOUT->isRunning());
    // The main window's title carries the new device and format names.
    EXPECT_TRUE(w.windowTitle().startsWith(
        QStringLiteral("TAVRO DV Player Firewire Apple Firewire NTSC v")));
    EXPECT_TRUE(readPrefsFile().startsWith(
        "Output Device\nFirewire\nOutput Format\nApple Firewire NTSC\n"));
    // After a successful OK the dialog is handed to deleteLater, so it is gone once the deferred
    // deletes run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
}

TEST_F(Window2Test, OkWithABarsClipThatDoesNotOpenIsReportedAndTheProgramGoesOn)
{
    const QString resources = Folders::application() + QStringLiteral("/Resources");
    // Creates Resources/blackpal.mov holding bytes that are not a movie, so loading the bars for
    // the PAL output fails.
    QDir().mkpath(resources);
    QFile bars(resources + QStringLiteral("/blackpal.mov"));
    ASSERT_TRUE(bars.open(QIODevice::WriteOnly));
    bars.write("not a movie");
    bars.close();

    QPointer<Window2> d = openWith(std::make_shared<VideoOutComponent>());
    // Row 1, PAL: the mode whose clip was written above.
    pick(d->PopupMenu2, 1);
    d->show();
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);

    // The failure is shown to the operator once and logged once, and the program carries on.
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Error: Failed to load bars")});
    EXPECT_EQ(console.filter(QStringLiteral("output set-up failed")).size(), 1);
    // The listed spelling replaced the upper-case one from SetUp, so the names were stored before
    // the set-up failed.
    EXPECT_EQ(Globals::get().outdeviceformat, QStringLiteral("Apple Firewire PAL"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The dialog closes even though the set-up failed.
    EXPECT_TRUE(d.isNull());
}

TEST_F(Window2Test, CancelAndAnOkWithoutAChoiceChangeNothing)
{
    // Kept to show that neither Cancel nor the empty OK rewrites the file.
    const QByteArray file = readPrefsFile();
    QPointer<Window2> d = openWith(std::make_shared<VideoOutComponent>());
    pick(d->PopupMenu1, 1);
    // Cancel after a pick: the dialog is deleted and the pick is stored nowhere.
    d->PushButton2->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());

    // An unlisted saved device leaves both pop-ups without a choice.
    Globals::get().outdevicename = QStringLiteral("Gone");
    QPointer<Window2> empty = openWith(std::make_shared<VideoOutComponent>());
    empty->PushButton1->click();
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Please choose an output component and a format.")});
    // OK without a choice keeps the dialog open after the message.
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty->isVisible());

    const Globals &g = Globals::get();
    EXPECT_EQ(g.outdevicename, QStringLiteral("Gone"));
    EXPECT_EQ(g.outdeviceformat, QStringLiteral("APPLE FIREWIRE PAL"));
    EXPECT_EQ(readPrefsFile(), file);
    // No output was set up at any point in this test.
    EXPECT_FALSE(g.m_oVOUT);
}

TEST_F(Window2Test, TheSetUpOpensAListedDialogWhenTheSavedOutputIsMissing)
{
    // An unlisted saved device makes the set-up open the dialog.
    Globals::get().outdevicename = QStringLiteral("Gone");
    Window1 &w = Window1::get();
    w.initdvout();
    // The dialog is a child of the main window, and exactly one was opened.
    const QList<Window2 *> open = w.findChildren<Window2 *>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.at(0)->isVisible());
    EXPECT_GE(open.at(0)->PopupMenu1->count(), 2);
    // Nothing is chosen, as with the unlisted name in the dialog tests.
    EXPECT_EQ(open.at(0)->PopupMenu1->currentIndex(), -1);
    // The set-up went on with the first device and its first mode.
    EXPECT_TRUE(w.windowTitle().startsWith(
        QStringLiteral("TAVRO DV Player Firewire Apple Firewire NTSC v")));
}

} // namespace

namespace {

TEST_F(Window2Test, BesideAScreenTheOperatorChoosesWhereItsSoundGoes)
{
    Window2 *d = Window2::create();
    d->SetupComponent(std::make_shared<VideoOutComponent>());
    // Pairs of device name and description: the pop-up shows the descriptions, and the globals
    // store the names.
    d->setAudioOutputs({{QStringLiteral("tavrodv_null"), QStringLiteral("Null Output")},
                        {QStringLiteral("hdmi"), QStringLiteral("HDMI Output")}});
    d->PopulateWindow();
    // A DV output has no sound of its own to choose.
    EXPECT_FALSE(d->PopupMenu3->isVisibleTo(d));
    // Found by its text, so the test does not depend on the row Screen has on this machine.
    const int screen = int(rows(d->PopupMenu1).indexOf(QStringLiteral("Screen")));
    ASSERT_GE(screen, 0);
    pick(d->PopupMenu1, screen);
    EXPECT_TRUE(d->PopupMenu3->isVisibleTo(d));
    EXPECT_FALSE(d->GroupBox2->isVisibleTo(d));
    // System Default comes first, then each given description in order.
    EXPECT_EQ(rows(d->PopupMenu3),
              (QStringList{QStringLiteral("System Default"),
                           QStringLiteral("Null Output"),
                           QStringLiteral("HDMI Output")}));
    EXPECT_EQ(d->PopupMenu3->currentIndex(), 0); // nothing saved: the system's default
    // Row 2, HDMI Output, which is stored by its name, hdmi.
    pick(d->PopupMenu3, 2);
    d->PushButton1->click();

    Globals &g = Globals::get();
    EXPECT_EQ(g.outdevicename, QStringLiteral("Screen"));
    EXPECT_EQ(g.outaudiodevice, QStringLiteral("hdmi"));
    ASSERT_TRUE(g.m_oVOUT);
    EXPECT_TRUE(readPrefsFile().contains("Output Sound Device\nhdmi\n"));
    g.m_oVOUT->Cease();

    // Opened again, the dialog shows the saved choice.
    Window2 *again = Window2::create();
    // A fresh dialog reads the stored hdmi and preselects its description.
    again->SetupComponent(std::make_shared<VideoOutComponent>());
    again->setAudioOutputs({{QStringLiteral("tavrodv_null"), QStringLiteral("Null Output")},
                            {QStringLiteral("hdmi"), QStringLiteral("HDMI Output")}});
    again->PopulateWindow();
    EXPECT_EQ(again->PopupMenu3->currentText(), QStringLiteral("HDMI Output"));
}

} // namespace

namespace {

// Beside a screen, Configure Output lists every device of the sound server by its description:
// the one the operator chooses with the keyboard is stored and the program sounds on it. A device
// gone at the next set-up gives way to the server's default, which is said once; the choice stays.
TEST_F(Window2Test, TheScreensSoundGoesToTheDeviceChosenAmongTheServersOwn)
{
    // A sound server of the test's own, whose devices the dialog is expected to list; the test is
    // skipped where the server cannot start.
    SoundServer server;
    QString why;
    if (!server.start(&why)) {
        GTEST_SKIP() << why.toStdString();
    }
    Witness::watch();
    Clock::setCurrent(nullptr); // the output runs on the wall clock
    Window1::get().show();
    // Chosen as the operator chooses it from the menu, which opens the dialog as a top-level
    // window.
    Menubar2::get().choose(QStringLiteral("MenuSetOutput"));
    Window2 *d = nullptr;
    // Keeps the last visible Window2 found among the top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        d = widget->isVisible() && qobject_cast<Window2 *>(widget) ? qobject_cast<Window2 *>(widget)
                                                                   : d;
    }
    ASSERT_TRUE(d);
    d->PopupMenu1->setFocus();
    QTest::keyClick(d->PopupMenu1, Qt::Key_Down); // from Firewire to Screen
    ASSERT_EQ(d->PopupMenu1->currentText(), QStringLiteral("Screen"));
    ASSERT_TRUE(d->PopupMenu3->isVisibleTo(d));
    // The server's devices by description, after System Default.
    EXPECT_EQ(rows(d->PopupMenu3),
              (QStringList{QStringLiteral("System Default"),
                           QStringLiteral("Null Output"),
                           QStringLiteral("SecondOut")}));
    d->PopupMenu3->setFocus();
    // End moves to the last row, SecondOut.
    QTest::keyClick(d->PopupMenu3, Qt::Key_End);
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);

    Globals &g = Globals::get();
    EXPECT_EQ(g.outdevicename, QStringLiteral("Screen"));
    // Stored as the device name, which the preferences file holds as tavrodv_second.
    EXPECT_EQ(g.outaudiodevice, SoundServer::secondSinkName());
    EXPECT_TRUE(readPrefsFile().contains("Output Sound Device\ntavrodv_second\n"));
    EXPECT_EQ(console.filter(QStringLiteral("Screen: sound on SecondOut")).size(), 1);

    // The next set-up (a start) finds the device unplugged.
    g.m_oVOUT->Cease();
    g.outaudiodevice = QStringLiteral("tavrodv_unplugged");
    // Cleared so the checks below count only what this set-up logs.
    console.clear();
    Window1::get().initdvout();
    // The missing name is logged once; the whole console is printed if the check fails.
    EXPECT_EQ(console.filter(QStringLiteral("tavrodv_unplugged")).size(), 1)
        << console.join('\n').toStdString();
    // Sound falls back to the server's default, Null Output.
    EXPECT_EQ(console.filter(QStringLiteral("Screen: sound on Null Output")).size(), 1);
    // The stored choice is kept for a later set-up.
    EXPECT_EQ(g.outaudiodevice, QStringLiteral("tavrodv_unplugged"));
    g.m_oVOUT->Cease();
}

} // namespace
