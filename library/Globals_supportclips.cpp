/*
 * Makes the support clips when they are missing from the support folder: a minute of black and a
 * ten-second countdown, in PAL and NTSC. Each make function draws its pictures and then calls
 * buildWithProgress. That function shows the shared progress window, hands SupportClips::build a
 * frame callback and a progress callback, closes the window and logs any failure on the console.
 */
#include "core/Globals.h"
#include "library/BuildProgressWin.h"
#include "library/SupportClips.h"
#include "platform/DialogService.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <array>

namespace {

bool isPal(const QString &standard)
{
    return standard.compare(QLatin1String("PAL"), Qt::CaseInsensitive) == 0;
}

int framesPerSecond(bool pal)
{
    // These are whole frames a second. Sixty seconds of black is 1500 frames for PAL and 1800 for
    // NTSC, and the countdown's ten seconds are 250 or 300.
    return pal ? 25 : 30;
}

// Shows the progress window for one build; it is closed (and dropped) when the build ends.
BuildProgressWin &showProgress(const QString &what, const QString &standard, int maximum)
{
    BuildProgressWin &win = BuildProgressWin::get();
    win.StaticText1->setText(QStringLiteral("Running Automation for the first time..."));
    win.StaticText2->setText(what + standard);
    win.ProgressBar1->setRange(0, maximum);
    win.ProgressBar1->setValue(0);
    win.show();
    win.UpdateNow();
    return win;
}

// Builds one clip with its progress window; a failure is reported on the console.
void buildWithProgress(const QString &file,
                       const QString &standard,
                       const QString &what,
                       int frames,
                       const std::function<QImage(int)> &pictureFor)
{
    const bool pal = isPal(standard);
    // The bar's maximum is the frame count. build reports only every 30 frames, so the bar may
    // stop short, as at 240 of 250.
    BuildProgressWin &win = showProgress(what, standard, frames);
    QString error;
    const bool built = SupportClips::build(
        file,
        pal,
        frames,
        pictureFor,
        [&win](int done) {
            win.ProgressBar1->setValue(done);
            win.UpdateNow();
        },
        &error);
    // The window is closed whether or not the build succeeded, before any failure is logged.
    BuildProgressWin::closeShared();
    if (!built) {
        Globals::get().debugconsole(QStringLiteral("TAVRO DV Error: Cannot create %1: %2")
                                        .arg(QFileInfo(file).fileName(), error));
    }
}

} // namespace

void Globals::makeblackmovie(const QString &file, const QString &standard)
{
    const bool pal = isPal(standard);
    // One black picture, 720 wide and 576 or 480 lines, is returned for every frame.
    QImage black(720, pal ? 576 : 480, QImage::Format_RGB32);
    black.fill(QColor(0, 0, 0));
    buildWithProgress(file,
                      standard,
                      QStringLiteral("Creating Live Block File for "),
                      framesPerSecond(pal) * 60,
                      [&black](int) { return black; });
}

void Globals::makecountdown(const QString &file, const QString &standard)
{
    const bool pal = isPal(standard);
    const int fps = framesPerSecond(pal);
    // The eleven pictures are drawn once, not per frame. Frame i shows picture i / fps, so at 30
    // fps frame 45 shows picture 1 (the figure 9), and frame 300 shows the last one, index 10.
    std::array<QImage, 11> pictures;
    for (int n = 0; n < int(pictures.size()); ++n) {
        pictures[size_t(n)] = SupportClips::countdownPicture(n, pal);
    }
    buildWithProgress(file,
                      standard,
                      QStringLiteral("Creating Countdown File for "),
                      fps * 10,
                      [&pictures, fps](int i) {
                          return pictures[size_t(SupportClips::countdownPictureForFrame(i, fps))];
                      });
}

void Globals::checkonclips()
{
    const QString folder = SupportClips::folder();
    if (folder.isEmpty()) {
        MsgBox(QStringLiteral("Error: Invalid Path to support files"));
        return;
    }
    // An existing folder is used as it is; otherwise mkpath makes it along with any missing
    // parents.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        MsgBox(QStringLiteral("Error: Cannot Create Support Directory"));
        return;
    }

    struct Clip
    {
        const char *name;
        bool countdown;
        const char *standard;
    };

    const Clip clips[] = {{"blackblockPAL.mov", false, "PAL"},
                          {"blackblockNTSC.mov", false, "NTSC"},
                          {"countdownPAL.mov", true, "PAL"},
                          {"countdownNTSC.mov", true, "NTSC"}};
    for (const Clip &clip : clips) {
        const QString name = QLatin1String(clip.name);
        // A clip that Folders::findNoCase already finds is kept. Only the missing ones are built,
        // each under its exact name from this table.
        if (QFileInfo::exists(Folders::findNoCase(folder, name))) {
            continue;
        }
        const QString file = QDir(folder).filePath(name);
        if (clip.countdown) {
            makecountdown(file, QLatin1String(clip.standard));
        } else {
            makeblackmovie(file, QLatin1String(clip.standard));
        }
    }
}
