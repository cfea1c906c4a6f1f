/*
 * Checks operator-typed addresses and ports in two stages: a regular expression fixes the shape
 * first, and QHostAddress parsing or a numeric range settles the rest.
 */
#include "settings/NetworkAddress.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace NetworkAddress {

bool isHostOrAddress(const QString &text)
{
    // The limit 254 leaves room for a 253-character name plus its optional final dot; the name is
    // measured again once the dot is gone.
    if (text.isEmpty() || text.size() > 254) {
        return false;
    }
    // IPv4 in full dotted form only (no "10.0.0" shorthand), IPv6 as written.
    static const QRegularExpression ipv4(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]+$"));
    if (numeric.match(text).hasMatch()) {
        return ipv4.match(text).hasMatch()
               && QHostAddress(text).protocol() == QHostAddress::IPv4Protocol;
    }
    // A colon means IPv6. The character class refuses a zone suffix such as "%eth0" before the
    // parser sees it.
    if (text.contains(QLatin1Char(':'))) {
        static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
        return ipv6.match(text).hasMatch()
               && QHostAddress(text).protocol() == QHostAddress::IPv6Protocol;
    }
    QString name = text;
    if (name.endsWith(QLatin1Char('.'))) {
        name.chop(1);
    }
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    // "a..b" or a leading dot yields an empty label, which the pattern refuses because it needs
    // one character.
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &part : labels) {
        if (!label.match(part).hasMatch()) {
            return false;
        }
    }
    return name.size() <= 253;
}

std::optional<quint16> portFromText(const QString &text)
{
    const QString digits = text.trimmed();
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,5}$"));
    if (!number.match(digits).hasMatch()) {
        return std::nullopt;
    }
    // Five digits at most, so toInt cannot overflow; 0 and 65536 to 99999 are refused here.
    const int port = digits.toInt();
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return quint16(port);
}

} // namespace NetworkAddress
