#pragma once

#include <QString>

#include <functional>

class CustomCellListbox;

// Builds the four automation cells of a playlist row (columns 15 to 18) from its automation
// string: the source cell from positions 9-10, the keyer cell from 13-14, the logo cell from
// 15-24 and the GPI cell from 27-34. The cell classes are wired in with setAutomationCellsMaker;
// until then rows get no cells.
void makeautomationcells(CustomCellListbox &grid, int row, const QString &autostring);
void setAutomationCellsMaker(
    std::function<void(CustomCellListbox &grid, int row, const QString &autostring)> maker);

// An automation string padded on the right with "0" and cut to its 38 characters.
QString paddedautostring(const QString &autostring);
