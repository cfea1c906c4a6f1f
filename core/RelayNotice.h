#pragma once

#include <QString>

#include <functional>

// Hands an outgoing relay notice line (without its LF) to the relay bus, which owns sending and
// drops the line while sync is off or the bus is down. Until the relay is wired in through
// setRelayNoticeHandler, notices go nowhere.
void sendRelayNotice(const QString &line);
void setRelayNoticeHandler(std::function<void(const QString &line)> handler);

// "AIR" TAB channel TAB workstation TAB command, as the transport and the engine announce actions.
QString airNotice(const QString &command);
// The same with one argument after another TAB.
QString airNotice(const QString &command, const QString &argument);
