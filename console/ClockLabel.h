#pragma once

#include "platform/Controls.h"

#include <QRawFont>

#include <array>

// A label that shows a clock ("01:23.4", "-00:05"), whose text changes many times a second. It
// paints its own background and keeps its size, so a new text repaints it alone and asks for no
// layout; and it draws a clock's characters from glyphs looked up once for its font, placed as a
// label places them, without laying the text out again at each change. A text with other
// characters, a disabled label, or a screen of more device pixels than pixels, is drawn as any
// label draws it.
class ClockLabel : public StaticText
{
public:
    explicit ClockLabel(QWidget *parent = nullptr);

    // The text the caption fitter fits the font to: each digit the font's widest, so that the
    // fit holds for every time shown and need not be worked out again as the time moves.
    QString fitText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static constexpr char kFirst = ' ';
    static constexpr char kLast = ':';

    // The glyphs of the characters kFirst..kLast in the label's font, looked up on first use.
    struct Glyphs
    {
        QRawFont font;
        std::array<quint32, kLast - kFirst + 1> index{};
        std::array<qreal, kLast - kFirst + 1> advance{};
        QChar widestDigit = QLatin1Char('0');
        bool usable = false;
    };

    const Glyphs &glyphs() const;
    bool paintFromGlyphs();

    mutable Glyphs m_glyphs;
    mutable bool m_glyphsKnown = false;
};
