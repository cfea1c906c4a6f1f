#include "core/SkippedFrames.h"

#include <QLocale>

QString SkippedFrames::verb(Kind kind)
{
    switch (kind) {
    case Kind::Repeated:
        return QStringLiteral("repeated");
    case Kind::SoundBroke:
        return QStringLiteral("broke off");
    case Kind::Skipped:
        break;
    }
    return QStringLiteral("skipped");
}

QString SkippedFrames::Incident::text() const
{
    if (kind == Kind::SoundBroke) {
        return QStringLiteral("Output sound broke off %1 %2 at %3")
            .arg(frames)
            .arg(frames == 1 ? QStringLiteral("time") : QStringLiteral("times"))
            .arg(QLocale().toString(from.time(), QLocale::LongFormat));
    }
    return QStringLiteral("Output %1 %2 %3 at %4 to keep time")
        .arg(verb(kind))
        .arg(frames)
        .arg(frames == 1 ? QStringLiteral("frame") : QStringLiteral("frames"))
        .arg(QLocale().toString(from.time(), QLocale::LongFormat));
}

std::optional<SkippedFrames::Incident> SkippedFrames::tick(qint64 count, const QDateTime &now)
{
    if (count < m_seen) {
        m_seen = 0;
    }
    const qint64 grown = count - m_seen;
    m_seen = count;
    const QDateTime before = m_lastTick.isValid() ? m_lastTick : now;
    m_lastTick = now;
    if (grown > 0) {
        if (m_frames == 0) {
            m_from = before;
        }
        m_frames += grown;
        if (m_from.msecsTo(now) < kLongestMs) {
            return std::nullopt;
        }
    } else if (m_frames == 0) {
        return std::nullopt;
    }
    const Incident told{m_frames, m_from, m_kind};
    m_frames = 0;
    return told;
}
