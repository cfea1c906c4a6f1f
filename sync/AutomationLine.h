#pragma once

#include <QString>
#include <QStringView>

// The automation link's line format: channel id, command letter, field 2 and field 3 joined by TAB
// and ended by LF, in both directions. No field may hold a TAB, a CR or an LF.
namespace AutomationLine {

// The longest line taken from the controller, LF not counted; a longer one is dropped whole.
// The controller's lines are four short fields.
inline constexpr qsizetype kMaxLineBytes = 4 * 1024;
// Unsent bytes let pile up for a controller that has stopped reading; past it, lines are dropped
// as they are while the link is down.
inline constexpr qsizetype kMaxBacklogBytes = 64 * 1024;

// One line, without its LF, from the channel id, the letter and the two fields; TAB, CR and LF
// in a field become blanks.
QString
line(const QString &channel, const QString &letter, const QString &field2, const QString &field3);

// A received number: the decimal value at the start of the field after blanks, with its sign;
// a fraction is cut off and 0 stands for no digits. Values beyond the Int32 range saturate.
qint64 value(QStringView field);

// A number of the automation string: the value of the digits the text begins with, 0 when it
// begins with no digit. Values beyond the Int32 range saturate.
qint64 digitsValue(QStringView text);

} // namespace AutomationLine
