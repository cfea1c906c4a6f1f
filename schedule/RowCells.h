#pragma once

#include "platform/ListBoxModel.h"

#include <QString>

class CustomCellListbox;

// Builds the four automation cells of a playlist row (columns 15 to 18) from its automation
// string: the source cell from positions 9-10, the keyer cell from 13-14, the logo cell from
// 15-24 and the GPI cell from 27-34. A short string reads as if padded with "0".
void makeautomationcells(CustomCellListbox &grid, int row, const QString &autostring);
// The same for a row not yet in grid, from its column 13, when its line reached that column (a
// schedule line of 14 fields or more); a shorter row gets none.
void makeautomationcells(ListBoxModel::Row &row, CustomCellListbox &grid);

// An automation string padded on the right with "0" and cut to its 38 characters.
QString paddedautostring(const QString &autostring);

// Fills a row for a new item of seconds: its duration and display time, status, in and out points
// 0, the automation string and its cells, and a new item id. Its running times are the caller's.
void fillnewitem(CustomCellListbox &grid,
                 int row,
                 double seconds,
                 const QString &status,
                 const QString &autostring);
