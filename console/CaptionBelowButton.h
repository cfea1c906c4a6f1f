#pragma once

#include <QPushButton>

// A push button that shows its icon with its caption centred below it, as the transport buttons
// of the console do; without an icon the caption stands in the middle.
class CaptionBelowButton : public QPushButton
{
public:
    explicit CaptionBelowButton(QWidget *parent);

    // Where the caption is drawn, in the button's coordinates.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect contents() const;
    // The icon's place, centred above the caption; empty without an icon.
    QRect iconRect() const;
};
