#pragma once

#include "platform/ListBoxModel.h"

#include <QString>

#include <optional>

class CustomCellListbox;

// Builds the four automation cells of a playlist row (columns 15 to 18) from its automation
// string: the source cell from positions 9-10, the keyer cell from 13-14, the logo cell from
// 15-24 and the GPI cell from 27-34. A short string reads as if padded with "0".
void makeautomationcells(CustomCellListbox &grid, int row, const QString &autostring);
// The same for a row not yet in grid, from its column 13, when its line reached that column (a
// schedule line of 14 fields or more); a shorter row gets none.
void makeautomationcells(ListBoxModel::Row &row, CustomCellListbox &grid);

// Writes the running end of a row not yet in a list (columns 4 and 6) from its duration and the
// running end of the row above it (none: it is the first).
void makerunningend(ListBoxModel::Row &row, const ListBoxModel::Row *before);

// An automation string padded on the right with "0" and cut to its 38 characters.
QString paddedautostring(const QString &autostring);

// A new item of the playlist, complete before it goes into a row: a row is filled from a whole
// item or not at all, so no half-built row is ever saved or played.
struct NewItem
{
    QString location;
    QString name;
    double seconds = 0;
    QString status;
    QString autostring;
    QString itemid;
};

// The item of a clip file: its absolute path and name, its length, status "1", 38 "0" and a new
// item id. Nothing, with the reason in error, when the path holds a character that a schedule
// file cannot carry (TAB, CR, LF), when the file is not there, or when it does not open as a
// movie with pictures (a sound-only file, a text file).
std::optional<NewItem> clipitem(const QString &file, QString *error);

// The item of a live event: "Live Event Hold" when type is "Live Hold" (letter case ignored),
// else "Live Event Timed"; status "3"; the switcher source in the automation string.
NewItem liveitem(const QString &type, int seconds, int source);

// Writes an item into a row: location, name, duration and its display time, status, in and out
// points 0, the automation string and its cells, and the item id. The mark, the level and the
// running times stay; the running times are the caller's.
void fillnewitem(CustomCellListbox &grid, int row, const NewItem &item);
