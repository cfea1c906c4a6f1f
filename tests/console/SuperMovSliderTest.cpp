/*
 * Checks SuperMovSlider: how a point maps to a value, when ValueChanged fires during a press, drag
 * and release, the drag-out abort, the draw record, and the in and out marks. The fixture shows a
 * 206 by 34 slider over 0 to 1000 and appends slider.value to reports on each ValueChanged, so
 * each test compares reports with the expected sequence. Presses land on row 17, the middle of the
 * height.
 */
#include "console/SuperMovSlider.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QTest>

namespace {
// The item editor's position slider (206 by 34, 14-pixel thumb) over a range of 1000, shown.
class SuperMovSliderTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        slider.resize(206, 34);
        slider.LiveScroll = true;
        slider.TickMarks = true;
        slider.NumTickMarks = 11;
        slider.Maximum = 1000;
        slider.ValueChanged = [this] { reports.append(slider.value); };
        slider.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    }

    void press(int x) { QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(x, 17)); }

    void drag(QPoint to) { QTest::mouseMove(&slider, to); }

    void release(QPoint at) { QTest::mouseRelease(&slider, Qt::LeftButton, {}, at); }

    SuperMovSlider slider;
    QVector<int> reports;
};

TEST_F(SuperMovSliderTest, PointsMapLinearlyBetweenTheHalfThumbs)
{
    // The usable span runs from half a thumb in at each end: 206 wide with a 14-pixel thumb gives
    // 7 to 199, which is 192 pixels, so x 55 is 48/192 of 1000, that is 250, or 750 when reversed.
    // A small thumb is 12, giving 6 to 152 on 158. A square slider reads y, and a slider only as
    // long as its thumb has no span and gives 0.
    const struct
    {
        const char *name;
        QSize size;
        bool small;
        bool reverse;
        int x;
        int y;
        int value;
    } cases[] = {
        {"half thumb from the left", {206, 34}, false, false, 7, 0, 0},
        {"left of it", {206, 34}, false, false, 2, 0, 0},
        {"half thumb from the right", {206, 34}, false, false, 199, 0, 1000},
        {"middle", {206, 34}, false, false, 103, 0, 500},
        {"quarter", {206, 34}, false, false, 55, 0, 250},
        {"small thumb", {158, 22}, true, false, 6, 0, 0},
        {"small thumb right", {158, 22}, true, false, 152, 0, 1000},
        {"reversed", {206, 34}, false, true, 55, 0, 750},
        {"square: along its height", {100, 100}, false, false, 93, 7, 0},
        {"no longer than its thumb", {14, 10}, false, false, 9, 5, 0},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        slider.resize(c.size);
        slider.small = c.small;
        slider.reverseDirection = c.reverse;
        EXPECT_EQ(slider.GetValueFromCoords(c.x, c.y), c.value);
    }
}

TEST_F(SuperMovSliderTest, LiveScrollReportsEveryChangeWhileTheMouseMoves)
{
    // The press at 103 gives 500 and the drag to 151 gives 750; moving to row 30 keeps x and
    // reports nothing, and the release at 199 sets no new value.
    press(103);
    drag({151, 17});
    drag({151, 30});
    release({199, 17});
    EXPECT_EQ(reports, (QVector<int>{500, 750})) << "the release adds nothing already reported";
    EXPECT_EQ(slider.prevValue, 750);
    EXPECT_FALSE(slider.ThumbPressed);
}

TEST_F(SuperMovSliderTest, WithoutLiveScrollOnlyTheReleaseReports)
{
    slider.LiveScroll = false;
    // The press and drag set the value, but only the release reports it.
    press(103);
    EXPECT_TRUE(slider.ThumbPressed);
    EXPECT_EQ(slider.DrawInfo().pressState, 8);
    drag({151, 17});
    release({151, 17});
    EXPECT_EQ(reports, QVector<int>{750});
}

TEST_F(SuperMovSliderTest, APressOnTheValueLastReportedRaisesNothing)
{
    slider.value = 300; // assigned by the owner: no report
    // The press at 7 maps to 0, which the test expects to match the last reported value, so
    // nothing is raised even though value moves from 300.
    press(7);
    release({7, 17});
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(slider.value, 0);
}

TEST_F(SuperMovSliderTest, ADisabledSliderTakesThePressButMovesNothing)
{
    slider.setEnabled(false);
    slider.value = 400;
    press(103);
    drag({150, 17});
    EXPECT_EQ(slider.value, 400);
    EXPECT_TRUE(reports.isEmpty());
    // Qt hands a disabled widget no mouse events; the control's own handlers still hold.
    EXPECT_TRUE(slider.Event_MouseDown(103, 17));
    EXPECT_EQ(slider.value, 400);
    slider.Event_MouseUp(103, 17);
    EXPECT_EQ(reports, QVector<int>{400}) << "the release compares with the last report only";
}

TEST_F(SuperMovSliderTest, DraggingOutRestoresTheValueOncePerExcursion)
{
    // Reports in order: 500 from the press, 200 on leaving past the right edge, nothing for the
    // second move outside, 750 back inside, 200 on leaving again at x 206, then 200 from the
    // release.
    slider.AbortOnDragOut = true;
    slider.value = 200;
    slider.prevValue = 200;
    press(103);
    drag({260, 17});
    drag({280, 17});
    EXPECT_EQ(slider.value, 200);
    EXPECT_FALSE(slider.ThumbPressed);
    drag({151, 17});
    drag({206, 17});
    release({206, 17});
    EXPECT_EQ(reports, (QVector<int>{500, 200, 750, 200, 200}));
}

TEST_F(SuperMovSliderTest, SetValueReportsOnlyAChange)
{
    slider.SetValue(10);
    slider.SetValue(10);
    slider.SetValue(20);
    EXPECT_EQ(reports, (QVector<int>{10, 20}));
}

TEST_F(SuperMovSliderTest, TrackRecordDescribesTheControl)
{
    slider.move(30, 40);
    slider.value = 250;
    slider.repaint();
    // record is a reference, so the checks after the second repaint read the updated record.
    const auto &record = slider.DrawInfo();
    EXPECT_EQ(record.kind, 2);
    EXPECT_EQ(record.attributes, 0b1101);
    EXPECT_EQ(record.max, 1000);
    EXPECT_EQ(record.value, 250);
    // The record's rectangle is 6 pixels narrower and 6 shorter than the widget.
    EXPECT_EQ(record.right - record.left, 206 - 6);
    EXPECT_EQ(record.bottom - record.top, 34 - 6);
    EXPECT_EQ(record.thumbDirection, 1);
    slider.Round = true;
    slider.reverseDirection = true;
    slider.small = true;
    slider.repaint();
    EXPECT_EQ(record.kind, 6);
    EXPECT_EQ(record.attributes, 0b1111);
    EXPECT_EQ(record.thumbDirection, 0);
    EXPECT_EQ(slider.GetThumbWidth(), 12);
}

TEST_F(SuperMovSliderTest, InAndOutMarksAreDrawnOverTheTrack)
{
    slider.inpoint = 250;
    slider.outpoint = 500;
    const QImage image = slider.grab().toImage();
    const int in = slider.markPosition(250);
    const int out = slider.markPosition(500);
    // (206 - 2.06) / 1000 * 250 is 50.985, truncated to 50.
    EXPECT_EQ(in, static_cast<int>((206 - 2.06) / 1000 * 250));
    EXPECT_EQ(image.pixelColor(in, 5), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(out, 5), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(out, 12), QColor(255, 0, 0)) << "ten pixels high";
}

TEST_F(SuperMovSliderTest, WithoutARangeTheMarksSitAtTheLeftEdge)
{
    // With Maximum 0 both marks sit at x 0, and the out colour is the one seen there; a press then
    // gives value 0.
    slider.Maximum = 0;
    slider.inpoint = 40;
    slider.outpoint = 80;
    const QImage image = slider.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 5), QColor(255, 0, 0));
    press(150);
    release({150, 17});
    EXPECT_EQ(slider.value, 0);
}
} // namespace
