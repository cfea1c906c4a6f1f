#include "core/ClipCheck.h"

namespace {
std::function<void()> &starter()
{
    static std::function<void()> s;
    return s;
}
} // namespace

void startClipCheck()
{
    if (starter()) {
        starter()();
    }
}

void setClipCheckStarter(std::function<void()> s)
{
    starter() = std::move(s);
}
