/*
 * Tests the quick output-setup dialog: each format choice and Cancel against the output names it
 * leaves in Globals and the automation flag, Return and Escape on a freshly shown dialog, and the
 * banner's height against the text in the splash picture. The cases run one after another in a
 * single test, so each one starts by resetting Globals and destroying the dialog. That way no
 * earlier choice or earlier window state can show in a later case.
 */
#include "settings/EasySetupWin.h"

#include "core/Globals.h"
#include "core/Pictures.h"
#include "sync/Automation.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QRadioButton>
#include <QTest>

class EasySetupWinTest : public TavroTest
{
};

TEST_F(EasySetupWinTest, EachChoiceSetsItsOutput)
{
    struct Case
    {
        const char *name;
        int choice; // -1: Cancel
        const char *standard;
        const char *format;
        const char *device;
        const char *mode;
    };

    // PAL and NTSC fill in all four output names and turn automation off. Manual (choice 2) and
    // Cancel fill in none of them and leave automation as it was set.
    const Case cases[] = {
        {"PAL", 0, "PAL", "DV PAL 16bit 48000k", "Firewire", "Apple Firewire PAL"},
        {"NTSC", 1, "NTSC", "DV/PRO NTSC 16bit 48000k", "Firewire", "Apple Firewire NTSC"},
        {"Manual", 2, "", "", "", ""},
        {"Cancel", -1, "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Globals::reset();
        // Automation is switched on first so that a choice that clears it is visible in the last
        // expectation.
        Automation::get().automationon = true;
        EasySetupWin::destroy();
        EasySetupWin &setup = EasySetupWin::get();
        if (c.choice < 0) {
            setup.PushButton2->click();
        } else {
            setup.EasyFormatRB[c.choice]->setChecked(true);
            setup.PushButton1->click();
        }
        EXPECT_EQ(setup.result(), c.choice < 0 ? QDialog::Rejected : QDialog::Accepted);
        const Globals &g = Globals::get();
        EXPECT_EQ(g.videostandard, c.standard);
        EXPECT_EQ(g.vidformat, c.format);
        EXPECT_EQ(g.outdevicename, c.device);
        EXPECT_EQ(g.outdeviceformat, c.mode);
        // Automation survives only Manual and Cancel: for choice 2 or -1 the flag must still be
        // true.
        EXPECT_EQ(Automation::get().automationon, c.choice == 2 || c.choice < 0);
    }
}

TEST_F(EasySetupWinTest, ReturnAtOnceChoosesPalOverFirewire)
{
    EasySetupWin &setup = EasySetupWin::get();
    setup.show();
    // Return is pressed with no radio touched, so whatever starts checked and the default button
    // decide; here that yields Accepted with the PAL Firewire mode.
    QTest::keyClick(&setup, Qt::Key_Return);
    EXPECT_EQ(setup.result(), QDialog::Accepted);
    EXPECT_EQ(Globals::get().outdeviceformat, "Apple Firewire PAL");
}

TEST_F(EasySetupWinTest, EscapeSetsNothing)
{
    EasySetupWin &setup = EasySetupWin::get();
    setup.show();
    QTest::keyClick(&setup, Qt::Key_Escape);
    EXPECT_EQ(setup.result(), QDialog::Rejected);
    EXPECT_TRUE(Globals::get().videostandard.isEmpty());
}

// The banner is the top of the splash picture: the title and its subtitle lie whole inside it,
// none of their white below its edge, in the sky that the text area below covers.
TEST_F(EasySetupWinTest, TheBannerShowsTheTitleAndSubtitleWhole)
{
    EasySetupWin &setup = EasySetupWin::get();
    const QImage picture = Pictures::vidisplash().toImage();
    const int shown = setup.Canvas1->height();
    constexpr int kSkyBottom = 226; // the accent line under the sky
    // Counts the picture rows from `from` up to `to` that hold at least one pixel whose red
    // exceeds 60; sky pixels never pass that test, so a counted row carries text.
    auto textRows = [&picture](int from, int to) {
        int rows = 0;
        for (int y = from; y < to; ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qRed(picture.pixel(x, y)) > 60) { // the sky's red stays under 30
                    ++rows;
                    break;
                }
            }
        }
        return rows;
    };
    EXPECT_GT(textRows(0, shown), 40) << "the title and the subtitle";
    // No text rows may lie between the shown height and the accent line; a taller title or a
    // shorter canvas would put rows here and the count would no longer be zero.
    EXPECT_EQ(textRows(shown, kSkyBottom), 0);
}
