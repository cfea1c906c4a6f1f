#pragma once

#include "schedule/CustomCell.h"

#include <QString>
#include <QVector>

// What the keyer, GPI and logo cells share: on/off states loaded from "0"/"1" text, each state
// standing for one position of the automation string. Invariant: max == mybits.size() ==
// rating.size(), and state i is 1 exactly when character i of the text last loaded is "1".
class StateCell : public CustomCell
{
public:
    StateCell(const QString &bits, int first);

    // Loads new states; keeps mybitoffset, and does not redraw (the caller invalidates the cell).
    void setvalues(const QString &bits);
    // The sort key: the numeric value of rating ("00010000" gives 10000).
    int compareValue() const;

    int CompareValue() override { return compareValue(); }

    bool MouseMove(int, int) override { return false; }

    bool MouseUp(int, int) override { return false; }

    bool MouseDrag(int, int) override { return false; }

    void MouseEnter() override {}

    void MouseExit() override {}

    QString rating;
    int max = 0;
    QVector<int> mybits;
    int mybitoffset = 0;

protected:
    // Toggles state n (1-based) and writes its digit into the row the grid last recorded.
    void toggle(int n);
};
