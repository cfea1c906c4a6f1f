#pragma once

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <ctime>
#include <memory>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

// How long the main thread goes without serving socket input: a loopback TCP connection on
// 127.0.0.1 (a port the system picks) whose receiving end always holds an unread byte, watched by a
// socket notifier. Input that is never read keeps the notifier due, so it fires at every turn of
// the event loop that serves sockets; the longest stretch between two firings is measured in wall
// time and in the main thread's own CPU time, which other processes on a busy machine do not
// lengthen.
class LoopGaps
{
public:
    LoopGaps()
    {
        sockaddr_in address{};
        const int listener = listenOnLoopback(&address);
        if (listener < 0) {
            return;
        }
        m_writer = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_writer >= 0
            && ::connect(m_writer, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0) {
            m_reader = ::accept(listener, nullptr, nullptr);
        }
        ::close(listener);
        const char ping = 'p';
        if (m_reader < 0 || ::write(m_writer, &ping, 1) != 1) {
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(m_reader, QSocketNotifier::Read);
        m_notifier->setEnabled(false);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { served(); });
    }

    ~LoopGaps()
    {
        m_notifier.reset();
        for (int fd : {m_reader, m_writer}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    LoopGaps(const LoopGaps &) = delete;
    LoopGaps &operator=(const LoopGaps &) = delete;

    bool ready() const { return m_notifier != nullptr; }

    // Starts measuring from now, forgetting what was measured before.
    void start()
    {
        m_longestCpuMs = 0;
        m_longestWallMs = 0;
        m_longestWallFromNs = m_longestWallToNs = m_lastNs = steadyNs();
        m_longestCpuFromNs = m_longestCpuToNs = m_lastNs;
        m_longestCpuCore = -1;
        m_turns = 0;
        m_wall.start();
        m_lastCpuMs = threadCpuMs();
        m_lastWallMs = 0;
        m_notifier->setEnabled(true);
    }

    // Stops measuring; the stretch since the last firing counts too.
    void stop()
    {
        served();
        m_notifier->setEnabled(false);
    }

    // The longest stretch without socket input served, in ms of the main thread's CPU time.
    double longestCpuMs() const { return m_longestCpuMs; }

    // When that longest stretch in CPU time began and ended, on the steady clock (ns), and the core
    // the thread ran on as it ended. A virtual machine's host that holds the core counts as CPU
    // time of the thread that was running there: only a stall of that core explains a long one.
    qint64 longestCpuFromNs() const { return m_longestCpuFromNs; }

    qint64 longestCpuToNs() const { return m_longestCpuToNs; }

    int longestCpuCore() const { return m_longestCpuCore; }

    // The same in wall time.
    double longestWallMs() const { return m_longestWallMs; }

    // When that longest stretch in wall time began and ended, on the steady clock (ns).
    qint64 longestWallFromNs() const { return m_longestWallFromNs; }

    qint64 longestWallToNs() const { return m_longestWallToNs; }

    // How many times socket input was served.
    long turns() const { return m_turns; }

    // A socket listening on 127.0.0.1 at a port the system picks, written to address; -1 when
    // none can be had.
    static int listenOnLoopback(sockaddr_in *address)
    {
        *address = sockaddr_in{};
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(*address);
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener >= 0
            && (::bind(listener, reinterpret_cast<sockaddr *>(address), sizeof(*address)) != 0
                || ::listen(listener, 1) != 0
                || ::getsockname(listener, reinterpret_cast<sockaddr *>(address), &length) != 0)) {
            ::close(listener);
            return -1;
        }
        return listener;
    }

    // CPU time of the calling thread in ms.
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

private:
    void served()
    {
        const double cpu = threadCpuMs();
        const double wall = double(m_wall.nsecsElapsed()) / 1e6;
        const qint64 now = steadyNs();
        if (cpu - m_lastCpuMs > m_longestCpuMs) {
            m_longestCpuMs = cpu - m_lastCpuMs;
            m_longestCpuFromNs = m_lastNs;
            m_longestCpuToNs = now;
            m_longestCpuCore = sched_getcpu();
        }
        if (wall - m_lastWallMs > m_longestWallMs) {
            m_longestWallMs = wall - m_lastWallMs;
            m_longestWallFromNs = m_lastNs;
            m_longestWallToNs = now;
        }
        m_lastCpuMs = cpu;
        m_lastWallMs = wall;
        m_lastNs = now;
        ++m_turns;
    }

    static qint64 steadyNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    int m_reader = -1;
    int m_writer = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QElapsedTimer m_wall;
    double m_lastCpuMs = 0;
    double m_lastWallMs = 0;
    double m_longestCpuMs = 0;
    double m_longestWallMs = 0;
    qint64 m_lastNs = 0;
    qint64 m_longestWallFromNs = 0;
    qint64 m_longestWallToNs = 0;
    qint64 m_longestCpuFromNs = 0;
    qint64 m_longestCpuToNs = 0;
    int m_longestCpuCore = -1;
    long m_turns = 0;
};
