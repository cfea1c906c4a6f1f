#pragma once

#include "platform/media/FrameRate.h"
#include "platform/media/MovieWriter.h"
#include "tests/media/DvFixture.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

#include <string>
#include <vector>

// Test pictures that name their clip and frame: 16 bands across the picture, white for a set bit
// of clip x 2048 + frame, black for a clear one. DV compression keeps them readable.
namespace FramePattern {

constexpr int kBands = 16;
constexpr int kBandWidth = 720 / kBands;

inline int code(int clip, int frame)
{
    return clip * 2048 + frame;
}

inline QImage picture(int clip, int frame, int height)
{
    QImage image(720, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const int value = code(clip, frame);
    for (int bit = 0; bit < kBands; ++bit) {
        if (value & (1 << bit)) {
            painter.fillRect(bit * kBandWidth, 0, kBandWidth, height, Qt::white);
        }
    }
    return image;
}

// Writes a DV movie of frames pattern frames of clip; false when it cannot be written.
inline bool writeClip(const QString &path, int clip, int frames, bool pal)
{
    MovieWriter writer(path, pal ? FrameRate::pal() : FrameRate::ntsc());
    QString error;
    if (!writer.open(&error)) {
        return false;
    }
    for (int f = 0; f < frames; ++f) {
        if (!writer.AppendPicture(picture(clip, f, pal ? 576 : 480), &error)) {
            return false;
        }
    }
    return writer.finish(&error);
}

// Writes a pattern clip through the ffmpeg tool: the DV movie is its first input, then come
// arguments (more inputs, codecs, maps), then the output path.
inline bool
writeClipThrough(const QString &path, int clip, int frames, bool pal, const QStringList &arguments)
{
    const QString dv = path + QStringLiteral(".dv.mov");
    const bool ok =
        writeClip(dv, clip, frames, pal)
        && DvFixture::run(QStringList{QStringLiteral("-i"), dv} + arguments + QStringList{path});
    QFile::remove(dv);
    return ok;
}

// The same movie with the sound of an ffmpeg lavfi source (stereo 16-bit) in place of silence.
inline bool
writeClipWithSound(const QString &path, int clip, int frames, bool pal, const QString &source)
{
    return writeClipThrough(path,
                            clip,
                            frames,
                            pal,
                            {QStringLiteral("-f"),
                             QStringLiteral("lavfi"),
                             QStringLiteral("-i"),
                             source,
                             QStringLiteral("-map"),
                             QStringLiteral("0:v"),
                             QStringLiteral("-map"),
                             QStringLiteral("1:a"),
                             QStringLiteral("-c:v"),
                             QStringLiteral("copy"),
                             QStringLiteral("-c:a"),
                             QStringLiteral("pcm_s16le"),
                             QStringLiteral("-ac"),
                             QStringLiteral("2"),
                             QStringLiteral("-shortest")});
}

// The same movie with a 1 kHz tone for its sound (from the ffmpeg tool) in place of silence.
inline bool writeClipWithTone(const QString &path, int clip, int frames, bool pal)
{
    return writeClipWithSound(
        path, clip, frames, pal, QStringLiteral("sine=frequency=1000:sample_rate=48000"));
}

// The movie in another video codec, given by its arguments (for example {"-c:v", "mjpeg",
// "-q:v", "2"}); its sound copied.
inline bool
writeClipAs(const QString &path, int clip, int frames, bool pal, const QStringList &codec)
{
    return writeClipThrough(path,
                            clip,
                            frames,
                            pal,
                            codec + QStringList{QStringLiteral("-c:a"), QStringLiteral("copy")});
}

// Codec arguments for writeClipAs: a large H.264 picture with B-frames, slow to open and to make
// its first frame.
inline QStringList largeH264()
{
    return {QStringLiteral("-vf"),
            QStringLiteral("scale=1920:1080"),
            QStringLiteral("-c:v"),
            QStringLiteral("libx264"),
            QStringLiteral("-g"),
            QStringLiteral("12"),
            QStringLiteral("-bf"),
            QStringLiteral("3"),
            QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p")};
}

// The code a picture shows, read across its middle row at any width; -1 for no picture.
inline int codeOf(const QImage &image)
{
    if (image.isNull()) {
        return -1;
    }
    int value = 0;
    const int y = image.height() / 2;
    for (int bit = 0; bit < kBands; ++bit) {
        const int x = (2 * bit + 1) * image.width() / (2 * kBands);
        if (qGray(image.pixel(x, y)) > 128) {
            value |= 1 << bit;
        }
    }
    return value;
}

// The code a picture shows, read from the middle line of its grey (luma) plane, 720 wide.
inline int codeOf(const uchar *grey, int height)
{
    const uchar *line = grey + 720 * (height / 2);
    int value = 0;
    for (int bit = 0; bit < kBands; ++bit) {
        if (line[bit * kBandWidth + kBandWidth / 2] > 128) {
            value |= 1 << bit;
        }
    }
    return value;
}

// The codes of every frame of a DV stream or movie, decoded by the ffmpeg tool.
inline std::vector<int> read(const QString &path, int height)
{
    const QByteArray bytes = DvFixture::decodeGrey(path);
    std::vector<int> codes;
    const int size = 720 * height;
    for (qsizetype offset = 0; offset + size <= bytes.size(); offset += size) {
        codes.push_back(
            codeOf(reinterpret_cast<const uchar *>(bytes.constData() + offset), height));
    }
    return codes;
}

// A picture's code in words for a failure message: "clip 1 frame 15"; "no picture" for -1.
inline std::string name(int code)
{
    if (code < 0) {
        return "no picture";
    }
    return "clip " + std::to_string(code / 2048) + " frame " + std::to_string(code % 2048);
}

// Pictures in words, runs told as runs: "clip 1 frames 0 to 15, clip 1 frame 15 12 times, clip 1
// frames 0 to 39".
inline std::string describe(const std::vector<int> &codes)
{
    std::string text;
    for (size_t i = 0; i < codes.size();) {
        size_t end = i + 1;
        while (end < codes.size() && codes[end] == codes[i]) {
            ++end;
        }
        if (end - i == 1) { // a run of pictures that follow one another
            while (end < codes.size() && codes[end] >= 0 && codes[end] == codes[end - 1] + 1
                   && codes[end] / 2048 == codes[i] / 2048
                   && (end + 1 >= codes.size() || codes[end + 1] != codes[end])) {
                ++end;
            }
        }
        text += text.empty() ? "" : ", ";
        if (end - i == 1) {
            text += name(codes[i]);
        } else if (codes[end - 1] == codes[i]) {
            text += name(codes[i]) + " " + std::to_string(end - i) + " times";
        } else {
            text += "clip " + std::to_string(codes[i] / 2048) + " frames "
                    + std::to_string(codes[i] % 2048) + " to "
                    + std::to_string(codes[end - 1] % 2048);
        }
        i = end;
    }
    return text.empty() ? "nothing" : text;
}

} // namespace FramePattern
