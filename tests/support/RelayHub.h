#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

// Runs the event loop until done() holds or a generous limit passes; returns done().
bool waitFor(const std::function<bool()> &done);

// A relay server for tests, on 127.0.0.1 at a port the system picks: whatever one client writes
// goes on to the others as it arrives (back to its sender too when echo is on).
class RelayHub
{
public:
    RelayHub();
    ~RelayHub();
    RelayHub(const RelayHub &) = delete;
    RelayHub &operator=(const RelayHub &) = delete;

    quint16 port() const { return m_port; }

    int clientCount() const { return static_cast<int>(m_clients.size()); }

    // Drops every client and stops listening.
    void close();
    // Listens again on the same port.
    [[nodiscard]] bool listen();

    bool echo = false;

private:
    void accept();
    void pass(QTcpSocket *from);

    QTcpServer m_server;
    QList<QTcpSocket *> m_clients;
    quint16 m_port = 0;
};

// Puts the program on the bus as station "WS" of channel "1", sync on, and connects the main
// window's relay socket to hub; true once the hub has taken it on.
[[nodiscard]] bool joinRelay(RelayHub &hub);

// Another station on the bus, played by the test: writes lines and keeps the lines that reach it.
class ScriptedStation
{
public:
    // Connects to the hub and waits until the hub has taken it on.
    explicit ScriptedStation(RelayHub &hub);

    void send(const QByteArray &bytes);
    // Waits for the next whole line and returns it without its LF; empty when none came.
    QByteArray nextLine();
    // Asks the program on channel "1" for its state and waits for the answer, so every line sent
    // before has been handled by then. Returns the answer (the STATUS line without its LF).
    QByteArray roundTrip(const QByteArray &workstation);
    // The same round trip, returning the lines that came before the answer.
    QList<QByteArray> linesBeforeStatus(const QByteArray &workstation);
    // The same lines as text: the program's notices since the last look.
    QStringList noticesBeforeStatus(const QByteArray &workstation);

private:
    QByteArray roundTrip(const QByteArray &workstation, QList<QByteArray> &before);

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
};
