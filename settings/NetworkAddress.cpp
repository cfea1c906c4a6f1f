#include "settings/NetworkAddress.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace NetworkAddress {

bool isHostOrAddress(const QString &text)
{
    if (text.isEmpty() || text.size() > 254) {
        return false;
    }
    if (QHostAddress address; address.setAddress(text)) {
        return true;
    }
    QString name = text;
    if (name.endsWith(QLatin1Char('.'))) {
        name.chop(1);
    }
    if (name.isEmpty() || name.size() > 253) {
        return false;
    }
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &part : labels) {
        if (!label.match(part).hasMatch()) {
            return false;
        }
    }
    // A text of digits and dots that QHostAddress refused is a malformed IPv4 address.
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]+$"));
    return !numeric.match(name).hasMatch();
}

std::optional<quint16> portFromText(const QString &text)
{
    const QString digits = text.trimmed();
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,5}$"));
    if (!number.match(digits).hasMatch()) {
        return std::nullopt;
    }
    const int port = digits.toInt();
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return quint16(port);
}

} // namespace NetworkAddress
