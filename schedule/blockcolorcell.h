#pragma once

#include "schedule/StateCell.h"

#include <QColor>
#include <QString>
#include <QVector>

// A row of coloured blocks over "0"/"1" positions of the automation string: the keyer cell
// (DSK, logo key) and the GPI cell. Block n shows position mybitoffset + n - 1 and is painted in
// colour table entry n; a click toggles one block and writes its digit into the clicked row.
class blockcolorcell : public StateCell
{
public:
    blockcolorcell(const QString &bits, int first);

    // Sets colour table entry index when index is below max.
    void setcolor(int index, const QColor &c);

    bool MouseDown(int x, int y) override;
    void CellPaint(QPainter &g, QSize size, int row, int column, bool selected) override;

    QVector<QColor> mycolors;
};
