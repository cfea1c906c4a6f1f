#include "core/SkipReports.h"

#include <QLocale>

SkipReports::Lines SkipReports::tick(qint64 count, bool onAir, const QDateTime &now)
{
    Lines lines;
    const std::optional<SkippedFrames::Incident> told = m_incidents.tick(count, now);
    if (told) {
        lines.console = QStringLiteral("TAVRO DV: ") + told->text();
        if (onAir) {
            if (m_heldIncidents == 0) {
                m_heldFrom = told->from;
            }
            m_heldFrames += told->frames;
            ++m_heldIncidents;
        }
    }
    if (m_heldIncidents == 0
        || (m_lastShown.isValid() && m_lastShown.msecsTo(now) < kDisplayEveryMs)) {
        return lines;
    }
    const SkippedFrames::Incident held{m_heldFrames, m_heldFrom};
    lines.display = QStringLiteral("Error: ")
                    + (m_heldIncidents == 1
                           ? held.text()
                           : QStringLiteral("Output skipped %1 frames since %2 to keep time")
                                 .arg(m_heldFrames)
                                 .arg(QLocale().toString(m_heldFrom.time(), QLocale::LongFormat)));
    m_lastShown = now;
    m_heldFrames = 0;
    m_heldIncidents = 0;
    return lines;
}
