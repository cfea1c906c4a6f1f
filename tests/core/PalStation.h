#pragma once

#include "core/Globals.h"

// The module state of a stopped PAL station of channel 1, as the playout tests and the
// benchmarks start one: workstation names it on the relay, asRunFormat is "Sony", "CHAMP" or
// "Base".
inline void setUpPalStation(Globals &g, const QString &workstation, const QString &asRunFormat)
{
    g.videostandard = QStringLiteral("PAL");
    g.mytimescale = 25;
    g.fps = 25;
    g.fhour = 1500;
    g.syncbuffer = 60;
    g.videostate = QStringLiteral("STOPPED");
    g.channelid = QStringLiteral("1");
    g.mymac = workstation;
    g.blanklogerror = QByteArray(10, '\xFF');
    g.asrunformat = asRunFormat;
}
