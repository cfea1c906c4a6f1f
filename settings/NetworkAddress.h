#pragma once

#include <QString>

#include <optional>

// Checks of the peer addresses the operator types (the relay server, the automation server).
namespace NetworkAddress {

// An IPv4 or IPv6 address, or a host name: dot-separated labels of letters, digits and hyphens
// (no label empty, longer than 63 or starting or ending with a hyphen), at most 253 characters,
// with an optional final dot. Blanks around the text are not allowed.
bool isHostOrAddress(const QString &text);

// A TCP port typed as a decimal number from 1 to 65535 (blanks around it allowed); nothing for
// any other text.
std::optional<quint16> portFromText(const QString &text);

} // namespace NetworkAddress
