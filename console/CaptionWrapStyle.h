#pragma once

#include <QProxyStyle>

// The program's style for check boxes and radio buttons whose place is two lines high or more:
// their captions wrap onto more lines instead of running past the place's edge.
class CaptionWrapStyle : public QProxyStyle
{
public:
    // One instance serves every such control; it follows the application's style.
    static CaptionWrapStyle *instance();

    void drawItemText(QPainter *painter,
                      const QRect &rect,
                      int flags,
                      const QPalette &palette,
                      bool enabled,
                      const QString &text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;

private:
    CaptionWrapStyle() = default;
};
