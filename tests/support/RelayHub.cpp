/*
 * Runs a loopback relay and the stations that talk through it. RelayHub accepts clients and pass()
 * copies each client's incoming bytes to the others. joinRelay points the program's Globals and
 * main window at the hub. ScriptedStation is a second client driven by the test: roundTrip sends a
 * REFRESH and reads lines up to the STATUS answer. Sockets only move while waitFor runs the event
 * loop.
 */
#include "tests/support/RelayHub.h"

#include "console/Window1.h"
#include "core/Globals.h"

#include <QTest>

bool waitFor(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 10000);
}

bool joinRelay(RelayHub &hub)
{
    Globals &g = Globals::get();
    g.channelid = QStringLiteral("1");
    g.mymac = QStringLiteral("WS");
    g.sync = true;
    g.userelay = true;
    g.relayip = QStringLiteral("127.0.0.1");
    Window1 &w = Window1::get();
    w.relayport = hub.port();
    w.relayconnect();
    return waitFor([&] {
        return w.relaysock->state() == QAbstractSocket::ConnectedState && hub.clientCount() == 1;
    });
}

RelayHub::RelayHub()
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    // Port 0 lets the system pick a free port. If listening fails, m_port stays 0.
    if (m_server.listen(QHostAddress::LocalHost, 0)) {
        m_port = m_server.serverPort();
    }
}

RelayHub::~RelayHub()
{
    close();
}

void RelayHub::close()
{
    for (QTcpSocket *client : std::as_const(m_clients)) {
        // The signal connections are dropped first, because abort() can emit disconnected, whose
        // handler would remove from m_clients while this loop walks it and queue the socket's
        // deletion a second time.
        client->disconnect();
        client->abort();
        client->deleteLater();
    }
    m_clients.clear();
    m_server.close();
}

bool RelayHub::listen()
{
    // The old port is reused so that clients configured with port() can connect again.
    return m_server.listen(QHostAddress::LocalHost, m_port);
}

void RelayHub::accept()
{
    // One newConnection signal may stand for several pending clients, so all of them are taken.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        m_clients.append(client);
        QObject::connect(client, &QTcpSocket::readyRead, [this, client] { pass(client); });
        QObject::connect(client, &QTcpSocket::disconnected, [this, client] {
            m_clients.removeAll(client);
            client->deleteLater();
        });
    }
}

void RelayHub::pass(QTcpSocket *from)
{
    // Bytes are passed on in the chunks they arrived in, not as whole lines, so a line may reach
    // the other clients in pieces.
    const QByteArray bytes = from->readAll();
    for (QTcpSocket *client : std::as_const(m_clients)) {
        if (client != from || echo) {
            client->write(bytes);
        }
    }
}

ScriptedStation::ScriptedStation(RelayHub &hub)
    : m_socket(std::make_unique<QTcpSocket>())
{
    // Clients are counted before connecting, so the wait ends only once the hub has accepted this
    // socket.
    const int before = hub.clientCount();
    m_socket->connectToHost(QHostAddress::LocalHost, hub.port());
    waitFor([&] { return hub.clientCount() > before; });
}

void ScriptedStation::send(const QByteArray &bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

QByteArray ScriptedStation::nextLine()
{
    // Reads accumulate until an LF is present. On timeout the buffer may still hold no LF, and the
    // empty return below follows.
    waitFor([this] {
        m_received += m_socket->readAll();
        return m_received.contains('\n');
    });
    const qsizetype lf = m_received.indexOf('\n');
    if (lf < 0) {
        return {};
    }
    const QByteArray line = m_received.left(lf);
    // Only the line and its LF are consumed. Anything after stays for the next call.
    m_received.remove(0, lf + 1);
    return line;
}

QByteArray ScriptedStation::roundTrip(const QByteArray &workstation)
{
    QList<QByteArray> before;
    return roundTrip(workstation, before);
}

QList<QByteArray> ScriptedStation::linesBeforeStatus(const QByteArray &workstation)
{
    QList<QByteArray> before;
    roundTrip(workstation, before);
    return before;
}

QByteArray ScriptedStation::roundTrip(const QByteArray &workstation, QList<QByteArray> &before)
{
    // The request is a tab-separated line of the form AIR, channel 1, workstation, REFRESH.
    send("AIR\t1\t" + workstation + "\tREFRESH\n");
    for (;;) {
        const QByteArray line = nextLine();
        // The loop stops at the first line containing a tab-delimited STATUS field. It also stops
        // on an empty line, which is what nextLine returns on timeout.
        if (line.isEmpty() || line.contains("\tSTATUS\t")) {
            return line;
        }
        before << line;
    }
}

QStringList ScriptedStation::noticesBeforeStatus(const QByteArray &workstation)
{
    QStringList lines;
    for (const QByteArray &line : linesBeforeStatus(workstation)) {
        lines << QString::fromUtf8(line);
    }
    return lines;
}
