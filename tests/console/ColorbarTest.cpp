/*
 * Checks how Colorbar paints a value between min and max: the fill length, the colour chosen by
 * the warning and critical thresholds, and the outline and panel around the fill. Each test sets
 * the value through paint, which renders the bar over a black image; the test then reads lastvalue
 * and pixels along row 10.
 */
#include "console/Colorbar.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>

namespace {
const QColor kBase(0x0C80FFu);
const QColor kWarning(0xFCFF00u);
const QColor kCritical(0xFF0000u);
const QColor kOutline(150, 150, 150);
const QColor kPanel(232, 232, 232);

// The main window's progress bar, on a plain panel of its own colour over a black backdrop.
class ColorbarTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        bar.resize(188, 21);
        bar.basecolor = kBase;
        bar.warningcolor = kWarning;
        bar.criticalcolor = kCritical;
        bar.min = 0;
        bar.max = 100;
        bar.warningvalue = 75;
        bar.criticalvalue = 90;
        QPalette panel = bar.palette();
        panel.setColor(QPalette::Window, kPanel);
        bar.setPalette(panel);
    }

    // Only DrawChildren is passed, so Qt draws no window background: the panel colour appears only
    // where the bar paints it itself, and black shows wherever it paints nothing.
    QImage paint(int value)
    {
        bar.value = value;
        QImage image(bar.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    Colorbar bar;
};

TEST_F(ColorbarTest, FillAndColourFollowTheThresholds)
{
    // The fill is 188 times the value over the span of 100, truncated: 74 gives 139.12, so 139.
    // Each threshold takes effect at its own value, so 75 is already the warning colour and 90 the
    // critical one.
    const struct
    {
        int value;
        QColor color;
        int fill;
    } cases[] = {{50, kBase, 94},
                 {74, kBase, 139},
                 {75, kWarning, 141},
                 {89, kWarning, 167},
                 {90, kCritical, 169},
                 {100, kCritical, 188}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const QImage image = paint(c.value);
        EXPECT_EQ(bar.lastvalue, c.fill);
        EXPECT_EQ(image.pixelColor(c.fill - 2, 10), c.color);
        // From 187 on, the pixel after the fill would be the outline at column 187 or would lie
        // beyond the bar.
        if (c.fill < 187) {
            EXPECT_EQ(image.pixelColor(c.fill + 1, 10), kPanel);
        }
        EXPECT_EQ(image.pixelColor(0, 0), kOutline);
        EXPECT_EQ(image.pixelColor(187, 20), kOutline);
    }
}

TEST_F(ColorbarTest, AValueAboveTheSpanFillsToTheEdgeInTheCriticalColour)
{
    const QImage image = paint(250);
    // lastvalue is not limited to the width: 250 gives 188 times 2.5, which is 470, while the
    // drawn fill stops at the edge.
    EXPECT_EQ(bar.lastvalue, 470);
    EXPECT_EQ(image.pixelColor(186, 10), kCritical);
}

TEST_F(ColorbarTest, NothingToShowDrawsOnlyTheOutline)
{
    // A value of 0, a span of 0 and a negative value each leave the inside as bare panel with the
    // outline around it.
    const struct
    {
        const char *name;
        int min;
        int max;
        int value;
    } cases[] = {{"value 0", 0, 100, 0}, {"span 0", 50, 50, 50}, {"negative", 0, 100, -20}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bar.min = c.min;
        bar.max = c.max;
        const QImage image = paint(c.value);
        EXPECT_EQ(image.pixelColor(0, 10), kOutline);
        EXPECT_EQ(image.pixelColor(5, 10), kPanel);
        EXPECT_EQ(image.pixelColor(100, 10), kPanel);
    }
}
} // namespace
