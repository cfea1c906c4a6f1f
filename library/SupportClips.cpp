/*
 * Draws the support and bars pictures and writes them as movies through MovieWriter. NTSC pictures
 * are drawn on a 486-line canvas and cut to 480 lines by toDv. build writes the given number of
 * frames, asking the callback for each one. ensureBars finds or builds the bars clip in the first
 * folder that allows it.
 */
#include "library/SupportClips.h"

#include "platform/Folders.h"
#include "platform/media/FrameRate.h"
#include "platform/media/MovieWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace SupportClips {
namespace {

constexpr int kWidth = 720;
constexpr int kNtscDrawnHeight = 486; // the system draws NTSC pictures on 486 lines
constexpr int kNtscTopCut = 4;        // DV keeps lines 4 to 483
constexpr int kBarsFrames = 25;

int dvHeight(bool pal)
{
    return pal ? 576 : 480;
}

// An NTSC picture drawn on 486 lines, cut to DV's 480.
QImage toDv(const QImage &drawn, bool pal)
{
    if (pal) {
        return drawn;
    }
    return drawn.copy(0, kNtscTopCut, kWidth, dvHeight(false));
}

} // namespace

QString folder()
{
    const QString documents = Folders::documents();
    return documents.isEmpty() ? QString() : QDir(documents).filePath(QStringLiteral("TAVRODV"));
}

QImage countdownPicture(int number, bool pal)
{
    const int height = pal ? 576 : kNtscDrawnHeight;
    QImage picture(kWidth, height, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 0));
    // Numbers 8 to 10 stay black; 0 to 7 show 10 down to 3.
    if (number >= 0 && number <= 7) {
        QPainter painter(&picture);
        QFont font(QStringLiteral("Arial Black"));
        font.setPixelSize(300);
        font.setWeight(QFont::Black);
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255));
        const QString text = QString::number(10 - number);
        const int textWidth = QFontMetrics(font).horizontalAdvance(text);
        const int x = int(kWidth / 2.0 - textWidth / 2.0);
        // The text is centred across by its advance. The baseline sits 75 pixels below the middle:
        // at 363 for PAL and 318 on the NTSC canvas.
        const int baseline = int(height / 2.0 + 75);
        painter.drawText(x, baseline, text);
    }
    return toDv(picture, pal);
}

QImage barsPicture(bool pal)
{
    const int height = pal ? 576 : kNtscDrawnHeight;
    QImage picture(kWidth, height, QImage::Format_RGB32);
    // 75% colour bars: white, yellow, cyan, green, magenta, red, blue.
    const QColor bars[] = {{191, 191, 191},
                           {191, 191, 0},
                           {0, 191, 191},
                           {0, 191, 0},
                           {191, 0, 191},
                           {191, 0, 0},
                           {0, 0, 191}};
    QPainter painter(&picture);
    // (720 + 6) / 7 is 103, and 7 bars of 103 cover 721 pixels, so no column is left undrawn; the
    // last bar is clipped by one pixel.
    const int barWidth = (kWidth + 6) / 7;
    for (int i = 0; i < 7; ++i) {
        painter.fillRect(i * barWidth, 0, barWidth, height, bars[i]);
    }
    painter.end();
    return toDv(picture, pal);
}

bool build(const QString &path,
           bool pal,
           int frames,
           const std::function<QImage(int frame)> &pictureFor,
           const Progress &progress,
           QString *error)
{
    MovieWriter writer(path, pal ? FrameRate::pal() : FrameRate::ntsc());
    if (!writer.open(error)) {
        return false;
    }
    // Frames count from 1, and the first frame that fails ends the build with the writer's error.
    for (int i = 1; i <= frames; ++i) {
        if (!writer.AppendPicture(pictureFor(i), error)) {
            return false;
        }
        // Progress is reported at 30, 60 and so on. A count that is not a multiple of 30 gets no
        // call for its last frames.
        if (i % 30 == 0 && progress) {
            progress(i);
        }
    }
    return writer.finish(error);
}

QString barsFileName(bool pal)
{
    return pal ? QStringLiteral("blackpal.mov") : QStringLiteral("blackntsc.mov");
}

QString ensureBars(bool pal, QString *error)
{
    // Built once into the data folder; where that cannot be written, into the temporary folder,
    // so the output still starts on bars. When neither can, the data folder's path is the answer.
    const QString folders[] = {
        QDir(Folders::application()).filePath(QStringLiteral("Resources")),
        QDir(Folders::temporary()).filePath(QStringLiteral("TAVRO DV Resources"))};
    for (const QString &resources : folders) {
        const QString path = QDir(resources).filePath(barsFileName(pal));
        if (QFileInfo::exists(path)) {
            return path;
        }
        // When a folder cannot be made, the reason is recorded and the next folder is tried. A
        // failed build also moves on, keeping build's error.
        if (!QDir().mkpath(resources)) {
            if (error) {
                *error = QStringLiteral("cannot make %1").arg(resources);
            }
            continue;
        }
        const QImage bars = barsPicture(pal);
        if (build(
                path, pal, kBarsFrames, [&bars](int) { return bars; }, nullptr, error)) {
            return path;
        }
    }
    // If neither folder worked, the path in the application's Resources folder is returned even
    // though nothing is there.
    return QDir(folders[0]).filePath(barsFileName(pal));
}

} // namespace SupportClips
