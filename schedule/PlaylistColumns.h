#pragma once

#include <QChar>

// The columns of the playlist grid Window1::CSchedList, by number. Column i is field i+1 of a
// schedule file's item line.
namespace PlaylistColumn {
constexpr int Mark = 0;           // "➤" on air, "✔" aired
constexpr int Location = 1;       // absolute clip path, source folder, "Live" or "Schedule"
constexpr int Name = 2;           // clip name; the key stations name items by
constexpr int Duration = 3;       // seconds, decimal text
constexpr int RunningEnd = 4;     // seconds from the list's start to this row's end
constexpr int DurationText = 5;   // display time of column 3
constexpr int RunningEndText = 6; // display time of column 4
constexpr int Status = 7;         // "1" clip present, "0" missing, "2"/"3" live
constexpr int ItemId = 9;
constexpr int InPoint = 10;    // seconds of the clip
constexpr int OutPoint = 11;   // seconds of the clip; 0 is the clip's end
constexpr int AutoString = 13; // 38 digits
constexpr int Level = 14;
// The automation columns' cell objects, made from column 13: the source, then the keyer, the
// logos and the GPIs.
constexpr int SourceCell = 15;
constexpr int KeyerCell = 16;
constexpr int Count = 20;
} // namespace PlaylistColumn

// The mark texts of column 0.
inline constexpr QChar kOnAirMark{0x27A4};
inline constexpr QChar kAiredMark{0x2714};
