#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The relay bus's line format and the rules for what a received line may name.
// A line is fields joined by TAB and ended by LF, with no escaping: a field never holds a TAB,
// a CR or an LF.
namespace RelayBus {

// The longest line a station takes, LF not counted; a longer one is dropped whole.
inline constexpr qsizetype kMaxLineBytes = 64 * 1024;
// Whole lines kept while a "LOAD" reads its schedule; a flood past this is dropped.
inline constexpr qsizetype kMaxHeldBytes = 1024 * 1024;
// Unsent bytes a station lets pile up for a server that has stopped reading; past it, notices are
// dropped as they are when there is no connection.
inline constexpr qsizetype kMaxBacklogBytes = 1024 * 1024;

// A field as it may go out: TAB, CR and LF become blanks.
QString field(QString text);

// A whole line (without its LF) from its fields, each made safe with field().
QString line(const QStringList &fields);

// Whether a received name is one plain file name: not empty, not "." or "..", no "/" and no NUL.
bool isPlainName(const QString &name);

// The schedule file that a "LOAD" of day folder and file names: <clipRoot>/Schedules/<day>/<file>,
// when both are plain names and that file exists; otherwise nothing, with the reason in *why.
std::optional<QString> schedulefile(const QString &clipRoot,
                                    const QString &day,
                                    const QString &file,
                                    QString *why = nullptr);

} // namespace RelayBus
