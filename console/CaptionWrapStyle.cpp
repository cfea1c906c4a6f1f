/*
 * Gives every control that uses it one shared proxy style, owned by the application, whose item
 * text drawing adds word wrap to whatever flags the followed style passes, so captions break over
 * lines within their rectangle.
 */
#include "console/CaptionWrapStyle.h"

#include <QApplication>

CaptionWrapStyle *CaptionWrapStyle::instance()
{
    static CaptionWrapStyle *style = [] {
        auto *made = new CaptionWrapStyle();
        made->setParent(qApp); // goes with the application, before the style it follows
        return made;
    }();
    return style;
}

void CaptionWrapStyle::drawItemText(QPainter *painter,
                                    const QRect &rect,
                                    int flags,
                                    const QPalette &palette,
                                    bool enabled,
                                    const QString &text,
                                    QPalette::ColorRole textRole) const
{
    // Only the flags change; rectangle, palette, enabled state and role pass through untouched.
    QProxyStyle::drawItemText(
        painter, rect, flags | Qt::TextWordWrap, palette, enabled, text, textRole);
}
