#pragma once

#include <QCheckBox>

// A check box that shows its box alone: its caption names it for the program and the relay, and
// a label beside it names it for the operator.
class BoxOnlyCheckBox : public QCheckBox
{
public:
    BoxOnlyCheckBox(const QString &caption, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
