/*
 * Paints a push button as its style's bevel with icon and caption stacked and centred as one block
 * inside the style's contents rectangle; iconRect and captionRect share that layout.
 */
#include "console/CaptionBelowButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
// Between the icon and the caption.
constexpr int kGap = 2;
} // namespace

CaptionBelowButton::CaptionBelowButton(QWidget *parent)
    : QPushButton(parent)
{}

QRect CaptionBelowButton::contents() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

QRect CaptionBelowButton::iconRect() const
{
    if (icon().isNull()) {
        return {};
    }
    const QRect area = contents();
    // One caption line plus the gap is reserved below the icon, and the icon shrinks to fit what
    // is left.
    const int textHeight = text().isEmpty() ? 0 : fontMetrics().height() + kGap;
    const QSize size = iconSize().boundedTo(area.size() - QSize(0, textHeight));
    // With contents 60 high, a 14-pixel font and a 32-pixel icon, textHeight is 16, the icon
    // starts 6 below the top and the caption at 40.
    const int top = area.top() + (area.height() - size.height() - textHeight) / 2;
    return QRect(QPoint(area.left() + (area.width() - size.width()) / 2, top), size);
}

QRect CaptionBelowButton::captionRect() const
{
    const QRect area = contents();
    const QRect picture = iconRect();
    if (picture.isEmpty()) {
        return area;
    }
    return QRect(area.left(), picture.bottom() + 1 + kGap, area.width(), fontMetrics().height())
        .intersected(area);
}

void CaptionBelowButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the bevel comes from the style, since CE_PushButton would also draw its own icon and
    // label.
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect picture = iconRect();
    if (!picture.isEmpty()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        icon().paint(
            &painter, picture, Qt::AlignCenter, mode, isChecked() ? QIcon::On : QIcon::Off);
    }
    const int align = picture.isEmpty() ? Qt::AlignCenter : Qt::AlignHCenter | Qt::AlignTop;
    painter.drawItemText(captionRect(),
                         align | Qt::TextShowMnemonic,
                         option.palette,
                         isEnabled(),
                         text(),
                         QPalette::ButtonText);
}
