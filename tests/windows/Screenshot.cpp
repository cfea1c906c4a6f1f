// Renders the operator's desk on a station's smaller screen, 1280 x 800, into a PNG file: the main
// window where the window manager opens it, the clip browser beside it listing five promos alike
// but for a word in their middles and one near their ends (inserted into the playlist), and the
// error display after a report, each where the program places it. It grabs the X screen it runs
// on, frames and all:
//   TAVRODV_SCREEN=1280x800 scripts/with-window-manager.sh
//   build/tests/windows/tavrodv_windows_screenshot docs
// The clips are made by the ffmpeg tool in a temporary folder, which is also the program's home.
#include "console/CGridSort.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "info/diserror_win.h"
#include "library/clipselect.h"
#include "sync/Automation.h"
#include "tests/media/DvFixture.h"
#include "tests/support/ScreenshotMain.h"
#include "tests/support/WindowWait.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

namespace {
bool fail(const QString &why)
{
    QTextStream(stderr) << why << "\n";
    return false;
}

bool shoot(const QString &path)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !screen
        || screen->size() != QSize(1280, 800)) {
        return fail(QStringLiteral("run it on a screen of 1280 x 800 under a window manager: "
                                   "TAVRODV_SCREEN=1280x800 scripts/with-window-manager.sh ..."));
    }
    Globals &g = Globals::get();
    g.mybasepath = QDir::home().filePath(QStringLiteral("Clips"));
    const QString promos = g.mybasepath + QStringLiteral("/Promos");
    QDir().mkpath(promos);
    const QString clip = DvFixture::make(QDir::homePath(), QStringLiteral("promo.dv"), false, 150);
    if (clip.isEmpty()) {
        return fail(QStringLiteral("cannot make the clip with ffmpeg"));
    }
    for (const char *name : {"NTSC Promo Autumn Evening News Part 1.dv",
                             "NTSC Promo Autumn Evening News Part 2.dv",
                             "NTSC Promo Summer Evening News Part 1.dv",
                             "NTSC Promo Summer Evening News Part 2.dv",
                             "NTSC Promo Autumn Evening News Part 1 Extended Cut.dv"}) {
        if (!QFile::copy(clip, promos + QLatin1Char('/') + QLatin1String(name))) {
            return fail(QStringLiteral("cannot copy the clip"));
        }
    }
    g.videostandard = QStringLiteral("NTSC");
    g.vidformat = QStringLiteral("DV/PRO NTSC 16bit 48000k");
    g.fps = 30;
    Automation::get().automationon = false;
    Window1 &window = Window1::get();
    window.show();
    if (!waitUntilPlaced(&window)) {
        return fail(QStringLiteral("the main window was not placed"));
    }
    window.cschedadd_Action();
    clipselect &browser = clipselect::get();
    if (!waitUntilPlaced(&browser)) {
        return fail(QStringLiteral("the clip browser was not placed"));
    }
    browser.PushButton2_Action(); // all at the end of the playlist
    Globals::get().dodiserror(QStringLiteral("Error: LoadFile ") + g.mybasepath
                              + QStringLiteral("/Commercials/Bakery Spot.dv"));
    if (!diserror_win::exists() || !waitUntilPlaced(&diserror_win::get())) {
        return fail(QStringLiteral("the error display was not placed"));
    }
    const bool saved = screen->grabWindow(0).save(path);
    diserror_win::destroy();
    clipselect::destroy();
    return saved || fail(QStringLiteral("cannot write ") + path);
}
} // namespace

int main(int argc, char **argv)
{
    return screenshotMain(
        argc,
        argv,
        QStringLiteral("desk-1280x800.png"),
        [](const QString &path, ManualClock &) { return shoot(path); },
        true);
}
