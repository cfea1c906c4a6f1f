// libFuzzer target: random bytes, cut into two reads, go through the automation link's reader with
// the panel open; the same bytes are queued as an item's automation string and fired. The buffer
// must stay bounded and free of LF, and the state lists keep their size.
#include "console/Window1.h"
#include "core/Globals.h"
#include "platform/ManualClock.h"
#include "platform/SystemConsole.h"
#include "sync/Automation.h"
#include "sync/AutomationLine.h"
#include "sync/autowin.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>

namespace {

ManualClock *g_clock = nullptr;

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

void receive(const QByteArray &bytes)
{
    Automation &a = Automation::get();
    a.myautobuffer.append(bytes);
    a.parsebuffer();
    check(!a.myautobuffer.contains('\n'));
    check(a.myautobuffer.size() <= AutomationLine::kMaxLineBytes);
    check(a.curlogos.size() == 13 && a.curgpis.size() == 13);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: a panel that has been shown would outlive the graphics state that Qt
    // tears down at exit, and that teardown is not what is fuzzed here.
    new QApplication(*argc, *argv);
    static ManualClock clock;
    g_clock = &clock;
    Clock::setCurrent(&clock);
    SystemConsole::setSink([](const QString &, const QString &) {});
    Window1::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Globals::reset();
    Automation::reset();
    Globals &g = Globals::get();
    g.channelid = "1";
    g.mytimescale = 25;
    g.fhour = 1500;
    Automation &a = Automation::get();
    a.chswposition = 1;
    a.gpionparam = 25;
    a.gpioffparam = 10;
    autowin::get();
    g.autowinopen = true; // the panel outlives the module state this run replaced
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The first byte says where the first read ends.
    const qsizetype cut =
        bytes.isEmpty() ? 0 : static_cast<std::uint8_t>(bytes[0]) % (bytes.size() + 1);
    receive(bytes.left(cut));
    receive(bytes.mid(cut));

    a.setautomation(QString::fromUtf8(bytes), 100);
    for (int i = 0; i < 20 && !a.nexteventstring.isEmpty(); ++i) {
        check(a.eventtimecue.size() == a.eventdesccue.size()
              && a.eventdesccue.size() == a.eventstringcue.size());
        a.autoblocker = true;
        a.docurautoevent(); // the link is down: each event is dropped with a console line
    }
    a.clearevents();
    g_clock->advance(5000);
    return 0;
}
