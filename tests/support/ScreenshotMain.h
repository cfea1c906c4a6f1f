#pragma once

#include "console/Window1.h"
#include "platform/ManualClock.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <functional>

// The main function of a program that renders a window for the documentation: offscreen (or, when
// onScreen, on the screen it is run on, as under scripts/with-window-manager.sh), without sound, in
// a temporary home, on the manual clock. shoot writes the picture to the path it is given (file,
// in the folder named by the first argument), drops the windows it opened but the main window,
// and says whether it wrote it. Returns the exit status.
inline int screenshotMain(int argc,
                          char **argv,
                          const QString &file,
                          const std::function<bool(const QString &path, ManualClock &clock)> &shoot,
                          bool onScreen = false)
{
    if (!onScreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("TAVRODV_PREVIEW_AUDIO", "none");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    QApplication app(argc, argv);
    ManualClock clock;
    Clock::setCurrent(&clock);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    const bool ok = shoot(QDir(folder).absoluteFilePath(file), clock);
    Window1::destroy();
    Clock::setCurrent(nullptr);
    return ok ? 0 : 1;
}
