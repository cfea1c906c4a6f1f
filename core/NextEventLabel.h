#pragma once

#include <QString>

#include <functional>

// Shows the time to the next automation event in the automation panel (its nexttimedis label).
// The panel installs its writer when it is made; before that the text goes nowhere.
void writeNextEventLabel(const QString &text);
void setNextEventLabelWriter(std::function<void(const QString &text)> writer);
