#include "core/RelayNotice.h"

#include "core/Globals.h"

namespace {
std::function<void(const QString &)> &handler()
{
    static std::function<void(const QString &)> h;
    return h;
}
} // namespace

void sendRelayNotice(const QString &line)
{
    if (handler()) {
        handler()(line);
    }
}

void setRelayNoticeHandler(std::function<void(const QString &line)> h)
{
    handler() = std::move(h);
}

QString airNotice(const QString &command)
{
    const Globals &g = Globals::get();
    return QStringList{QStringLiteral("AIR"), g.channelid, g.mymac, command}.join(
        QLatin1Char('\t'));
}

QString airNotice(const QString &command, const QString &argument)
{
    return airNotice(command) + QLatin1Char('\t') + argument;
}
