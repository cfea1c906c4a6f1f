#pragma once

#include "platform/Controls.h"

#include <QVector>

#include <functional>

// A slider for a position in a movie: an integer value between Minimum and Maximum mapped
// linearly onto the track, a green in mark and a red out mark over it. Qt's style draws the track
// and thumb from the track record the slider fills on every paint. The owner assigns Maximum,
// value, inpoint and outpoint directly (no report, no redraw) and hears ValueChanged only from
// the mouse.
class SuperMovSlider : public Canvas
{
public:
    explicit SuperMovSlider(QWidget *parent = nullptr);

    // What the slider hands to the track drawing: bounds in the window's coordinates, inset by 2
    // at the top and left and by 4 at the bottom and right.
    struct TrackRecord
    {
        int kind = 2; // 2 medium slider, 6 small
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
        int min = 0;
        int max = 0;
        int value = 0;
        int attributes = 0;     // bit 0 horizontal, 1 right to left, 2 and 3 thumb shown
        int enableState = 0;    // 0 active, 1 disabled
        int thumbDirection = 1; // 0 plain, 1 upward, 2 downward
        int pressState = 0;     // 8 while the thumb is pressed
    };

    void SetValue(int v);
    int GetValueFromCoords(int x, int y) const;
    int GetThumbWidth() const;
    int GetBits() const;

    bool IsOSX() const { return true; }

    const TrackRecord &DrawInfo() const { return m_record; }

    // The x of a mark at a position in the units of value; 0 while Maximum is 0.
    int markPosition(double position) const;

    void Event_Open();
    bool Event_MouseDown(int x, int y);
    void Event_MouseDrag(int x, int y);
    void Event_MouseUp(int x, int y);

    int Minimum = 0;
    int Maximum = 0;
    int value = 0;
    bool reverseDirection = false;
    bool small = false;
    bool ThumbPressed = false;
    int prevValue = 0;
    bool LiveScroll = false;
    bool Round = false;
    bool TickMarks = false;
    int NumTickMarks = 0;
    bool PointsDownRight = false;
    bool AbortOnDragOut = false;
    int startValue = 0;
    bool refreshed = false;
    QVector<bool> Values = QVector<bool>(32, false);
    double inpoint = 0;
    double outpoint = 0;

    std::function<void()> ValueChanged;
    std::function<void()> Open;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void raiseValueChanged();
    void fillRecord();

    TrackRecord m_record;
    bool m_opened = false;
};
