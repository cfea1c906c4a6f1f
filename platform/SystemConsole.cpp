/*
 * Writes console lines to standard error unless a test has installed a sink. The sink is a
 * function-local static, so it exists on first use, and stderr is flushed after every line.
 */
#include "platform/SystemConsole.h"

#include <cstdio>

namespace {
std::function<void(const QString &, const QString &)> &sink()
{
    static std::function<void(const QString &, const QString &)> s;
    return s;
}
} // namespace

void SystemConsole::writeLine(const QString &stamp, const QString &text)
{
    if (sink()) {
        sink()(stamp, text);
        return;
    }
    const QByteArray bytes = (stamp + QLatin1Char(' ') + text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void SystemConsole::setSink(std::function<void(const QString &, const QString &)> s)
{
    sink() = std::move(s);
}
