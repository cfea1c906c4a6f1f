#pragma once

#include "tests/support/LoopGaps.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <thread>
#include <vector>

// A peer of the program on 127.0.0.1 (at a port the system picks), on a thread of its own: once the
// program has connected, it writes first, then line every few ms, and drains what the program
// writes back. It measures how long each line waits unread in the program's socket: from just
// before it is written to the turn of the main thread's event loop that reads it (the socket's read
// notifier firing, when the socket takes all the system holds for it), in wall time and in the main
// thread's CPU time, which other processes on a busy machine do not lengthen.
class SocketPeer : public QObject
{
public:
    SocketPeer(QByteArray first, QByteArray line, std::chrono::milliseconds every)
        : m_first(std::move(first))
        , m_line(std::move(line))
        , m_every(every)
        , m_mainThread(pthread_self())
    {
        sockaddr_in address{};
        m_listener = LoopGaps::listenOnLoopback(&address);
        m_port = m_listener < 0 ? 0 : ntohs(address.sin_port);
        if (m_listener >= 0) {
            m_thread = std::thread([this] { run(); });
        }
    }

    ~SocketPeer() override
    {
        stop();
        if (m_listener >= 0) {
            ::close(m_listener);
        }
    }

    SocketPeer(const SocketPeer &) = delete;
    SocketPeer &operator=(const SocketPeer &) = delete;

    // 0 when no port could be had.
    quint16 port() const { return m_port; }

    // Whether the program's connection has been taken.
    bool connected() const { return m_connected; }

    // Starts measuring on the program's end of the connection (main thread).
    void watch(const QTcpSocket &socket)
    {
        m_watched = socket.socketDescriptor();
        QCoreApplication::instance()->installEventFilter(this);
        m_writing = true;
    }

    // Stops writing and measuring (main thread): a line still unread counts with its wait so far.
    void stop()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        const std::lock_guard lock(m_mutex);
        for (std::size_t i = m_read; i < m_sent.size(); ++i) {
            keepWait(m_sent[i], std::chrono::steady_clock::now(), LoopGaps::threadCpuMs());
        }
    }

    struct Waits
    {
        int written = 0; // lines
        int read = 0;    // before stop()
        double longestWallMs = 0;
        double longestCpuMs = 0;
        // The wait of the longest CPU time, on the steady clock (ns), and the core the main thread
        // ran on as it ended (a stall of that core explains it).
        qint64 longestCpuFromNs = 0;
        qint64 longestCpuToNs = 0;
        int longestCpuCore = -1;
    };

    Waits waits() const
    {
        const std::lock_guard lock(m_mutex);
        Waits w;
        w.written = int(m_sent.size());
        w.read = int(m_read);
        w.longestWallMs = m_longestWallMs;
        w.longestCpuMs = m_longestCpuMs;
        w.longestCpuFromNs = m_longestCpuFromNs;
        w.longestCpuToNs = m_longestCpuToNs;
        w.longestCpuCore = m_longestCpuCore;
        return w;
    }

protected:
    // Main thread: the program's socket is about to read all the system holds for it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *notifier = qobject_cast<QSocketNotifier *>(watched);
        if (event->type() != QEvent::SockAct || !notifier || notifier->socket() != m_watched
            || notifier->type() != QSocketNotifier::Read) {
            return false;
        }
        int waiting = 0;
        if (::ioctl(int(m_watched), FIONREAD, &waiting) != 0) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        const double cpu = LoopGaps::threadCpuMs();
        const std::lock_guard lock(m_mutex);
        m_bytesRead += waiting;
        for (; m_read < m_sent.size() && m_sent[m_read].end <= m_bytesRead; ++m_read) {
            keepWait(m_sent[m_read], now, cpu);
        }
        return false;
    }

private:
    struct Sent
    {
        qint64 end = 0; // bytes written up to the end of the line
        std::chrono::steady_clock::time_point wall;
        double cpuMs = 0; // the main thread's CPU time
    };

    static qint64 steadyNs(std::chrono::steady_clock::time_point t)
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    }

    // A line read (or still unread) at now, when the main thread's CPU time was cpuMs.
    void keepWait(const Sent &line, std::chrono::steady_clock::time_point now, double cpuMs)
    {
        m_longestWallMs = std::max(
            m_longestWallMs, std::chrono::duration<double, std::milli>(now - line.wall).count());
        if (cpuMs - line.cpuMs > m_longestCpuMs) {
            m_longestCpuMs = cpuMs - line.cpuMs;
            m_longestCpuFromNs = steadyNs(line.wall);
            m_longestCpuToNs = steadyNs(now);
            m_longestCpuCore = sched_getcpu();
        }
    }

    double mainCpuMs() const
    {
        clockid_t id{};
        timespec t{};
        if (pthread_getcpuclockid(m_mainThread, &id) != 0 || clock_gettime(id, &t) != 0) {
            return 0;
        }
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

    void run()
    {
        const int program = ::accept(m_listener, nullptr, nullptr);
        if (program < 0) {
            return;
        }
        m_connected = true;
        while (!m_writing && !m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a poll step
        }
        qint64 written = 0;
        auto next = std::chrono::steady_clock::now();
        for (bool firstLine = true; !m_stop; firstLine = false) {
            const QByteArray &bytes = firstLine ? m_first : m_line;
            {
                const std::lock_guard lock(m_mutex);
                m_sent.push_back(
                    {written + bytes.size(), std::chrono::steady_clock::now(), mainCpuMs()});
            }
            if (::write(program, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
                break;
            }
            written += bytes.size();
            char answer[65536];
            while (::recv(program, answer, sizeof(answer), MSG_DONTWAIT) > 0) {
            }
            // A peer that was held up goes on at its pace, without a burst of lines.
            next = std::max(next + m_every, std::chrono::steady_clock::now());
            std::this_thread::sleep_until(next);
        }
        ::close(program);
    }

    QByteArray m_first;
    QByteArray m_line;
    std::chrono::milliseconds m_every;
    pthread_t m_mainThread;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_writing{false};
    std::atomic<bool> m_stop{false};
    qintptr m_watched = -1;

    mutable std::mutex m_mutex;
    std::vector<Sent> m_sent;
    std::size_t m_read = 0;
    qint64 m_bytesRead = 0; // main thread only
    double m_longestWallMs = 0;
    double m_longestCpuMs = 0;
    qint64 m_longestCpuFromNs = 0;
    qint64 m_longestCpuToNs = 0;
    int m_longestCpuCore = -1;
};
