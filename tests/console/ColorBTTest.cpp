/*
 * Checks how a ColorBT button paints its state and hands on clicks, using the on, off and initial
 * colours and texts set in SetUp. Each test grabs the widget into an image and reads pixels, so
 * every coordinate checked depends on the 69 by 62 size. setstate sets state, fillcolor and
 * filltext, and the grab must then show that fill and text. MouseDown receives clicks once the
 * button is shown and exposed.
 */
#include "console/ColorBT.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QTest>

namespace {
// The automation panel's DSK button as it is set up.
class ColorBTTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        button.resize(69, 62);
        button.Oncolor = QColor(0x00CD00u);
        button.ontext = QStringLiteral("DSK ON");
        button.offcolor = QColor(0xED002Eu);
        button.offtext = QStringLiteral("DSK OFF");
        button.inicolor = QColor(0xFFF200u);
    }

    // Pixel (1, 1) lies inside the fill but clear of any text, so it reads the fill colour alone,
    // whatever the state.
    QColor corner() { return button.grab().toImage().pixelColor(1, 1); }

    ColorBT button;
};

TEST_F(ColorBTTest, NeverSetShowsBlackWithoutText)
{
    // Sampling every fifth pixel keeps the scan short; any fill or text drawn before a state is
    // set would leave a non-black sample.
    const QImage image = button.grab().toImage();
    for (int y = 0; y < image.height(); y += 5) {
        for (int x = 0; x < image.width(); x += 5) {
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::black));
        }
    }
}

TEST_F(ColorBTTest, StateChoosesColourAndText)
{
    // The cases run in order on one button: states other than 0 and 1, negative or not, fall back
    // to inicolor with no text, and the final 1 shows that leaving them restores the on colour and
    // text.
    const struct
    {
        int state;
        QColor color;
        QString text;
    } cases[] = {{1, QColor(0x00CD00u), QStringLiteral("DSK ON")},
                 {0, QColor(0xED002Eu), QStringLiteral("DSK OFF")},
                 {-1, QColor(0xFFF200u), QString()},
                 {2, QColor(0xFFF200u), QString()},
                 {-7, QColor(0xFFF200u), QString()},
                 {1, QColor(0x00CD00u), QStringLiteral("DSK ON")}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        button.setstate(c.state);
        EXPECT_EQ(button.state, c.state);
        EXPECT_EQ(button.fillcolor, c.color);
        EXPECT_EQ(button.filltext, c.text);
        EXPECT_EQ(corner(), c.color);
    }
}

TEST_F(ColorBTTest, TextIsBlackAboveTheMiddle)
{
    button.setstate(1);
    const QImage image = button.grab().toImage();
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A green channel under 100 marks text ink against the on fill.
            if (image.pixelColor(x, y).green() < 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(bottom, 0) << "some text is drawn";
    // 62 / 2 - 14 / 2 + 1 is 25, so no ink may lie below row 25.
    EXPECT_LE(bottom, 62 / 2 - 14 / 2 + 1) << "the baseline lies at 24";
    EXPECT_GT(top, 5);
}

TEST_F(ColorBTTest, ATextWiderThanTheButtonIsCutAtBothEdges)
{
    button.ontext = QStringLiteral("A text far wider than this small button");
    button.setstate(1);
    const QImage image = button.grab().toImage();
    auto inked = [&image](int x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y).green() < 100) {
                return true;
            }
        }
        return false;
    };
    // Columns 0 to 2 and 66 to 68 are the first and last three of the 69-pixel width, so the text
    // must reach both borders.
    EXPECT_TRUE(inked(0) || inked(1) || inked(2));
    EXPECT_TRUE(inked(66) || inked(67) || inked(68));
}

TEST_F(ColorBTTest, ClicksReachTheOwner)
{
    QStringList presses;
    // The callback records the coordinates it is handed, which are local to the button.
    button.MouseDown = [&presses](int x, int y) {
        presses.append(QStringLiteral("%1,%2").arg(x).arg(y));
        return false;
    };
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(12, 30));
    EXPECT_EQ(presses, QStringList{QStringLiteral("12,30")});
}
} // namespace
