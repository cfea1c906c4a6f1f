/*
 * Describes a movie's format and keeps each playlist row's status cell in step with whether its
 * clip can be found. getinfo walks the tracks and joins a video family name and a sound size and
 * rate into one line. scanafile reads a row's location and name and resolves the clip through
 * ClipLocation, optionally with a ClipLookup that may stop part way. It writes 2 for a Live row, 1
 * for a clip that exists and 0 otherwise.
 */
#include "console/Window1.h"
#include "core/Globals.h"
#include "library/ClipLocation.h"
#include "platform/media/Movie.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/TextValue.h"

#include <QFileInfo>

namespace {
// A case-insensitive comparison with a Latin-1 literal, used for codec, media type and location
// tags.
bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString videoFamily(const QTVideoSampleDescriptionMBS &description)
{
    // A track without a sample description has no codec type.
    const QString codec = description.CodecType;
    if (codec.isEmpty()) {
        return QStringLiteral("Video Error");
    }
    if (same(codec, "dvcp")) {
        return QStringLiteral("DV PAL");
    }
    if (same(codec, "dvc ")) {
        return QStringLiteral("DV/PRO NTSC");
    }
    if (same(codec, "dvpp")) {
        return QStringLiteral("DVCPRO PAL");
    }
    return QStringLiteral("NON DV");
}

QString soundPart(const QTSoundSampleDescriptionMBS &description)
{
    if (description.SampleRate <= 0) {
        return QStringLiteral("Sound Error");
    }
    // Hertz, a whole rate without a fraction: "48000k".
    return QString::number(description.SampleSize) + QStringLiteral("bit ")
           + QString::number(description.SampleRate, 'g', 12) + QLatin1Char('k');
}
} // namespace

QString Globals::getinfo(const Movie *movie)
{
    if (!movie) {
        return {};
    }
    QString video;
    QString sound;
    // Tracks are numbered from 1. With several video or sound tracks the last one of each kind
    // wins, and a movie with neither gives a single space.
    for (int i = 1; i <= movie->TrackCountMBS(); ++i) {
        const std::shared_ptr<QTTrack> track = movie->GetTrackIndexMBS(i);
        if (!track) {
            continue;
        }
        if (same(track->MediaType, "vide")) {
            video = videoFamily(track->VideoSampleDescription);
        } else if (same(track->MediaType, "soun")) {
            sound = soundPart(track->SoundSampleDescription);
        }
    }
    // For example, a "dvc " video track with a 16-bit 48000 Hz sound track gives "DV/PRO NTSC
    // 16bit 48000k".
    return video + QLatin1Char(' ') + sound;
}

// Never shows a message box: the checker runs beside playout and reports on the console only.
bool Globals::scanafile(int row, QString *error, ClipLookup *lookup)
{
    CustomCellListbox &grid = *Window1::get().CSchedList;
    // A row outside the grid returns true, so a caller walking the rows does not stop on it.
    if (row < 0 || row >= grid.ListCount()) {
        return true;
    }
    const QString location = grid.Cell(row, PlaylistColumn::Location);
    const QString name = grid.Cell(row, PlaylistColumn::Name);
    int status = 0;
    if (same(location, "Live")) {
        status = 2;
    } else {
        // A relative location with no clip root is the only case that returns false.
        if (!ClipLocation::isAbsolute(location) && mybasepath.isEmpty()) {
            if (error) {
                *error = QStringLiteral("no clip root is set");
            }
            return false;
        }
        const std::optional<QString> clip =
            lookup ? ClipLocation::resolve(mybasepath, location, name, *lookup)
                   : ClipLocation::resolve(mybasepath, location, name);
        // The folder listing ran out of this pass's time, so the status is left alone and the
        // caller takes up the same row again.
        if (lookup && lookup->unfinished) {
            return true;
        }
        if (!clip) {
            debugconsole(location);
            debugconsole(QStringLiteral("TAVRODV:  File is nil Long Form 2"));
        } else if (QFileInfo::exists(*clip)) {
            status = 1;
        } else {
            debugconsole(QStringLiteral("TAVRO DV: Cannot confirm ") + *clip);
        }
    }
    // The cell is written and redrawn only when the number changes, so an unchanged row causes no
    // repaint.
    if (textValue(grid.Cell(row, PlaylistColumn::Status)) != status) {
        grid.setCell(row, PlaylistColumn::Status, QString::number(status));
        grid.InvalidateCell(row, PlaylistColumn::Status);
    }
    return true;
}
