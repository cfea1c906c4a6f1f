#pragma once

#include "platform/ListBoxModel.h"

#include <QPointer>
#include <QSize>

class CustomCellListbox;
class QPainter;

// A cell object: lives in the tag of one grid cell, paints that cell and takes the mouse over it.
// Coordinates are cell-local (origin at the cell's top-left corner). The grid hands itself to the
// cell when it stores it (owner), so a cell writes back into the grid that shows it.
class CustomCell : public CellTag
{
public:
    // The mouse is pressed over the cell. True: the cell takes the press and then gets MouseDrag
    // and MouseUp.
    virtual bool MouseDown(int x, int y) = 0;
    // Paints the cell on g, whose origin is the cell's top-left corner; size is the cell's.
    virtual void CellPaint(QPainter &g, QSize size, int row, int column, bool selected) = 0;
    // The sort key when the grid sorts on the cell's column.
    virtual int CompareValue() = 0;
    // The pointer moves over the cell (hover tracking on). True: redraw the cell.
    virtual bool MouseMove(int x, int y) = 0;
    // The press this cell took ends, relative to the cell's origin at the press. True: redraw.
    virtual bool MouseUp(int x, int y) = 0;
    // The pointer moves while this cell holds the press. True: redraw.
    virtual bool MouseDrag(int x, int y) = 0;
    virtual void MouseEnter() = 0;
    virtual void MouseExit() = 0;

    // The grid that holds the cell; null until stored in one, or when that grid has gone.
    CustomCellListbox *owner() const;
    void setOwner(CustomCellListbox *grid);

private:
    QPointer<CustomCellListbox> m_owner;
};
