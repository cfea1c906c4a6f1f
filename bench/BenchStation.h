#pragma once

#include "console/Window1.h"
#include "core/Globals.h"
#include "core/VidIdleC.h"
#include "core/mylogthread.h"
#include "platform/Clock.h"
#include "platform/ManualClock.h"
#include "platform/SystemConsole.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/Movie.h"
#include "sync/Automation.h"
#include "tests/core/PalStation.h"

#include <QTemporaryDir>

#include <memory>

// A PAL station for the benchmarks, on a manual clock, in a folder of its own: fresh module state,
// a quiet console, the as-run writer running, and a program movie headed by one frame of a bars
// clip. The playlist and the schedules are the benchmark's.
class BenchStation
{
public:
    BenchStation()
    {
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        Clock::setCurrent(&clock);
        SystemConsole::setSink([](const QString &, const QString &) {});
        Globals::reset();
        Automation::reset();
        Globals &g = Globals::get();
        setUpPalStation(g, QStringLiteral("BENCH"), QStringLiteral("Sony"));
        g.myrunlog = dir.filePath(QStringLiteral("AsRun"));
        g.mybasepath = dir.path();
    }

    ~BenchStation()
    {
        Globals &g = Globals::get();
        if (g.logthread) {
            g.logthread->Kill();
        }
        if (g.mydvidle) {
            g.mydvidle->Kill();
        }
        Window1::destroy();
        g.relaywatch = nullptr;
        SystemConsole::setSink(nullptr);
        Globals::reset();
        Clock::setCurrent(nullptr);
    }

    BenchStation(const BenchStation &) = delete;
    BenchStation &operator=(const BenchStation &) = delete;

    // Makes the program movie headed by one frame of bars, the live filler and the countdown, and
    // starts the as-run writer. False when a clip cannot be opened.
    [[nodiscard]] bool
    setUp(const QString &bars, const QString &filler = {}, const QString &countdown = {})
    {
        Globals &g = Globals::get();
        g.blackblock = filler.isEmpty() ? nullptr : Movie::open(filler);
        g.countdown = countdown.isEmpty() ? nullptr : Movie::open(countdown);
        g.activemovie =
            EditableMovie::create(dir.filePath(QStringLiteral("program.mov")), FrameRate::pal());
        auto head = Movie::open(bars);
        if (!g.activemovie || !head || !head->TrackCount() || (!filler.isEmpty() && !g.blackblock)
            || (!countdown.isEmpty() && !g.countdown)
            || !g.activemovie->AppendMovieSegment(*head, 0, 0.04)) {
            return false;
        }
        g.starttrackcount = g.activemovie->TrackCount();
        g.logthread = std::make_shared<mylogthread>();
        g.logthread->Run();
        return true;
    }

    QTemporaryDir dir;
    ManualClock clock;
};
