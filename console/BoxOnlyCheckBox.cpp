/*
 * Paints a check box's box alone: the caption stays the widget's text but is never drawn.
 */
#include "console/BoxOnlyCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

BoxOnlyCheckBox::BoxOnlyCheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
{}

void BoxOnlyCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Clears the caption in this painted copy only.
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);
}
