/*
 * Holds one process-wide clip-check starter; startClipCheck calls it when one is set, and each
 * setClipCheckStarter replaces it.
 */
#include "core/ClipCheck.h"

namespace {
std::function<void(ClipCheckPace)> &starter()
{
    static std::function<void(ClipCheckPace)> s;
    return s;
}
} // namespace

void startClipCheck(ClipCheckPace pace)
{
    if (starter()) {
        starter()(pace);
    }
}

void setClipCheckStarter(std::function<void(ClipCheckPace)> s)
{
    starter() = std::move(s);
}
