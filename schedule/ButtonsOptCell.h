#pragma once

#include "schedule/StateCell.h"

// The logo cell: logos 1 to max over positions mybitoffset .. mybitoffset + max - 1 of the
// automation string. Logo n covers x 20n to 20n + 19; a click there toggles it, writes its digit
// and has the grid recompute the logo key.
class ButtonsOptCell : public StateCell
{
public:
    ButtonsOptCell(const QString &bits, int first);

    bool MouseDown(int x, int y) override;
    void CellPaint(QPainter &g, QSize size, int row, int column, bool selected) override;
};
