#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <vector>

// Makes small media files for tests with the ffmpeg tool: a DV clip of the given standard and
// length whose picture is FFmpeg's test pattern (a frame counter in the picture) and a 1 kHz tone.
namespace DvFixture {

inline bool run(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"),
                             QStringLiteral("-hide_banner"),
                             QStringLiteral("-loglevel"),
                             QStringLiteral("error"),
                             QStringLiteral("-y")}
                     + arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit
           && ffmpeg.exitCode() == 0;
}

// frames of PAL (25 fps, 720x576) or NTSC (30000/1001, 720x480) DV with a 1 kHz tone at
// sampleRate, in a raw .dv file or, for a name ending in ".mov", a QuickTime movie. The picture is
// FFmpeg's test pattern, or pattern (a lavfi source with size, rate and duration left to fill in)
// when given.
inline QString make(const QString &folder,
                    const QString &name,
                    bool pal,
                    int frames,
                    const QString &pattern = QStringLiteral("testsrc"),
                    int sampleRate = 48000)
{
    const QString path = QDir(folder).filePath(name);
    const QString size = pal ? QStringLiteral("720x576") : QStringLiteral("720x480");
    const QString rate = pal ? QStringLiteral("25") : QStringLiteral("30000/1001");
    // The picture ends half a frame after its last frame; the sound runs on, so the DV writer
    // has sound for every frame.
    const double seconds = (frames - 0.5) * (pal ? 1.0 / 25 : 1001.0 / 30000);
    QStringList args{QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("%1=size=%2:rate=%3:duration=%4")
                         .arg(pattern, size, rate, QString::number(seconds, 'f', 5)),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=%1")
                         .arg(QString::number(seconds + 1, 'f', 5)),
                     QStringLiteral("-ac"),
                     QStringLiteral("2")};
    if (name.endsWith(QLatin1String(".mov"))) {
        args << QStringLiteral("-c:v") << QStringLiteral("dvvideo") << QStringLiteral("-pix_fmt")
             << (pal ? QStringLiteral("yuv420p") : QStringLiteral("yuv411p"))
             << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << QStringLiteral("-ar")
             << QString::number(sampleRate) << QStringLiteral("-shortest");
    } else {
        args << QStringLiteral("-target")
             << (pal ? QStringLiteral("pal-dv") : QStringLiteral("ntsc-dv"))
             << QStringLiteral("-ar") << QString::number(sampleRate);
    }
    args << path;
    return run(args) ? path : QString();
}

// Ways a clip's file goes bad where it lies (a copy or a crash under way): cut to nothing, or its
// bytes overwritten with random ones.
struct Spoiling
{
    const char *name;
    bool overwrite;
};

inline constexpr Spoiling kSpoilings[] = {{"truncated to 0 bytes", false},
                                          {"overwritten with random bytes", true}};

inline bool spoil(const QString &path, const Spoiling &how)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return false;
    }
    if (!how.overwrite) {
        return file.resize(0);
    }
    QByteArray noise(int(file.size()), Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    return file.write(noise) == noise.size();
}

// Random bytes (from seed) over bytes of a file from offset on, where it lies.
inline bool overwriteWithNoise(const QString &path, qint64 offset, int bytes, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset)) {
        return false;
    }
    QByteArray noise(bytes, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    return file.write(noise) == noise.size();
}

// Random bytes over a PAL DV frame's size in the middle of a clip's file: a frame or two of it
// damaged where it lies, the rest whole.
inline bool damageMiddle(const QString &path)
{
    return overwriteWithNoise(path, QFile(path).size() / 2, 144000, 11);
}

// Random bytes over count frames of a raw DV file from frame first on (whole frames of the
// standard): those frames damaged where they lie, the rest whole.
inline bool damageFrames(const QString &path, bool pal, int first, int count, quint32 seed = 30)
{
    const int frameBytes = pal ? 144000 : 120000;
    return overwriteWithNoise(path, qint64(first) * frameBytes, count * frameBytes, seed);
}

// Zeros over count frames of a raw DV file from frame first on, as a disk that lost them leaves
// them.
inline bool zeroFrames(const QString &path, bool pal, int first, int count)
{
    const int frameBytes = pal ? 144000 : 120000;
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(qint64(first) * frameBytes)
           && file.write(QByteArray(count * frameBytes, '\0')) == qint64(count) * frameBytes;
}

// Where a movie's first picture lies in its file, as ffprobe finds it; -1 where it finds none.
inline qint64 firstPictureAt(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"),
                   QStringLiteral("error"),
                   QStringLiteral("-select_streams"),
                   QStringLiteral("v:0"),
                   QStringLiteral("-show_entries"),
                   QStringLiteral("packet=pos"),
                   QStringLiteral("-read_intervals"),
                   QStringLiteral("%+#1"),
                   QStringLiteral("-of"),
                   QStringLiteral("csv=p=0"),
                   path});
    ffprobe.waitForFinished(60000);
    bool ok = false;
    const qint64 at = ffprobe.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? at : -1;
}

// The sound of a movie decoded by the ffmpeg tool: interleaved 16-bit stereo at 48 kHz.
inline std::vector<qint16> decodeSound(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"),
                  QStringLiteral("-loglevel"),
                  QStringLiteral("error"),
                  QStringLiteral("-i"),
                  path,
                  QStringLiteral("-vn"),
                  QStringLiteral("-f"),
                  QStringLiteral("s16le"),
                  QStringLiteral("-ac"),
                  QStringLiteral("2"),
                  QStringLiteral("-ar"),
                  QStringLiteral("48000"),
                  QStringLiteral("-")});
    ffmpeg.waitForFinished(600000);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
    return {samples, samples + bytes.size() / 2};
}

// A QuickTime movie of one second of a 440 Hz tone and no pictures, as a sound-only file.
inline QString makeSoundOnly(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    return run({QStringLiteral("-f"),
                QStringLiteral("lavfi"),
                QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1"),
                QStringLiteral("-c:a"),
                QStringLiteral("pcm_s16le"),
                path})
               ? path
               : QString();
}

// Every frame of a movie (or those the select expression picks) decoded by the ffmpeg tool as
// 8-bit grey pictures, one after another. Decoding is strict: it stops at the first damaged
// frame, so a stream with one comes back short.
inline QByteArray decodeGrey(const QString &path, const QString &select = QString())
{
    QStringList args{QStringLiteral("-nostdin"),
                     QStringLiteral("-loglevel"),
                     QStringLiteral("error"),
                     QStringLiteral("-err_detect"),
                     QStringLiteral("explode"),
                     QStringLiteral("-xerror"),
                     QStringLiteral("-i"),
                     path};
    if (!select.isEmpty()) {
        args << QStringLiteral("-vf") << QStringLiteral("select=") + select
             << QStringLiteral("-fps_mode") << QStringLiteral("passthrough");
    }
    args << QStringLiteral("-f") << QStringLiteral("rawvideo") << QStringLiteral("-pix_fmt")
         << QStringLiteral("gray") << QStringLiteral("-");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    ffmpeg.waitForFinished(600000);
    return ffmpeg.readAllStandardOutput();
}

} // namespace DvFixture
