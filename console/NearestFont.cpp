/*
 * Resolves a console font request to a face that is installed. The names System and SmallSystem go
 * to the platform's general font. A family that is present is kept as asked. Otherwise the first
 * installed entry of a fixed fallback list is used, and the general font is the last resort.
 * nearestFont wraps the chosen family in a QFont with a pixel size and bold flag.
 */
#include "console/NearestFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {
// Metric-compatible faces first, then the common sans faces of Debian.
const QStringList kSansFallbacks = {QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Arimo"),
                                    QStringLiteral("Nimbus Sans"),
                                    QStringLiteral("FreeSans"),
                                    QStringLiteral("DejaVu Sans")};

QString installedFamily(const QString &family)
{
    const QStringList installed = QFontDatabase::families();
    auto has = [&installed](const QString &name) {
        return installed.contains(name, Qt::CaseInsensitive);
    };
    const bool systemFace =
        family.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0
        || family.compare(QStringLiteral("SmallSystem"), Qt::CaseInsensitive) == 0;
    if (systemFace) {
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    // Matching ignores case but returns the caller's spelling, so "arial" comes back as "arial".
    if (has(family)) {
        return family;
    }
    for (const QString &candidate : kSansFallbacks) {
        if (has(candidate)) {
            return candidate;
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}
} // namespace

QFont nearestFont(const QString &family, int pixelSize, bool bold)
{
    QFont font(installedFamily(family));
    // A zero or negative size becomes 1 pixel: nearestFont("Arial", 0) yields a 1-pixel font.
    font.setPixelSize(std::max(1, pixelSize));
    font.setBold(bold);
    return font;
}
