#include "sync/Automation.h"

#include <memory>

namespace {
std::unique_ptr<Automation> &instance()
{
    static std::unique_ptr<Automation> a = std::make_unique<Automation>();
    return a;
}
} // namespace

Automation &Automation::get()
{
    return *instance();
}

void Automation::reset()
{
    instance() = std::make_unique<Automation>();
}

void Automation::clearevents()
{
    nexteventtime = 0;
    nexteventstring.clear();
    nexteventdesc.clear();
}

void Automation::setautomation(const QString &, double) {}

void Automation::docurautoevent()
{
    nexteventtime = 0;
}
