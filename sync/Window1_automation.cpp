// The automation link's socket and its reconnect timer.
#include "console/Window1.h"
#include "core/Globals.h"
#include "sync/Automation.h"
#include "sync/AutomationLine.h"
#include "sync/autowin.h"

namespace {

// The link's error codes as the console reports them.
constexpr int kDisconnected = 102;    // the controller closed a link that was up
constexpr int kFailedToConnect = 103; // an attempt to connect failed

// The code of the socket's last failure: 102 and 103 for the two the console names, otherwise
// Qt's own error number.
int lastErrorCode(const QTcpSocket &socket)
{
    switch (socket.error()) {
    case QAbstractSocket::RemoteHostClosedError:
        return kDisconnected;
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::SocketTimeoutError:
        return kFailedToConnect;
    default:
        return static_cast<int>(socket.error());
    }
}

void setLamp(const QColor &color)
{
    if (autowin *panel = autowin::opened()) {
        panel->autocondis->setFillColor(color);
    }
}

} // namespace

void Window1::autoconnect()
{
    const Automation &a = Automation::get();
    if (autosocket->state() != QAbstractSocket::UnconnectedState) {
        autosocket->abort(); // a socket left over from the failed link
    }
    autosocket->connectToHost(a.autoaddress, static_cast<quint16>(a.autoport));
}

void Window1::autosocket_Connected()
{
    setLamp(QColor(0, 255, 0));
    Automation::get().autosockconnected = true;
}

void Window1::autosocket_Error()
{
    const int code = lastErrorCode(*autosocket);
    QString text;
    switch (code) {
    case kDisconnected:
        text = QStringLiteral("TAVRO DV Error: Automation socket Disconnected ");
        break;
    case kFailedToConnect:
        text = QStringLiteral("TAVRO DV Error: Automation socket Failed to Reconnect ");
        break;
    default:
        text = QStringLiteral("TAVRO DV Error: Automation socket Error ");
        break;
    }
    const QString address =
        autosocket->peerName().isEmpty() ? Automation::get().autoaddress : autosocket->peerName();
    Globals::get().debugconsole(text, QString::number(code) + u' ' + address);
    Automation::get().autosockconnected = false;
    setLamp(QColor(255, 0, 0));
    reconauto.startIfOff(Timer::ModeSingle); // an attempt already due is not pushed back
}

void Window1::autosocket_DataAvailable()
{
    // Read in pieces no longer than a line may be, so the buffer stays bounded.
    Automation &a = Automation::get();
    while (autosocket->bytesAvailable() > 0) {
        a.myautobuffer.append(autosocket->read(AutomationLine::kMaxLineBytes));
        a.parsebuffer();
    }
}

void Window1::reconauto_Action()
{
    // Off before the attempt: a failure reported at once arms the timer again.
    reconauto.setMode(Timer::ModeOff);
    if (Automation::get().automationon) {
        autoconnect();
    }
}
