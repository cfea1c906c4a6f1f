#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// The studio's device controller, played by a test: a server on 127.0.0.1 at a port the system
// picks, taking one program at a time. It keeps every byte the program writes and, when answer is
// on, reports each command back as the state line a controller sends once it has obeyed.
class FakeController
{
public:
    FakeController();
    ~FakeController();
    FakeController(const FakeController &) = delete;
    FakeController &operator=(const FakeController &) = delete;

    quint16 port() const { return m_port; }

    bool hasClient() const { return m_client != nullptr; }

    // Writes bytes to the program.
    void send(const QByteArray &bytes);
    // Waits until the program has written at least size bytes in all; returns all it wrote.
    QByteArray waitForBytes(qsizetype size);

    // What the program has written so far, and forgetting it.
    const QByteArray &received() const { return m_received; }

    void clearReceived() { m_received.clear(); }

    // Closes the program's connection from this side.
    void dropClient();
    // Drops the client and stops listening; listen() takes the same port again.
    void close();
    [[nodiscard]] bool listen();

    bool answer = false;

private:
    void accept();
    void read();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_received;
    QByteArray m_pending; // the part of a line not yet ended, for the answers
    quint16 m_port = 0;
};
