#pragma once

#include "platform/Controls.h"

#include <QColor>

// The level bar: filled from the left in proportion to value / (max - min), in the base colour,
// the warning colour from warningvalue percent up and the critical colour from criticalvalue
// percent up, with a grey outline over it. Every setting starts at 0 or black. The owner writes
// value directly and calls Refresh when the change must show. Right of the fill it shows the
// colour of the panel it sits on (its palette's window colour), erased by itself.
class Colorbar : public Canvas
{
public:
    explicit Colorbar(QWidget *parent = nullptr);

    QColor basecolor;
    QColor warningcolor;
    QColor criticalcolor;
    QColor clearcolor; // kept with the settings; the paint does not use it
    bool showvalue = false;
    int min = 0;
    int max = 0;
    int value = 0;
    int warningvalue = 0;  // percent of the span
    int criticalvalue = 0; // percent of the span
    int lastvalue = 0;     // pixels filled by the last paint

    // Redraws the bar with the window's next paint.
    void Refresh(bool eraseBackground = true);

protected:
    void paintEvent(QPaintEvent *event) override;
};
