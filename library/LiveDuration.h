#pragma once

#include <QString>

// The duration of a live event as the operator types it: "HH:MM:SS".
namespace LiveDuration {

// Whole seconds of a duration text; a missing or empty field counts 0, the first field is hours.
int seconds(const QString &text);
// "HH:MM:SS" of whole seconds, two digits a field (hours beyond 99 are cut to their last two).
QString text(int seconds);

} // namespace LiveDuration
