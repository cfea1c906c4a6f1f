#include "console/ClockLabel.h"

#include <QEvent>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>

#include <algorithm>

ClockLabel::ClockLabel(QWidget *parent)
    : StaticText(parent)
{}

const ClockLabel::Glyphs &ClockLabel::glyphs() const
{
    if (m_glyphsKnown) {
        return m_glyphs;
    }
    m_glyphsKnown = true;
    m_glyphs = Glyphs{};
    m_glyphs.font = QRawFont::fromFont(font());
    if (!m_glyphs.font.isValid()) {
        return m_glyphs;
    }
    QString all;
    for (char c = kFirst; c <= kLast; ++c) {
        all += QLatin1Char(c);
    }
    const QList<quint32> indexes = m_glyphs.font.glyphIndexesForString(all);
    const QList<QPointF> advances = m_glyphs.font.advancesForGlyphIndexes(indexes);
    if (indexes.size() != all.size() || advances.size() != all.size()) {
        return m_glyphs;
    }
    qreal widest = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        m_glyphs.index[size_t(i)] = indexes[i];
        m_glyphs.advance[size_t(i)] = advances[i].x();
        if (all[i].isDigit() && advances[i].x() > widest) {
            widest = advances[i].x();
            m_glyphs.widestDigit = all[i];
        }
    }
    // A character the font lacks would come from another font: such a text is laid out.
    m_glyphs.usable =
        std::none_of(indexes.begin(), indexes.end(), [](quint32 i) { return i == 0; });
    return m_glyphs;
}

QString ClockLabel::fitText() const
{
    QString fit = text();
    const QChar widest = glyphs().widestDigit;
    for (QChar &c : fit) {
        if (c.isDigit()) {
            c = widest;
        }
    }
    return fit;
}

void ClockLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_glyphsKnown = false;
    }
    StaticText::changeEvent(event);
}

void ClockLabel::paintEvent(QPaintEvent *event)
{
    if (!paintFromGlyphs()) {
        StaticText::paintEvent(event);
    }
}

// As a label draws plain text on one line: within its contents less its margin, at its alignment,
// in its foreground colour; the line as high as the font's ascent and descent.
bool ClockLabel::paintFromGlyphs()
{
    const QString shown = text();
    if (!isEnabled() || wordWrap() || textFormat() == Qt::RichText || indent() > 0) {
        return false;
    }
    // A label painted at more device pixels than pixels (a high-density screen, or a picture made
    // at such a ratio) places its glyphs on that grid in its own way: there a clock is drawn as a
    // label draws it.
    QPainter painter(this);
    const Glyphs &g = glyphs();
    if (!g.usable || painter.paintEngine()->paintDevice()->devicePixelRatioF() != 1.0) {
        return false;
    }
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(shown.size());
    positions.reserve(shown.size());
    qreal x = 0;
    for (const QChar c : shown) {
        if (c < QLatin1Char(kFirst) || c > QLatin1Char(kLast)) {
            return false;
        }
        const size_t at = size_t(c.unicode() - kFirst);
        indexes.push_back(g.index[at]);
        positions.push_back(QPointF(x, 0));
        x += g.advance[at];
    }
    const int m = margin();
    const QRectF room = contentsRect().adjusted(m, m, -m, -m);
    if (x > room.width()) {
        return false; // a text that overflows is placed as the label places it
    }
    drawFrame(&painter);
    if (shown.isEmpty()) {
        return true;
    }
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const qreal height = g.font.ascent() + g.font.descent();
    qreal left = room.x();
    if (align & Qt::AlignRight) {
        left += room.width() - x;
    } else if (align & Qt::AlignHCenter) {
        left += (room.width() - x) / 2;
    }
    qreal top = room.y();
    if (align & Qt::AlignBottom) {
        top += room.height() - height;
    } else if (align & Qt::AlignVCenter) {
        top += (room.height() - height) / 2;
    }
    QGlyphRun run;
    run.setRawFont(g.font);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    painter.drawGlyphRun(QPointF(left, top + g.font.ascent()), run);
    return true;
}
