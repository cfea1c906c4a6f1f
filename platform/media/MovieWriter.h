#pragma once

#include "platform/media/FrameRate.h"

#include <QImage>
#include <QString>

#include <memory>

class SaveFile;

namespace media {
class DvWriter;
}

// Writes a DV QuickTime movie picture by picture: PAL 720x576 25 fps "dvcp" or NTSC 720x480
// 30000/1001 "dvc ", with silent 48 kHz 16-bit stereo sound. The movie is written under a
// temporary name and takes its own name only when finish() succeeds, so a failed or abandoned
// build leaves nothing under the final name.
class MovieWriter
{
public:
    MovieWriter(const QString &path, FrameRate rate);
    ~MovieWriter();
    MovieWriter(const MovieWriter &) = delete;
    MovieWriter &operator=(const MovieWriter &) = delete;

    [[nodiscard]] bool open(QString *error);
    // Appends picture as one frame, scaled to the standard's size when it differs. The same
    // picture appended again is not encoded again.
    [[nodiscard]] bool AppendPicture(const QImage &picture, QString *error);
    // Completes the movie and gives it its name.
    [[nodiscard]] bool finish(QString *error);

private:
    int width() const { return 720; }

    int height() const { return m_rate == FrameRate::pal() ? 576 : 480; }

    QString m_path;
    FrameRate m_rate;
    std::unique_ptr<SaveFile> m_file;
    std::unique_ptr<media::DvWriter> m_writer;
    qint64 m_lastPicture = -1;
};
