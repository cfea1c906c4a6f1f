#include "console/Window1.h"
#include "core/Globals.h"
#include "sync/RelayBus.h"

void Window1::setuprelay()
{
    // Unique connections: every path that uses the socket calls this first.
    connect(relaysock,
            &QTcpSocket::readyRead,
            this,
            &Window1::relaysock_DataAvailable,
            Qt::UniqueConnection);
    connect(relaysock,
            &QTcpSocket::connected,
            this,
            &Window1::relaysock_Connected,
            Qt::UniqueConnection);
    connect(relaysock,
            &QTcpSocket::errorOccurred,
            this,
            &Window1::relaysock_Error,
            Qt::UniqueConnection);
}

void Window1::relayconnect()
{
    setuprelay();
    const QString &address = Globals::get().relayip;
    if (relaysock->state() != QAbstractSocket::UnconnectedState) {
        if (relaysock->peerName() == address && relaysock->peerPort() == relayport) {
            return; // connected or connecting there already
        }
        // The relay address has changed: leave the old server for the new one.
        relaysock->abort();
    }
    relaysock->connectToHost(address, relayport);
}

void Window1::recon_Action()
{
    // Off before the attempt: a failure reported at once arms the timer again.
    recon.setMode(Timer::ModeOff);
    if (Globals::get().userelay) {
        relayconnect();
    }
}

void Window1::relaysock_DataAvailable()
{
    // Read in pieces no longer than a line may be, so the buffer stays bounded.
    Globals &g = Globals::get();
    while (relaysock->bytesAvailable() > 0) {
        g.myrelaybuffer.append(relaysock->read(RelayBus::kMaxLineBytes));
        g.parserelay();
    }
}

void Window1::relaysock_Error()
{
    // A refused connection and a lost one take the same road: retry in 5 s, or at the attempt
    // already due.
    relaysock->abort();
    relaydis->setFillColor(QColor(255, 0, 0));
    recon.startIfOff(Timer::ModeMultiple);
    Catchupbt->hide();
    syncbt->hide();
}

void Window1::relaysock_Connected()
{
    relaydis->setFillColor(QColor(0, 255, 0));
    recon.setMode(Timer::ModeOff);
    Catchupbt->show();
    syncbt->show();
}
