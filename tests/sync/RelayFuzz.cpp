// libFuzzer target: random bytes, cut into two reads, go through the relay's line framing and the
// command interpreter of a station with a playlist; the buffer must stay bounded and free of LF.
#include "console/Window1.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "platform/DialogService.h"
#include "platform/ManualClock.h"
#include "platform/SystemConsole.h"
#include "schedule/CustomCellListbox.h"
#include "sync/RelayBus.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Every dialog is cancelled at once, so nothing waits for an operator.
class CancelledDialogs final : public DialogService
{
public:
    void MsgBox(const QString &) override {}

    QString selectFolder(const QString &, const QString &, const QString &) override { return {}; }

    QString openFile(const QString &, const QString &, const QString &) override { return {}; }

    QString saveFile(const QString &, const QString &, const QString &, QWidget *) override
    {
        return {};
    }

    std::optional<QColor> selectColor(const QColor &, const QString &) override { return {}; }

    int showModal(QDialog &) override { return 0; }
};

struct Station
{
    Station()
    {
        Clock::setCurrent(&clock);
        DialogService::setCurrent(&dialogs);
        SystemConsole::setSink([](const QString &, const QString &) {});
        QDir().mkpath(root.path() + "/Schedules/Monday");
        QFile schedule(root.path() + "/Schedules/Monday/0930");
        if (schedule.open(QIODevice::WriteOnly)) {
            schedule.write("\r");
        }
    }

    ManualClock clock;
    CancelledDialogs dialogs;
    QTemporaryDir root;
};

Station *g_station = nullptr;

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

void setUpStation()
{
    Globals::reset();
    Globals &g = Globals::get();
    g.sync = true;
    g.channelid = "1";
    g.mymac = "A";
    g.videostate = "STOPPED";
    g.mybasepath = g_station->root.path();
    Window1 &w = Window1::get();
    w.CSchedList->DeleteAllRows();
    for (const char *name : {"Clip A", "Clip B", "Live Event Timed", "Clip A"}) {
        w.CSchedList->AddRow();
        w.CSchedList->setCell(w.CSchedList->ListCount() - 1, 2, name);
    }
    w.CSchedList->setListIndex(-1);
    w.Catchupbt->setChecked(true);
}

void receive(const QByteArray &bytes)
{
    Globals &g = Globals::get();
    g.myrelaybuffer.append(bytes);
    g.parserelay();
    check(!g.myrelaybuffer.contains('\n'));
    check(g.myrelaybuffer.size() <= RelayBus::kMaxLineBytes);
}

// At exit, before the module objects' statics go: the windows and the station, in the order they
// need. The application object is never destroyed: tearing down Qt's graphics state is not what
// is fuzzed, and in exit handlers it crashed and turned every clean run into a failure.
void tearDown()
{
    Window1::destroy();
    Menubar2::destroy();
    Globals::reset();
    delete g_station;
    g_station = nullptr;
    Clock::setCurrent(nullptr);
    DialogService::setCurrent(nullptr);
    SystemConsole::setSink(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    g_station = new Station;
    // Made before the handler is registered, so it runs while they still stand.
    Globals::get();
    Window1::get();
    std::atexit(tearDown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    setUpStation();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The first byte says where the first read ends.
    const qsizetype cut =
        bytes.isEmpty() ? 0 : static_cast<std::uint8_t>(bytes[0]) % (bytes.size() + 1);
    receive(bytes.left(cut));
    receive(bytes.mid(cut));
    Globals::get().docommand(QString::fromUtf8(bytes));
    g_station->clock.advance(5000); // the reconnect timer that notices armed, the playout passes
    // What the run posted (repaints, calls from the media layer's threads) is handled, not hoarded.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
