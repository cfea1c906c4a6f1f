#include "core/SkipReports.h"

#include <QLocale>

SkipReports::Lines
SkipReports::tick(qint64 skipped, qint64 repeated, qint64 breaks, bool onAir, const QDateTime &now)
{
    Lines lines;
    tell(m_told[0], skipped, onAir, now, lines);
    tell(m_told[1], repeated, onAir, now, lines);
    tell(m_told[2], breaks, onAir, now, lines);
    return lines;
}

void SkipReports::tell(Told &told, qint64 count, bool onAir, const QDateTime &now, Lines &lines)
{
    if (const std::optional<SkippedFrames::Incident> incident = told.incidents.tick(count, now)) {
        lines.console << QStringLiteral("TAVRO DV: ") + incident->text();
        if (incident->kind != SkippedFrames::Kind::SoundBroke) {
            lines.told += (lines.told.isEmpty() ? QString() : QStringLiteral(" and "))
                          + SkippedFrames::verb(incident->kind);
        }
        if (onAir) {
            if (told.heldIncidents == 0) {
                told.heldFrom = incident->from;
            }
            told.heldFrames += incident->frames;
            ++told.heldIncidents;
        }
    }
    if (told.heldIncidents == 0
        || (told.lastShown.isValid() && told.lastShown.msecsTo(now) < kDisplayEveryMs)) {
        return;
    }
    const SkippedFrames::Incident held{told.heldFrames, told.heldFrom, told.kind};
    lines.display
        << QStringLiteral("Error: ")
               + (told.heldIncidents == 1 ? held.text()
                  : told.kind == SkippedFrames::Kind::SoundBroke
                      ? QStringLiteral("Output sound broke off %1 times since %2")
                            .arg(told.heldFrames)
                            .arg(QLocale().toString(told.heldFrom.time(), QLocale::LongFormat))
                      : QStringLiteral("Output %1 %2 frames since %3 to keep time")
                            .arg(SkippedFrames::verb(told.kind))
                            .arg(told.heldFrames)
                            .arg(QLocale().toString(told.heldFrom.time(), QLocale::LongFormat)));
    told.lastShown = now;
    told.heldFrames = 0;
    told.heldIncidents = 0;
}
