/*
 * Implements a movie-position slider on a Canvas. Qt mouse events become Event_MouseDown,
 * Event_MouseDrag and Event_MouseUp, which map the pointer to a value with GetValueFromCoords and
 * report through the ValueChanged callback. prevValue holds the last value reported, so a report
 * fires only on a real change. startValue holds the value at the press so that a drag out of the
 * control can restore it. Every paint first refreshes the track record from the fields, then
 * builds Qt's slider style option from that record alone and draws the in and out marks over it.
 */
#include "console/SuperMovSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>

SuperMovSlider::SuperMovSlider(QWidget *parent)
    : Canvas(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void SuperMovSlider::raiseValueChanged()
{
    if (ValueChanged) {
        ValueChanged();
    }
}

// Reports only when v differs from the last reported value, but repaints on every call.
void SuperMovSlider::SetValue(int v)
{
    value = v;
    if (value != prevValue) {
        raiseValueChanged();
        prevValue = value;
    }
    repaint();
}

int SuperMovSlider::GetThumbWidth() const
{
    if (small) {
        return 12;
    }
    return Round ? 15 : 14;
}

// Packs the first 32 entries of Values into an int, entry i at bit i; fillRecord keeps only the
// low 16 bits as the track attributes.
int SuperMovSlider::GetBits() const
{
    int bits = 0;
    for (int i = 0; i < 32 && i < Values.size(); ++i) {
        if (Values[i]) {
            bits |= 1 << i;
        }
    }
    return bits;
}

// Wider than tall counts as horizontal. The usable track is the length less one thumb, and the
// pointer is offset by half a thumb so the thumb's centre follows it. Example: width 214, thumb
// 14, range 0 to 100, x 107 gives position 100 over length 200, so v is 50.
int SuperMovSlider::GetValueFromCoords(int x, int y) const
{
    const bool horizontal = height() < width();
    const int length = (horizontal ? width() : height()) - GetThumbWidth();
    const int position = (horizontal ? x : y) - GetThumbWidth() / 2;
    // A control no longer than its thumb maps every point to Minimum.
    double v =
        length > 0 ? Minimum + double(position) / length * (double(Maximum) - Minimum) : Minimum;
    v = std::max(v, double(Minimum));
    v = std::min(v, double(Maximum));
    // Mirroring after the clamp keeps the result in range: with 0 to 100, 30 becomes 70.
    if (reverseDirection) {
        v = double(Minimum) + Maximum - v;
    }
    return static_cast<int>(std::lround(v));
}

// Scales against Maximum alone, with Minimum not subtracted, over the width less one percent.
// Example: width 200, Maximum 100, position 50 gives (200 - 2) / 100 * 50 = 99.
int SuperMovSlider::markPosition(double position) const
{
    if (Maximum == 0) {
        return 0;
    }
    return static_cast<int>((width() - width() / 100.0) / Maximum * position);
}

void SuperMovSlider::Event_Open()
{
    m_opened = true;
    prevValue = value;
    if (Open) {
        Open();
    }
}

// Without LiveScroll the new value waits for the release to be reported. Returns true even while
// disabled.
bool SuperMovSlider::Event_MouseDown(int x, int y)
{
    if (isEnabled()) {
        startValue = value;
        value = GetValueFromCoords(x, y);
        if (LiveScroll && value != prevValue) {
            raiseValueChanged();
            prevValue = value;
        }
        ThumbPressed = true;
        repaint();
    }
    return true;
}

void SuperMovSlider::Event_MouseDrag(int x, int y)
{
    if (!isEnabled()) {
        return;
    }
    // Only points strictly inside count, so the edge pixels are outside. Leaving restores the
    // press value and unpresses the thumb once; refreshed stops the restore from repeating on each
    // move outside, and coming back presses the thumb again.
    if (AbortOnDragOut) {
        const bool inside = x > 0 && x < width() && y > 0 && y < height();
        if (!inside) {
            if (!refreshed) {
                ThumbPressed = false;
                value = startValue;
                // This report fires even when startValue equals the last value reported, and it
                // leaves prevValue unchanged.
                raiseValueChanged();
                repaint();
                refreshed = true;
            }
            return;
        }
        ThumbPressed = true;
        refreshed = false;
    }
    value = GetValueFromCoords(x, y);
    // Without LiveScroll the drag changes value silently and does not repaint here; the release
    // reports and repaints.
    if (LiveScroll && value != prevValue) {
        raiseValueChanged();
        prevValue = value;
        repaint();
    }
}

void SuperMovSlider::Event_MouseUp(int, int)
{
    ThumbPressed = false;
    // The release is where a non-live drag is finally reported.
    if (value != prevValue) {
        raiseValueChanged();
        prevValue = value;
    }
    repaint();
}

// Values entries 0 to 3 are set from the current shape and direction before GetBits reads them, so
// the attributes carry orientation, direction and both thumb bits. Example: a 200 by 30 slider at
// window point (10, 50) gets left 12, top 52, right 206 and bottom 76.
void SuperMovSlider::fillRecord()
{
    Values[0] = height() <= width();
    Values[1] = reverseDirection;
    Values[2] = true;
    Values[3] = true;
    const QPoint origin = parentWidget() ? mapTo(window(), QPoint(0, 0)) : pos();
    // IsOSX returns true, so a small slider always gets kind 6.
    m_record.kind = small && IsOSX() ? 6 : 2;
    m_record.top = origin.y() + 2;
    m_record.left = origin.x() + 2;
    m_record.bottom = origin.y() + height() - 4;
    m_record.right = origin.x() + width() - 4;
    m_record.min = Minimum;
    m_record.max = Maximum;
    m_record.value = value;
    m_record.attributes = GetBits() & 0xFFFF;
    m_record.enableState = isEnabled() ? 0 : 1;
    m_record.thumbDirection = Round ? 0 : (PointsDownRight ? 2 : 1);
    m_record.pressState = ThumbPressed ? 8 : 0;
}

void SuperMovSlider::paintEvent(QPaintEvent *)
{
    fillRecord();
    QPainter g(this);
    // Subtracting the same origin turns the record back into widget coordinates: the style rect
    // starts at (2, 2) and is 6 pixels narrower and 6 shorter than the widget.
    const QPoint origin = parentWidget() ? mapTo(window(), QPoint(0, 0)) : pos();

    QStyleOptionSlider option;
    option.initFrom(this);
    option.rect = QRect(m_record.left - origin.x(),
                        m_record.top - origin.y(),
                        m_record.right - m_record.left,
                        m_record.bottom - m_record.top);
    option.orientation = (m_record.attributes & 1) ? Qt::Horizontal : Qt::Vertical;
    option.minimum = m_record.min;
    // A Maximum below Minimum is raised to Minimum and the value clamped, so the style never
    // receives an inverted range.
    option.maximum = std::max(m_record.min, m_record.max);
    option.sliderPosition = std::clamp(m_record.value, option.minimum, option.maximum);
    option.sliderValue = option.sliderPosition;
    option.upsideDown = (m_record.attributes & 2) != 0;
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (TickMarks && !Round && NumTickMarks > 1) {
        option.subControls |= QStyle::SC_SliderTickmarks;
        option.tickPosition = PointsDownRight ? QSlider::TicksBelow : QSlider::TicksAbove;
        // The range is split into NumTickMarks - 1 gaps of at least 1: a range of 100 with 5 marks
        // gives an interval of 25.
        option.tickInterval = std::max(1, (option.maximum - option.minimum) / (NumTickMarks - 1));
    }
    if (m_record.pressState == 8) {
        option.activeSubControls = QStyle::SC_SliderHandle;
        option.state |= QStyle::State_Sunken;
    }
    if (m_record.enableState == 1) {
        option.state &= ~QStyle::State_Enabled;
    }
    style()->drawComplexControl(QStyle::CC_Slider, &option, &g, this);

    // The marks are drawn after the style so they lie on top, as 10-pixel lines from the top edge.
    g.setPen(QColor(0, 255, 0));
    const int in = markPosition(inpoint);
    g.drawLine(in, 0, in, 10);
    g.setPen(QColor(255, 0, 0));
    const int out = markPosition(outpoint);
    g.drawLine(out, 0, out, 10);
}

void SuperMovSlider::showEvent(QShowEvent *event)
{
    Canvas::showEvent(event);
    // m_opened stays set, so Event_Open runs on the first show only.
    if (!m_opened) {
        Event_Open();
    }
}

void SuperMovSlider::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    Event_MouseDown(p.x(), p.y());
    event->accept();
}

void SuperMovSlider::mouseMoveEvent(QMouseEvent *event)
{
    // Only moves with the left button held reach the drag handling.
    if (event->buttons() & Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        Event_MouseDrag(p.x(), p.y());
    }
}

void SuperMovSlider::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    Event_MouseUp(p.x(), p.y());
}
