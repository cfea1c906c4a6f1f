#pragma once

#include "console/Window1.h"
#include "sync/Automation.h"
#include "tests/support/FakeController.h"
#include "tests/support/RelayHub.h"

#include <QString>

// Studio automation for the playout tests: item strings, and the link to a device controller
// played by the test on a loopback port.
namespace StudioAutomation {

// A 38-digit automation string: an on-delay in frames, the switcher source (two digits) and the
// one logo (1 to 10) the item turns on; keyers and GPIs off.
inline QString itemString(int delayFrames, const QString &source, int logo)
{
    QString text = QStringLiteral("%1").arg(delayFrames, 8, 10, QLatin1Char('0')) + source;
    text += QString(38 - text.size(), QLatin1Char('0'));
    text[14 + logo - 1] = QLatin1Char('1');
    return text;
}

// Automation on, the link connected to a controller at port on 127.0.0.1: the player is switcher
// input 1, on program; GPIs go off at frame 10 and on 5 frames into an item. False when the link
// did not come up.
[[nodiscard]] inline bool connectTo(Window1 &w, quint16 port)
{
    Automation &a = Automation::get();
    a.automationon = true;
    a.autoaddress = QStringLiteral("127.0.0.1");
    a.autoport = port;
    a.chswposition = 1;
    a.curprogram = 1;
    a.gpioffparam = 10;
    a.gpionparam = 5;
    w.autoconnect();
    return waitFor([&] { return a.autosockconnected; });
}

// The same with controller, once it has the program's connection.
[[nodiscard]] inline bool connect(Window1 &w, FakeController &controller)
{
    return connectTo(w, controller.port()) && waitFor([&] { return controller.hasClient(); });
}

} // namespace StudioAutomation
