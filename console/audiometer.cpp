#include "console/audiometer.h"

audiometer::audiometer(QWidget *parent)
    : QWidget(parent)
{}

int audiometer::initeq(Movie *)
{
    return -1;
}

void audiometer::update()
{
    QWidget::update();
}
