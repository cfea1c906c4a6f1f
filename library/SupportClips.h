#pragma once

#include <QImage>
#include <QString>

#include <functional>

// The pictures and the building of the support clips (black filler, countdown) and the bars clip.
// Each clip is a DV QuickTime movie written under a temporary name and renamed when complete.
namespace SupportClips {

// The support folder: "TAVRODV" in the user's Documents folder.
QString folder();

// The countdown's picture number (0 to 10) for frame i (counted from 1) at fps frames a second.
inline int countdownPictureForFrame(int i, int fps)
{
    return i / fps;
}

// Countdown picture number: black, and for numbers 0 to 7 the text 10 - number in large white
// figures. Drawn on the system's 720 x 486 NTSC canvas and cut to DV's 480 lines (4 at the top,
// 2 at the bottom) for NTSC; 720 x 576 for PAL.
QImage countdownPicture(int number, bool pal);
// Colour bars of the standard.
QImage barsPicture(bool pal);

// Called every 30 frames with the frames written so far.
using Progress = std::function<void(int frames)>;

// Writes frames frames to path, frame i (from 1) showing pictureFor(i). False, with the reason,
// when the movie cannot be written; nothing is then left under path.
[[nodiscard]] bool build(const QString &path,
                         bool pal,
                         int frames,
                         const std::function<QImage(int frame)> &pictureFor,
                         const Progress &progress,
                         QString *error);

// The bars clip's file name: "blackpal.mov" or "blackntsc.mov".
QString barsFileName(bool pal);
// The bars clip in the folder "Resources" of the application folder, built there on first need (in
// the temporary folder when the application folder cannot be written). Returns its path (which may
// not exist when it could not be built; error then says why).
QString ensureBars(bool pal, QString *error);

} // namespace SupportClips
