// The automation panel: its controls, what a press sends, what it shows of the module's state,
// the event list and its lifecycle.
#include "sync/autowin.h"

#include "console/ColorBT.h"
#include "core/App.h"
#include "platform/WindowPlacement.h"
#include "tests/core/PlayoutFixture.h"
#include "tests/core/PrefsFile.h"
#include "tests/core/StudioAutomation.h"
#include "tests/support/WindowWait.h"
#include "tests/sync/AutomationFixture.h"

#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

class AutowinTest : public AutomationTest
{
protected:
    static void press(QWidget *control) { QTest::mouseClick(control, Qt::LeftButton); }

    // Which buttons of a group are down, as "0" and "1".
    template <typename T> static QString down(const QVector<T *> &controls)
    {
        QString out;
        for (const T *c : controls) {
            out += c->isChecked() ? u'1' : u'0';
        }
        return out;
    }

    // The event list's rows, their columns joined by "|".
    static QStringList rows(const autowin &panel)
    {
        QStringList out;
        for (int i = 0; i < panel.eventlist->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = panel.eventlist->topLevelItem(i);
            out << item->text(0) + '|' + item->text(1) + '|' + item->text(2);
        }
        return out;
    }
};

TEST_F(AutowinTest, APanelOpensFromTheModulesState)
{
    Automation &a = Automation::get();
    a.curprogram = 0;
    a.curpreview = 4;
    a.curlogos[2] = 1;
    a.curdskstate = 1;
    a.curlogokeystate = 0;
    a.curgpis[1] = 1;
    a.logokeyalwayson = true;
    a.switchlabels[3] = "";
    a.switchlabels[5] = "Camera 5";
    autowin &panel = autowin::get();
    EXPECT_TRUE(Globals::get().autowinopen);
    EXPECT_EQ(panel.windowTitle(), "Automation");
    EXPECT_EQ(panel.size(), QSize(512, 564));
    EXPECT_EQ(panel.nexttimedis->text(), "00:00:00.00");
    EXPECT_EQ(panel.autocondis->FillColor(), QColor(255, 0, 0));
    EXPECT_EQ(down(panel.Switch_bt), "000000000000");
    EXPECT_EQ(down(panel.Preview_bt), "000100000000");
    EXPECT_EQ(down(panel.Logobox), "0100000000");
    EXPECT_EQ(down(panel.GPIBox), "00000000"); // not restored
    EXPECT_EQ(panel.DskOnOff->filltext, "DSK ON");
    EXPECT_EQ(panel.DskOnOff->fillcolor, QColor(0, 205, 0));
    EXPECT_EQ(panel.LogoOnOff->filltext, "Logo Key Off");
    EXPECT_EQ(panel.LogoOnOff->fillcolor, QColor(237, 0, 46));
    EXPECT_EQ(panel.AutoOnOff->filltext, "Automation On");
    EXPECT_TRUE(panel.lkeyon_check->isChecked());
    EXPECT_EQ(panel.switchfrom_pop->currentText(), "Pause");
    EXPECT_EQ(panel.switchto_pop->currentText(), "Unpause");
    // Captions: an empty label keeps the design caption until the labels are refreshed.
    EXPECT_EQ(panel.Switch_bt[0]->text(), "Input #1");
    EXPECT_EQ(panel.Switch_bt[2]->text(), "Input 3");
    EXPECT_EQ(panel.Switch_bt[4]->text(), "Camera 5");
    EXPECT_EQ(panel.Preview_bt[11]->text(), "Preview #12");
    panel.refreshlabels();
    EXPECT_EQ(panel.Switch_bt[2]->text(), "Input #3");
    EXPECT_EQ(panel.Switch_bt[4]->text(), "Camera 5");
    EXPECT_EQ(panel.Switch_bt[11]->geometry(), QRect(383, 482, 125, 50));
    EXPECT_EQ(panel.Preview_bt[11]->geometry(), QRect(383, 532, 125, 25));

    // A press on the automation indicator does nothing.
    press(panel.AutoOnOff);
    EXPECT_EQ(panel.AutoOnOff->state, 1);
}

TEST_F(AutowinTest, PressesSendTheirCommandsAndSetTheControls)
{
    connectLink();
    Automation &a = Automation::get();
    a.curprogram = 2;
    a.curlogos[4] = 1;
    a.curdskstate = 1;
    autowin &panel = autowin::get();
    EXPECT_EQ(panel.autocondis->FillColor(), QColor(0, 255, 0));

    press(panel.Switch_bt[4]);
    EXPECT_EQ(down(panel.Switch_bt), "000010000000");
    press(panel.Switch_bt[4]); // the button already down: the same input again
    EXPECT_EQ(down(panel.Switch_bt), "000010000000");
    press(panel.Preview_bt[2]);
    EXPECT_EQ(down(panel.Preview_bt), "001000000000");
    EXPECT_EQ(down(panel.Switch_bt), "000010000000");
    EXPECT_TRUE(panel.Logobox[3]->isChecked());
    press(panel.Logobox[3]);
    EXPECT_FALSE(panel.Logobox[3]->isChecked());
    press(panel.GPIBox[0]);
    EXPECT_TRUE(panel.GPIBox[0]->isChecked());
    // DSK shown on, logo key off: the press turns the DSK off and keeps the logo key.
    press(panel.DskOnOff);
    EXPECT_EQ(panel.DskOnOff->filltext, "DSK OFF");
    press(panel.LogoOnOff);
    EXPECT_EQ(panel.LogoOnOff->filltext, "Logo Key On");
    EXPECT_EQ(written(),
              "1\tS\t5\t \n1\tS\t5\t \n1\tP\t3\t \n1\tL\t4\t0\n1\tG\t0\t1\n1\tK\t0\t0\n"
              "1\tK\t0\t1\n");
    EXPECT_EQ(a.curprogram, 5);

    // The pop-ups and the logo-key box set the module, in memory only.
    panel.switchfrom_pop->setCurrentIndex(3);
    panel.switchto_pop->setCurrentIndex(2);
    EXPECT_EQ(a.onmanswitchfrom, 3);
    EXPECT_EQ(a.onmanswitchto, 2);
    press(panel.lkeyon_check);
    EXPECT_TRUE(a.logokeyalwayson);
    EXPECT_TRUE(panel.lkeyon_check->isChecked());
    press(panel.lkeyon_check);
    EXPECT_FALSE(a.logokeyalwayson);
    EXPECT_FALSE(panel.lkeyon_check->isChecked());
}

TEST_F(AutowinTest, WithTheLinkDownThePanelChangesOnlyItself)
{
    Automation &a = Automation::get();
    a.curprogram = 1;
    autowin &panel = autowin::get();
    press(panel.Switch_bt[4]);
    press(panel.Logobox[0]);
    press(panel.DskOnOff);
    EXPECT_EQ(down(panel.Switch_bt), "000010000000");
    EXPECT_TRUE(panel.Logobox[0]->isChecked());
    EXPECT_EQ(panel.DskOnOff->state, 1);
    EXPECT_EQ(a.curprogram, 1);
    EXPECT_EQ(a.curlogos[1], 0);
    EXPECT_EQ(a.curdskstate, 0);
    EXPECT_TRUE(console.isEmpty());
}

TEST_F(AutowinTest, TheEventListShowsTheQueueBehindItsHead)
{
    autowin &panel = autowin::get();
    Automation &a = Automation::get();
    a.curprogram = 2;
    a.setautomation(QString(38, '0'), 4490); // PAL: 25 frames a second, 1500 a minute
    EXPECT_EQ(panel.nexteventdis->text(), "Pre Set Keyers DSK 0 Logo0");
    EXPECT_EQ(rows(panel),
              QStringList({"10|00:00.4|Turn GPI GROUP (inverted bit mask) 00000000",
                           "4492|02:59.6|Switch Program to #1", // 179.68 s
                           "4490|02:59.6|2nd Set Keyers DSK 0 Logo0",
                           "4515|03:00.6|Turn GPI GROUP  (inverted bit mask) 00000000"}));
    press(panel.CleatautoList_bt);
    EXPECT_TRUE(rows(panel).isEmpty());
    EXPECT_TRUE(panel.nexteventdis->text().isEmpty());
    EXPECT_TRUE(a.eventtimecue.isEmpty() && a.eventdesccue.isEmpty() && a.eventstringcue.isEmpty());
    EXPECT_EQ(a.nexteventtime, 0);

    // NTSC: 30 frames a second, 1800 a minute.
    Globals::get().mytimescale = 30;
    Globals::get().fhour = 1800;
    a.eventtimecue = {1810};
    a.eventdesccue = {"Later"};
    a.eventstringcue = {"1\tC\t00000000\t0"};
    panel.refreshevents();
    EXPECT_EQ(rows(panel), QStringList({"1810|01:00.3|Later"}));
}

TEST_F(AutowinTest, ClosingDropsThePanelAndTheModuleKeepsItsState)
{
    Automation &a = Automation::get();
    autowin &panel = autowin::get();
    panel.switchfrom_pop->setCurrentIndex(2);
    panel.GPIBox[5]->setChecked(true);
    autowin::shownexttime("-00:05.0"); // the engine's count to the next event
    EXPECT_EQ(panel.nexttimedis->text(), "-00:05.0");
    a.curprogram = 6;
    panel.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Globals::get().autowinopen);
    EXPECT_FALSE(autowin::exists());
    // Updates while it is closed do not open it.
    a.setswitch_bt(3);
    a.clearevents();
    autowin::shownexttime("-00:04.9");
    EXPECT_FALSE(autowin::exists());

    // The menu command opens a new one from its design settings and the module's state.
    App app;
    app.menuHandler("ShowAutoWin")();
    ASSERT_TRUE(autowin::exists());
    autowin &again = autowin::get();
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(again.switchfrom_pop->currentText(), "Pause");
    EXPECT_EQ(a.onmanswitchfrom, 2);
    EXPECT_EQ(down(again.GPIBox), "00000000");
    EXPECT_EQ(down(again.Switch_bt), "000001000000");
    EXPECT_EQ(again.nexttimedis->text(), "00:00:00.00");
}

namespace {
// The contrast of two colours as the WCAG measure it: 1 (none) to 21 (black on white).
double contrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A button as drawn: its fill (inside its border, off the caption) and the caption pixel that
// stands out most from it.
struct Look
{
    QColor fill;
    double captionContrast = 1;
};

Look lookOf(QWidget *button)
{
    const QImage image = button->grab().toImage();
    Look look;
    look.fill = image.pixelColor(6, image.height() / 2);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 8; x < image.width() - 8; ++x) {
            look.captionContrast =
                std::max(look.captionContrast, contrast(look.fill, image.pixelColor(x, y)));
        }
    }
    return look;
}
} // namespace

TEST_F(AutowinTest, TheSelectedInputsStandOutInTallyColours)
{
    connectLink();
    autowin &panel = autowin::get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    struct Case
    {
        const char *group;
        QVector<BevelButton *> buttons;
    };

    const Case cases[] = {{"program", panel.Switch_bt}, {"preview", panel.Preview_bt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        press(c.buttons[2]);
        ASSERT_TRUE(c.buttons[2]->isChecked());
        const Look selected = lookOf(c.buttons[2]);
        const Look other = lookOf(c.buttons[5]);
        EXPECT_GE(contrast(selected.fill, other.fill), 3.0)
            << "fills " << selected.fill.name().toStdString() << " and "
            << other.fill.name().toStdString();
        EXPECT_GE(selected.captionContrast, 4.5);
    }
    // Program and preview in different colours, the usual red and green of a tally.
    const QColor program = lookOf(panel.Switch_bt[2]).fill;
    const QColor preview = lookOf(panel.Preview_bt[2]).fill;
    EXPECT_GT(program.red(), 2 * program.green());
    EXPECT_GT(preview.green(), 2 * preview.red());
}

TEST_F(AutowinTest, StartUpWithAutomationOpensThePanelBesideTheWindowAndConnects)
{
    QDir().mkpath(home() + "/clips");
    writePrefsFile(QStringList({"Clip Base Path",
                                home() + "/clips",
                                "Schedule Base Path",
                                home() + "/clips",
                                "Clip Video Standard",
                                "PAL",
                                "Automation On",
                                "true",
                                "Automation Port",
                                QString::number(controller.port()),
                                "Switcher Label #3",
                                "Camera 3"}));
    Automation::reset();
    w->Event_Open();
    clock.advance(2017); // the splash's two seconds
    ASSERT_TRUE(autowin::exists());
    autowin &panel = autowin::get();
    // It opens just after the main window, so that it stands in front of it.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&panel] { return panel.isVisible(); }));
    // Under a window manager both are framed and placed after they are shown.
    ASSERT_TRUE(waitUntilPlaced(&panel));
    ASSERT_TRUE(waitUntilPlaced(w));
    // Beside the main window, level with it, 10 pixels right of its frame (a few more, as the
    // borders of a frame guessed before the main window was shown are wider than the window
    // manager's), or whole on a screen too narrow for the two side by side.
    const QRect screen = panel.screen()->availableGeometry();
    const QRect main = w->frameGeometry();
    const QRect beside(QPoint(main.right() + 1 + kGapBeside, main.top()),
                       panel.frameGeometry().size());
    if (screen.contains(beside)) {
        EXPECT_EQ(panel.pos().y(), main.top());
        EXPECT_GE(panel.pos().x(), beside.left());
        EXPECT_LE(panel.pos().x(), beside.left() + 8);
    } else {
        EXPECT_TRUE(screen.contains(panel.frameGeometry()));
    }
    EXPECT_EQ(panel.Switch_bt[2]->text(), "Camera 3");
    EXPECT_EQ(panel.Switch_bt[3]->text(), "Input #4");
    EXPECT_EQ(panel.AutoOnOff->filltext, "Automation On");
    ASSERT_TRUE(waitFor([this] { return linkConnected(); }));
    EXPECT_EQ(panel.autocondis->FillColor(), QColor(0, 255, 0));
}

// The panel's event clock while a list plays, on the manual clock: an item of 3 s whose events
// switch the program bus and turn a logo on 37 frames in (with the link down, each event's moment
// is told on the console). The clock counts down to each event with a "-", reads 00:00.0 at its
// frame and, once the last one has fired, stays there to the list's end: never "-00:00.0".
class AutowinOnAirTest : public PlayoutFixture
{
};

TEST_F(AutowinOnAirTest, TheEventClockCountsToEachEventWithoutANegativeZero)
{
    Automation::get().automationon = true;
    autowin &panel = autowin::get();
    addClip("c1.dv");
    w->CSchedList->setCell(
        0, PlaylistColumn::AutoString, StudioAutomation::itemString(37, QStringLiteral("02"), 1));
    w->dostartplay(false);
    QStringList shown;
    for (int frame = 0; frame < 120; ++frame) {
        run(40);
        if (shown.isEmpty() || shown.last() != panel.nexttimedis->text()) {
            shown << panel.nexttimedis->text();
        }
    }
    const std::string texts = shown.join(' ').toStdString();
    EXPECT_TRUE(shown.contains("-00:01.0")) << texts;
    EXPECT_TRUE(shown.contains("-00:00.1")) << texts;
    EXPECT_FALSE(shown.contains("-00:00.0")) << texts;
    EXPECT_EQ(shown.last(), "00:00.0") << texts;
    EXPECT_EQ(Globals::get().videostate, "STOPPED");
}
