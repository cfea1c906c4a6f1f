/*
 * Keeps a row's on/off states from "0"/"1" text, sorts by that text's number, and mirrors each
 * toggle into the owning grid.
 */
#include "schedule/StateCell.h"

#include "schedule/CustomCellListbox.h"
#include "schedule/TextValue.h"

StateCell::StateCell(const QString &bits, int first)
    : mybitoffset(first)
{
    setvalues(bits);
}

void StateCell::setvalues(const QString &bits)
{
    rating = bits;
    max = static_cast<int>(bits.size());
    QVector<int> states(max);
    for (int i = 0; i < max; ++i) {
        // Any character other than "1" loads as off, so "0x1" gives off, off, on.
        states[i] = bits[i] == QLatin1Char('1') ? 1 : 0;
    }
    mybits = std::move(states);
}

int StateCell::compareValue() const
{
    return static_cast<int>(textValue(rating));
}

void StateCell::toggle(int n)
{
    if (n < 1 || n > max) {
        return;
    }
    int &state = mybits[n - 1];
    state = state == 1 ? 0 : 1;
    if (CustomCellListbox *grid = owner()) {
        // State n maps to automation position mybitoffset + n - 1: with first 4, toggling state 1
        // writes position 4.
        grid->setautostring(mybitoffset + n - 1, QString::number(state), -1);
    }
}
