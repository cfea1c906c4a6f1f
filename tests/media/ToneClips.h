#pragma once

#include "tests/media/DvFixture.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

// Clips whose sound is a tone of their own pitch at -12 dBFS on the channels a station takes (both
// of a stereo clip, the one of a mono clip, 1 and 2 of a four-channel clip whose 3 and 4 are
// silent), in the kinds of file a station gets: DV of either standard, raw or in QuickTime, and
// other codecs, with sound at 32, 44.1 and 48 kHz. Made by the ffmpeg tool.
namespace ToneClips {

// A tone's level: a quarter of full scale.
constexpr double kToneDb = -12.04;

struct Kind
{
    const char *name;
    const char *file;
    bool pal;
    int sampleRate;
    int channels; // 1, 2 or 4
    int hz;       // the tone, a pitch no other kind has
    QStringList codec;
};

// Every kind, each with its own pitch.
inline std::vector<Kind> kinds()
{
    const QStringList rawDv{"-c:v", "dvvideo", "-c:a", "pcm_s16le", "-f", "dv"};
    const QStringList dvMovie{"-c:v", "dvvideo", "-c:a", "pcm_s16le"};
    return {
        {"PAL DV, 48 kHz", "pal48.dv", true, 48000, 2, 440, rawDv},
        {"PAL DV, 32 kHz", "pal32.dv", true, 32000, 2, 550, rawDv},
        {"NTSC DV, 48 kHz", "ntsc48.dv", false, 48000, 2, 660, rawDv},
        {"NTSC DV in QuickTime, 32 kHz", "ntsc32.mov", false, 32000, 2, 770, dvMovie},
        {"PAL DV in QuickTime, 44.1 kHz", "pal44.mov", true, 44100, 2, 990, dvMovie},
        {"MPEG-2 with MPEG audio, 32 kHz",
         "mpeg2.mpg",
         true,
         32000,
         2,
         1100,
         {"-c:v", "mpeg2video", "-c:a", "mp2"}},
        {"H.264 with AAC, 44.1 kHz",
         "h264.mp4",
         true,
         44100,
         2,
         1210,
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "256k"}},
        {"Motion JPEG, mono",
         "mono.mov",
         true,
         48000,
         1,
         1320,
         {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}},
        {"Motion JPEG, four channels",
         "quad.mov",
         true,
         48000,
         4,
         1430,
         {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}},
    };
}

// Writes kind as frames frames in folder; its path, or empty when it cannot be written.
inline QString make(const QString &folder, const Kind &kind, int frames)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(kind.file));
    const QString size = kind.pal ? QStringLiteral("720x576") : QStringLiteral("720x480");
    const QString rate = kind.pal ? QStringLiteral("25") : QStringLiteral("30000/1001");
    const double seconds = frames * (kind.pal ? 1.0 / 25 : 1001.0 / 30000);
    const QString tone = QStringLiteral("0.25*sin(2*PI*%1*t)").arg(kind.hz);
    const QString exprs = kind.channels == 1 ? tone
                          : kind.channels == 2
                              ? tone + QLatin1Char('|') + tone
                              : tone + QLatin1Char('|') + tone + QStringLiteral("|0|0");
    const QString layout = kind.channels == 1   ? QStringLiteral("mono")
                           : kind.channels == 2 ? QStringLiteral("stereo")
                                                : QStringLiteral("quad");
    QStringList args{"-f",
                     "lavfi",
                     "-i",
                     QStringLiteral("testsrc=size=%1:rate=%2:duration=%3")
                         .arg(size, rate, QString::number(seconds, 'f', 5)),
                     "-f",
                     "lavfi",
                     "-i",
                     QStringLiteral("aevalsrc=%1:c=%2:s=%3:d=%4")
                         .arg(exprs, layout)
                         .arg(kind.sampleRate)
                         .arg(seconds + 1, 0, 'f', 5)};
    args << kind.codec;
    if (kind.codec.contains(QStringLiteral("dvvideo"))) {
        args << "-pix_fmt" << (kind.pal ? "yuv420p" : "yuv411p");
    }
    args << "-shortest" << path;
    return DvFixture::run(args) ? path : QString();
}

// The pitch in Hz of a tone on channel (0 left, 1 right) of interleaved stereo samples, over
// count samples a channel from first: the median spacing of its rising zero crossings, so that a
// gap or a sample dropped here and there does not move it. 0 where there is no tone.
inline double pitchHz(const std::vector<short> &samples,
                      qint64 first,
                      qint64 count,
                      int channel,
                      int sampleRate = 48000)
{
    const qint64 end = std::min(first + count, qint64(samples.size() / 2));
    std::vector<double> crossings;
    for (qint64 i = std::max<qint64>(first, 0) + 1; i < end; ++i) {
        const double before = samples[size_t(i - 1) * 2 + size_t(channel)];
        const double now = samples[size_t(i) * 2 + size_t(channel)];
        if (before < 0 && now >= 0 && now - before > 64) {
            crossings.push_back(double(i - 1) + -before / (now - before));
        }
    }
    if (crossings.size() < 10) {
        return 0;
    }
    std::vector<double> spacing;
    for (size_t i = 1; i < crossings.size(); ++i) {
        spacing.push_back(crossings[i] - crossings[i - 1]);
    }
    std::nth_element(spacing.begin(), spacing.begin() + long(spacing.size() / 2), spacing.end());
    return sampleRate / spacing[spacing.size() / 2];
}

// The level of a tone on channel over the same span, in dB of full scale: the peak of the sine of
// its power, so that a codec's ringing at a clip's edge does not count (-200 for silence).
inline double levelDb(const std::vector<short> &samples, qint64 first, qint64 count, int channel)
{
    const qint64 end = std::min(first + count, qint64(samples.size() / 2));
    double power = 0;
    for (qint64 i = std::max<qint64>(first, 0); i < end; ++i) {
        const double sample = samples[size_t(i) * 2 + size_t(channel)];
        power += sample * sample;
    }
    const qint64 n = end - std::max<qint64>(first, 0);
    return power > 0 && n > 0 ? 10 * std::log10(2 * power / double(n) / (32768.0 * 32768.0)) : -200;
}

} // namespace ToneClips
