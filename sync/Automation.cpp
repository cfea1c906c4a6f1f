// The module Automation: its accessor, the automation link's writer and reader, and the panel
// updaters that show the device state the controller reports.
#include "sync/Automation.h"

#include "console/ColorBT.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "sync/AutomationLine.h"
#include "sync/autowin.h"

#include <memory>
#include <unistd.h>

namespace {

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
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

void reportDroppedLine()
{
    Globals::get().debugconsole(QStringLiteral("TAVRO DV: Automation line over 4 KiB dropped"));
}

// Whether a received number lies in [low, high]; one outside is reported and its line ignored.
bool inRange(qint64 number, int low, int high, const QString &line)
{
    if (number >= low && number <= high) {
        return true;
    }
    Globals::get().debugconsole(
        QStringLiteral("TAVRO DV: Automation line ignored, value out of range: "), printable(line));
    return false;
}

// A state field of the controller's lines: 1 on, 0 off; anything else is out of range.
constexpr int kOff = 0;
constexpr int kOn = 1;

} // namespace

Automation::Automation()
    : m_cues(std::make_shared<media::FrameCues>(AutomationLine::kMaxBacklogBytes))
{}

Automation::~Automation() = default;

bool Automation::attachlink()
{
    if (!linkup()) {
        m_cues->attach(-1);
        return false;
    }
    if (!m_cues->attached()) {
        // Its own descriptor of the link's socket: the output's clock thread writes to it while
        // the main thread reads through the socket.
        const int socket = ::dup(int(Window1::get().autosocket->socketDescriptor()));
        if (socket < 0) {
            return false;
        }
        m_cues->attach(socket);
    }
    return true;
}

void Automation::droplink()
{
    m_cues->attach(-1);
}

bool Automation::linkup() const
{
    // The flag follows the socket's events; the state covers a link being closed and opened again
    // (a change of controller address) before those events arrive.
    return autosockconnected && Window1::exists()
           && Window1::get().autosocket->state() == QAbstractSocket::ConnectedState;
}

bool Automation::sendline(const QString &line)
{
    if (!linkup()) {
        return false;
    }
    if (m_outputfires) {
        // The output writes the events: every line goes the same way, so none overtakes another.
        return attachlink() && wrote(m_cues->writeNow(linebytes(line)));
    }
    QTcpSocket &socket = *Window1::get().autosocket;
    const QByteArray bytes = linebytes(line);
    if (socket.bytesToWrite() + bytes.size() > AutomationLine::kMaxBacklogBytes) {
        return wrote(media::FrameCues::Outcome::Backlog);
    }
    socket.write(bytes);
    return wrote(media::FrameCues::Outcome::Written);
}

bool Automation::wrote(media::FrameCues::Outcome outcome)
{
    if (outcome == media::FrameCues::Outcome::Backlog) {
        if (!autobacklogreported) {
            autobacklogreported = true;
            Globals::get().debugconsole(QStringLiteral(
                "TAVRO DV: the automation server is not reading; commands are dropped"));
        }
        return false;
    }
    autobacklogreported = false;
    return outcome == media::FrameCues::Outcome::Written;
}

QByteArray Automation::linebytes(const QString &line)
{
    QByteArray bytes = line.toUtf8();
    return bytes.replace('\r', ' ').replace('\n', ' ').append('\n');
}

bool Automation::sendcommand(const QString &letter, const QString &field2, const QString &field3)
{
    return sendline(AutomationLine::line(Globals::get().channelid, letter, field2, field3));
}

void Automation::parsebuffer()
{
    // Every complete line leaves the buffer before any is applied: whatever a line leads to, it
    // cannot be read twice.
    const qsizetype end = myautobuffer.lastIndexOf('\n') + 1;
    const QList<QByteArray> lines = myautobuffer.left(end).split('\n');
    myautobuffer.remove(0, end);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) { // the piece after the last LF is empty
        const bool tooLong = autodiscarding || lines[i].size() > AutomationLine::kMaxLineBytes;
        if (tooLong && !autodiscarding) {
            reportDroppedLine();
        }
        autodiscarding = false;
        if (tooLong) {
            continue;
        }
        myline = QString::fromUtf8(lines[i]);
        mycommand = myline.split(u'\t');
        if (mycommand.size() != 4 || !same(mycommand[0], Globals::get().channelid)) {
            continue;
        }
        const QString letter = mycommand[1].toUpper();
        const qint64 number = AutomationLine::value(mycommand[2]);
        const qint64 state = AutomationLine::value(mycommand[3]);
        if (letter == u"S" || letter == u"P") {
            if (!inRange(number, 1, 12, myline)) {
                continue;
            }
            const int n = static_cast<int>(number);
            if (letter == u"S") {
                setswitch_bt(n);
                curprogram = n;
            } else {
                setpreview_bt(n);
                curpreview = n;
            }
        } else if (letter == u"L") {
            if (!inRange(number, 1, 10, myline) || !inRange(state, kOff, kOn, myline)) {
                continue;
            }
            setlogo_bt(static_cast<int>(number), state == kOn);
            curlogos[number] = static_cast<int>(state);
        } else if (letter == u"K") {
            if (!inRange(number, kOff, kOn, myline) || !inRange(state, kOff, kOn, myline)) {
                continue;
            }
            setdsk_bt(QString::number(number));
            setlogokey_bt(QString::number(state));
            curdskstate = static_cast<int>(number);
            curlogokeystate = static_cast<int>(state);
        } else if (letter == u"G") {
            if (!inRange(number, 0, 7, myline) || !inRange(state, kOff, kOn, myline)) {
                continue;
            }
            setgpi_bt(static_cast<int>(number), state == kOn);
            curgpis[number] = static_cast<int>(state);
        }
    }
    if (myautobuffer.size() > AutomationLine::kMaxLineBytes) {
        // A controller that never ends its line: drop what came and the rest of it up to its LF.
        if (!autodiscarding) {
            reportDroppedLine();
        }
        myautobuffer.clear();
        autodiscarding = true;
    }
}

void Automation::setswitch_bt(int n)
{
    if (autowin *panel = autowin::opened()) {
        panel->setswitcherbt(n);
    }
}

void Automation::setpreview_bt(int n)
{
    if (autowin *panel = autowin::opened()) {
        panel->setpreviewbt(n);
    }
}

void Automation::setlogo_bt(int n, bool on)
{
    if (autowin *panel = autowin::opened()) {
        panel->setlogobt(n, on ? kOn : kOff);
    }
}

void Automation::setgpi_bt(int g, bool on)
{
    if (autowin *panel = autowin::opened()) {
        panel->setgpibt(g + 1, on ? kOn : kOff); // box g shows GPI number g
    }
}

void Automation::setdsk_bt(const QString &s)
{
    if (autowin *panel = autowin::opened()) {
        panel->DskOnOff->setstate(s == u"1" ? kOn : kOff);
    }
}

void Automation::setlogokey_bt(const QString &s)
{
    if (autowin *panel = autowin::opened()) {
        panel->LogoOnOff->setstate(s == u"1" ? kOn : kOff);
    }
}
