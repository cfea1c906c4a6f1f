/*
 * Keeps one replaceable writer in a function-local static; a write calls it when one is set and
 * otherwise drops the text.
 */
#include "core/NextEventLabel.h"

namespace {
std::function<void(const QString &)> &writer()
{
    static std::function<void(const QString &)> w;
    return w;
}
} // namespace

void writeNextEventLabel(const QString &text)
{
    if (writer()) {
        writer()(text);
    }
}

void setNextEventLabelWriter(std::function<void(const QString &text)> w)
{
    writer() = std::move(w);
}
