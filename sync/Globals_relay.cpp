// The relay bus as the module Globals serves it: sending notices, cutting received bytes into
// lines and obeying the lines of the other workstations of this station's channel.
#include "console/Window1.h"
#include "core/Globals.h"
#include "core/VidIdleC.h"
#include "schedule/CustomCellListbox.h"
#include "sync/RelayBus.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>

namespace {

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString onOff(bool on)
{
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// Received text as one console line: control characters are shown as "?".
QString printable(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            c = u'?';
        }
    }
    return text;
}

// Sets a mode box or button as another station did. Its own handlers announce the operator's
// changes, so they must not run for this one.
void setQuietly(QAbstractButton *box, bool on)
{
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

void reportDroppedLine()
{
    Globals::get().debugconsole(QStringLiteral("TAVRO DV: Relay line over 64 KiB dropped"));
}

// The first playlist row whose clip name (column 2) is name, ignoring letter case; -1 when none.
// The row count is read at each step, as a command may run while rows come and go.
int findClipRow(const QString &name)
{
    const CustomCellListbox &grid = *Window1::get().CSchedList;
    for (int row = 0; row < grid.ListCount(); ++row) {
        if (same(grid.Cell(row, 2), name)) {
            return row;
        }
    }
    return -1;
}

// The answer to "REFRESH". Every field, the last one too, is followed by a TAB.
QString statusreply()
{
    const Globals &g = Globals::get();
    const Window1 &w = Window1::get();
    QString dayFolder;
    QString fileName;
    if (!w.cschedfolderitem.isEmpty()) {
        const QFileInfo file(w.cschedfolderitem);
        dayFolder = file.dir().dirName();
        fileName = file.fileName();
    }
    const QStringList fields = {QStringLiteral("AIR"),
                                g.channelid,
                                g.mymac,
                                QStringLiteral("STATUS"),
                                dayFolder,
                                fileName,
                                w.current_lbl->text(),
                                onOff(same(g.videostate, QStringLiteral("PAUSED"))),
                                onOff(g.pauseatend),
                                onOff(w.Loop_bt->isChecked()),
                                onOff(w.Automode_bt->isChecked())};
    return RelayBus::line(fields) + u'\t';
}

// The commands of the bus. Each runs with a line that holds at least `fields` fields.
struct Command
{
    const char16_t *word;
    int fields;
    void (*run)(const QStringList &field);
};

void load(const QStringList &field)
{
    QString why;
    const auto file = RelayBus::schedulefile(Globals::get().mybasepath, field[4], field[5], &why);
    if (!file) {
        // Opening a missing file would empty the playlist on air: the line is not obeyed.
        Globals::get().debugconsole(QStringLiteral("TAVRO DV: Relay LOAD ignored: "),
                                    printable(why));
        return;
    }
    // The lines after a LOAD act on the new list: while a long schedule is read they wait, and
    // parsing goes on once it is in (or refused).
    Globals::get().relayheld = true;
    Window1::get().openSchedule(*file, [](bool) {
        Globals &g = Globals::get();
        g.relayheld = false;
        g.parserelay();
    });
}

void playfromstart(const QStringList &)
{
    Window1 &w = Window1::get();
    if (w.CSchedList->ListCount() < 1) {
        Globals::get().dodiserror(
            QStringLiteral("Please load a schedule or indvidual items into the playlist"));
        return;
    }
    w.CSchedList->setListIndex(0);
    w.dostartplay(false);
}

// A stopped station has nothing to pause or resume. Either would leave it "PAUSED" or "PLAYING"
// with no engine, and the next start would then leave the engine off: one item, and no more.
void pause(const QStringList &field)
{
    if (!same(Globals::get().videostate, QStringLiteral("STOPPED"))) {
        Window1::get().dopause(same(field[4], QStringLiteral("ON")));
    }
}

void pauseatend(const QStringList &field)
{
    const bool on = same(field[4], QStringLiteral("ON"));
    setQuietly(Window1::get().Pauseend_bt, on);
    Globals::get().pauseatend = on;
    VidIdleC::wakerunning(); // the item on air may be within the pause's lead of its end
}

void cue(const QStringList &field)
{
    const int row = findClipRow(field[4]);
    if (row >= 0) {
        Window1::get().CSchedList->setListIndex(row);
        Window1::get().docue();
    }
}

void playfromselection(const QStringList &field)
{
    const int row = findClipRow(field[4]);
    if (row >= 0) {
        Window1::get().CSchedList->setListIndex(row);
        Window1::get().dostartplay(false);
    }
}

// Catch-up: a stopped station armed with "Catch Up" starts at the item another station has
// just put on air, once.
void clipname(const QStringList &field)
{
    Globals &g = Globals::get();
    Window1 &w = Window1::get();
    if (!g.sync || !same(g.videostate, QStringLiteral("STOPPED")) || !w.Catchupbt->isChecked()) {
        return;
    }
    const int row = findClipRow(field[4]);
    if (row >= 0) {
        w.CSchedList->setListIndex(row);
        w.dostartplay(false);
        setQuietly(w.Catchupbt, false);
    }
}

const Command kCommands[] = {
    {u"RELOAD", 4, [](const QStringList &) { Window1::get().doreload(); }},
    {u"STOP", 4, [](const QStringList &) { Window1::get().dostop(); }},
    {u"LOAD", 6, load},
    {u"PLAYFROMSTART", 4, playfromstart},
    {u"PAUSE", 5, pause},
    {u"PAUSE@END", 5, pauseatend},
    {u"LOOP",
     5,
     [](const QStringList &field) {
         setQuietly(Window1::get().Loop_bt, same(field[4], QStringLiteral("ON")));
     }},
    {u"AUTOMODE",
     5,
     [](const QStringList &field) {
         setQuietly(Window1::get().Automode_bt, same(field[4], QStringLiteral("ON")));
     }},
    {u"CUE", 5, cue},
    {u"PLAYFROMSELECTION", 5, playfromselection},
    {u"SCHEDNAME", 4, [](const QStringList &) {}},
    {u"CLIPNAME", 5, clipname},
    {u"REFRESH", 4, [](const QStringList &) { Globals::get().relay(statusreply()); }},
};

} // namespace

void Globals::relay(const QString &line)
{
    if (relaywatch) {
        relaywatch(line);
    }
    if (!sync) {
        return;
    }
    Window1 &w = Window1::get();
    w.setuprelay();
    if (w.relaysock->state() != QAbstractSocket::ConnectedState) {
        // Notices are never queued for a later connection. An attempt already due is not pushed
        // back: a station whose items change every second still tries again every 5 s.
        w.recon.startIfOff(Timer::ModeMultiple);
        return;
    }
    QByteArray bytes = line.toUtf8();
    bytes.replace('\r', ' ').replace('\n', ' ').append('\n');
    if (w.relaysock->bytesToWrite() + bytes.size() > RelayBus::kMaxBacklogBytes) {
        if (!relaybacklogreported) {
            relaybacklogreported = true;
            debugconsole(
                QStringLiteral("TAVRO DV: the relay server is not reading; notices are dropped"));
        }
        return;
    }
    relaybacklogreported = false;
    w.relaysock->write(bytes);
}

void Globals::relayNotice(const QString &command, const QStringList &arguments)
{
    relay(
        RelayBus::line(QStringList{QStringLiteral("AIR"), channelid, mymac, command} + arguments));
}

void Globals::parserelay()
{
    if (relayparsing) {
        return; // called from inside a command: the running loop cuts the new bytes too
    }
    relayparsing = true;
    // Lines are cut from pos on and the consumed bytes removed once at the end, so a read of many
    // short lines costs one pass over the buffer. Commands only ever append to the buffer.
    qsizetype pos = 0;
    while (!relayheld) {
        const qsizetype lf = myrelaybuffer.indexOf('\n', pos);
        if (lf < 0) {
            break;
        }
        const qsizetype length = lf - pos;
        const bool tooLong = relaydiscarding || length > RelayBus::kMaxLineBytes;
        if (tooLong && !relaydiscarding) {
            reportDroppedLine();
        }
        relaydiscarding = false;
        const QByteArray line = tooLong ? QByteArray() : myrelaybuffer.mid(pos, length);
        pos = lf + 1;
        if (!line.isEmpty() && sync) {
            docommand(QString::fromUtf8(line));
        }
    }
    myrelaybuffer.remove(0, pos);
    // Held for a LOAD, whole lines wait in the buffer up to a bound; otherwise it holds only the
    // line still coming.
    if (myrelaybuffer.size() > (relayheld ? RelayBus::kMaxHeldBytes : RelayBus::kMaxLineBytes)) {
        if (relayheld) {
            debugconsole(QStringLiteral("TAVRO DV: Relay lines dropped while a schedule was read"));
        } else if (!relaydiscarding) {
            // A peer that never ends its line: drop what came and the rest of it up to its LF.
            reportDroppedLine();
        }
        relaydiscarding = !myrelaybuffer.endsWith('\n');
        myrelaybuffer.clear();
    }
    relayparsing = false;
}

void Globals::docommand(const QString &line)
{
    const QStringList field = line.split(u'\t');
    // Fields 2 and 3 are read for every line of this channel: shorter lines are ignored.
    if (field.size() < 4 || !same(field[0], QStringLiteral("AIR")) || !same(field[1], channelid)
        || same(field[2], mymac)) {
        return;
    }
    for (const Command &command : kCommands) {
        if (same(field[3], QString::fromUtf16(command.word))) {
            if (field.size() >= command.fields) {
                command.run(field);
            }
            return;
        }
    }
}
