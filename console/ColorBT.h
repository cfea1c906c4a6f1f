#pragma once

#include "platform/Controls.h"

#include <QColor>
#include <QString>

// A coloured text button with three states: on (1), off (0) and initial (any other value). The
// owner sets the state with setstate and reads state; a click reaches the owner through the
// canvas's MouseDown handler. Until the first setstate it shows black with no text.
class ColorBT : public Canvas
{
public:
    explicit ColorBT(QWidget *parent = nullptr);

    // Stores the state, shows its colour and text and repaints at once, also when unchanged.
    void setstate(int newState);

    QColor fillcolor = QColor(Qt::black);
    QString filltext;
    QColor Oncolor = QColor(Qt::black);
    QColor offcolor = QColor(Qt::black);
    QColor inicolor = QColor(Qt::black);
    QString ontext;
    QString offtext;
    QString initext;
    int fontsize = 14; // pixels
    int state = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
};
