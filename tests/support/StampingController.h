#pragma once

#include "platform/media/OutputPriority.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The studio's device controller on a thread of its own at the output's priority, blocked in its
// reads, so it stamps each line as it arrives however busy the program's main thread is: a server
// on 127.0.0.1 at a port the system picks, taking one program at a time. Stamps are the steady
// clock's, in nanoseconds.
class StampingController
{
public:
    struct Line
    {
        QByteArray text; // without its LF
        qint64 ns = 0;
    };

    StampingController()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener >= 0 && ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) == 0
            && ::listen(m_listener, 1) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) == 0) {
            m_port = ntohs(address.sin_port);
            m_thread = std::thread([this] { run(); });
        }
    }

    ~StampingController()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        if (const int client = m_client; client >= 0) {
            ::shutdown(client, SHUT_RDWR);
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
        ::close(m_listener);
    }

    StampingController(const StampingController &) = delete;
    StampingController &operator=(const StampingController &) = delete;

    // 0 when it could not listen.
    quint16 port() const { return m_port; }

    // Every line received so far, with when it arrived.
    std::vector<Line> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

    static qint64 nowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    void run()
    {
        // At the output's priority: a controller starved on a busy machine would stamp late.
        (void)media::useOutputPriority("stamping controller");
        while (!m_stop) {
            m_client = ::accept(m_listener, nullptr, nullptr);
            if (m_client < 0) {
                return;
            }
            QByteArray pending;
            char bytes[4096];
            for (ssize_t n; (n = ::recv(m_client, bytes, sizeof bytes, 0)) > 0;) {
                const qint64 now = nowNs();
                pending.append(bytes, n);
                for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
                    std::lock_guard lock(m_mutex);
                    m_lines.push_back(Line{pending.left(end), now});
                    pending.remove(0, end + 1);
                }
            }
            ::close(m_client.exchange(-1));
        }
    }

    int m_listener = -1;
    std::atomic<int> m_client{-1};
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};
