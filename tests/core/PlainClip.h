#pragma once

#include "tests/media/DvFixture.h"

// A plain picture of one colour with silent stereo sound, at 64x48 and 25 fps: light stand-ins
// for long clips, the live filler and the countdown where no output decodes them. Returns the
// path, or the empty text when ffmpeg failed.
inline QString
makePlainClip(const QString &folder, const QString &name, const QString &colour, int seconds)
{
    const QString path = QDir(folder).filePath(name);
    const bool made = DvFixture::run(
        {QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("color=%1:size=64x48:rate=25:duration=%2").arg(colour).arg(seconds),
         QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("anullsrc=r=48000:cl=stereo:duration=%1").arg(seconds),
         QStringLiteral("-c:v"),
         QStringLiteral("mpeg4"),
         QStringLiteral("-c:a"),
         QStringLiteral("pcm_s16le"),
         QStringLiteral("-shortest"),
         path});
    return made ? path : QString();
}
