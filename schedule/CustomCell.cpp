/*
 * Keeps the owning grid in a QPointer, which goes null when that grid is destroyed.
 */
#include "schedule/CustomCell.h"

#include "schedule/CustomCellListbox.h"

CustomCellListbox *CustomCell::owner() const
{
    return m_owner.data();
}

void CustomCell::setOwner(CustomCellListbox *grid)
{
    m_owner = grid;
}
