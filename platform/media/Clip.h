#pragma once

#include "platform/media/FrameRate.h"
#include "platform/media/MediaRuntime.h"
#include "platform/media/QTTrack.h"

#include <QString>

#include <memory>
#include <vector>

namespace media {

// What libavformat says of a media file: rate, length, picture size and tracks. A raw DV file has
// no codec tags, so its code is derived from its picture size and sampling.
struct ClipDescription
{
    QString path;
    FrameRate rate;
    qint64 lengthFrames = 0; // at rate
    double lengthSeconds = 0;
    int width = 0;
    int height = 0;
    std::vector<QTTrack> tracks;
};

// A clip file the program movie takes segments from. Immutable once probed, shared between
// threads (the output thread opens its own decoder for it). The file described is kept open while
// the clip is held, so its segments play that version, whatever is put under its name later.
class Clip
{
public:
    // What a clip is opened for: to play (it must have a picture) or to be described and
    // previewed (a file of sound alone opens too).
    enum class Use { Play, Describe };

    // Reads the file's description; nullptr and the reason when it is not a movie for that use.
    static std::shared_ptr<Clip> probe(const QString &path, QString *error, Use use = Use::Play);

    const ClipDescription &description() const { return m_description; }

    QString path() const { return m_description.path; }

    // The file as it was described, open.
    std::shared_ptr<const OpenedFile> file() const { return m_file; }

    // Names this version of the clip's file: its path and what tells the version apart.
    const QString &version() const { return m_version; }

private:
    Clip(ClipDescription description, std::shared_ptr<const OpenedFile> file);

    ClipDescription m_description;
    std::shared_ptr<const OpenedFile> m_file;
    QString m_version;
};

} // namespace media
