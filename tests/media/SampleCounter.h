#pragma once

#include "tests/media/DvFixture.h"
#include "tests/media/FramePattern.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

// Test sound that names itself: every stereo sample says which clip and which of its samples it
// is (left: the sample's number, low 15 bits; right: the clip x 256 plus the number's next 8
// bits). Both stay positive: DV keeps -32768 for a sample in error. Clips are numbered from 1, so
// silence names no sample.
namespace SampleCounter {

struct Sample
{
    int clip = 0;
    qint64 number = 0;

    bool operator==(const Sample &) const = default;
};

inline Sample sampleOf(qint16 left, qint16 right)
{
    return {(right >> 8) & 0x7f, qint64(left & 0x7fff) | qint64(right & 0xff) << 15};
}

// Writes samples counted samples of clip as raw interleaved 16-bit stereo.
inline bool writeRaw(const QString &path, int clip, qint64 samples)
{
    std::vector<qint16> data(size_t(samples) * 2);
    for (qint64 n = 0; n < samples; ++n) {
        data[size_t(n) * 2] = qint16(n & 0x7fff);
        data[size_t(n) * 2 + 1] = qint16(clip << 8 | ((n >> 15) & 0xff));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
           && file.write(reinterpret_cast<const char *>(data.data()), qint64(data.size() * 2))
                  == qint64(data.size() * 2);
}

// A pattern clip (pictures naming clip and frame) of frames frames whose sound is the sample
// counter at 48 kHz. video: the ffmpeg tool's arguments for its pictures ({"-c:v", "copy"} keeps
// the DV); container: its arguments for the file ({"-f", "dv"} for a raw DV stream, whose sound
// lies inside its DV frames).
inline bool writeClip(const QString &path,
                      int clip,
                      int frames,
                      bool pal,
                      const QStringList &video,
                      const QStringList &container = {})
{
    const QString raw = path + QStringLiteral(".raw");
    const qint64 samples = (frames + 10) * (pal ? 1920 : 1602);
    const bool ok =
        writeRaw(raw, clip, samples)
        && FramePattern::writeClipThrough(
            path,
            clip,
            frames,
            pal,
            QStringList{QStringLiteral("-f"),
                        QStringLiteral("s16le"),
                        QStringLiteral("-ar"),
                        QStringLiteral("48000"),
                        QStringLiteral("-ac"),
                        QStringLiteral("2"),
                        QStringLiteral("-i"),
                        raw,
                        QStringLiteral("-map"),
                        QStringLiteral("0:v"),
                        QStringLiteral("-map"),
                        QStringLiteral("1:a")}
                + video + QStringList{QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}
                + container);
    QFile::remove(raw);
    return ok;
}

// The sound of a DV stream or movie as FFmpeg's own decoders read it with strict error checking
// (any damage fails the decode): interleaved 16-bit stereo at 48 kHz; false when it fails.
inline bool decodeStrictly(const QString &path, std::vector<qint16> *sound)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"),    QStringLiteral("-err_detect"),
                  QStringLiteral("explode"),  QStringLiteral("-xerror"),
                  QStringLiteral("-i"),       path,
                  QStringLiteral("-f"),       QStringLiteral("s16le"),
                  QStringLiteral("-acodec"),  QStringLiteral("pcm_s16le"),
                  QStringLiteral("-map"),     QStringLiteral("0:a"),
                  QStringLiteral("-"),        QStringLiteral("-map"),
                  QStringLiteral("0:v"),      QStringLiteral("-f"),
                  QStringLiteral("null"),     QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        return false;
    }
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
    sound->assign(samples, samples + bytes.size() / 2);
    return true;
}

// The samples in each sound packet of a DV stream, as its frames pack them.
inline std::vector<int> samplesPerFrame(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"),
                   QStringLiteral("error"),
                   QStringLiteral("-select_streams"),
                   QStringLiteral("a:0"),
                   QStringLiteral("-show_entries"),
                   QStringLiteral("packet=size"),
                   QStringLiteral("-of"),
                   QStringLiteral("csv=p=0"),
                   path});
    ffprobe.waitForFinished(60000);
    std::vector<int> counts;
    for (const QByteArray &line : ffprobe.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty()) {
            counts.push_back(line.trimmed().toInt() / 4);
        }
    }
    return counts;
}

} // namespace SampleCounter
