#pragma once

#include <QColor>
#include <QWidget>

// The level bar: a bar drawn between min and max in the base, warning or critical colour.
class Colorbar : public QWidget
{
public:
    explicit Colorbar(QWidget *parent = nullptr);

    int value = 0;
    int min = 0;
    int max = 100;
    int warningvalue = 75;
    int criticalvalue = 90;
    bool showvalue = false;
    QColor basecolor = QColor(12, 128, 255);
    QColor warningcolor = QColor(252, 255, 0);
    QColor criticalcolor = QColor(255, 0, 0);
    QColor clearcolor = Qt::black;

    // Redraws the bar; eraseBackground is kept for the callers that pass it.
    void Refresh(bool eraseBackground = true);

protected:
    void paintEvent(QPaintEvent *event) override;
};
