/*
 * A loopback TCP server with one connection, played by the test. The constructor listens on a port
 * the system picks, accept keeps only the newest client, and read records every byte; with answer
 * on, it also echoes back whole command lines.
 */
#include "tests/support/FakeController.h"

#include "tests/support/RelayHub.h"

#include <QList>

FakeController::FakeController()
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    // Port 0 lets the system pick; the port is kept so listen can take the same one after close.
    if (m_server.listen(QHostAddress::LocalHost, 0)) {
        m_port = m_server.serverPort();
    }
}

FakeController::~FakeController()
{
    close();
}

void FakeController::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        // A newer connection replaces the old one, which is aborted.
        if (m_client) {
            m_client->abort();
            m_client->deleteLater();
        }
        m_client = client;
        QObject::connect(client, &QTcpSocket::readyRead, [this] { read(); });
    }
}

void FakeController::read()
{
    const QByteArray bytes = m_client->readAll();
    m_received += bytes;
    if (!answer) {
        return;
    }
    m_pending += bytes;
    // Only the part up to the last newline is split; the rest waits in m_pending for more bytes.
    const qsizetype end = m_pending.lastIndexOf('\n') + 1;
    const QList<QByteArray> lines = m_pending.left(end).split('\n');
    m_pending.remove(0, end);
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        // Only lines of four tab-separated fields whose second field occurs in SPLKG are echoed,
        // unchanged.
        if (fields.size() == 4 && QByteArray("SPLKG").contains(fields[1])) {
            m_client->write(line + '\n');
        }
    }
}

void FakeController::send(const QByteArray &bytes)
{
    if (m_client) {
        m_client->write(bytes);
        m_client->flush();
    }
}

QByteArray FakeController::waitForBytes(qsizetype size)
{
    waitFor([this, size] { return m_received.size() >= size; });
    return m_received;
}

void FakeController::dropClient()
{
    if (m_client) {
        m_client->disconnectFromHost();
        m_client->deleteLater();
        m_client = nullptr;
    }
}

void FakeController::close()
{
    if (m_client) {
        // Signals are cut before abort, so read never runs for a socket that is being dropped.
        m_client->disconnect();
        m_client->abort();
        m_client->deleteLater();
        m_client = nullptr;
    }
    m_server.close();
}

bool FakeController::listen()
{
    return m_server.listen(QHostAddress::LocalHost, m_port);
}
