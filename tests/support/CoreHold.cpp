/*
 * Takes one core away from the program on Linux. pin ties a named thread of this process to a
 * core, keepOff moves another process's threads off it, and hold spins a real-time thread there
 * for a span. spareCore picks the core to use, and every helper reports failure through why and a
 * false return.
 */
#include "tests/support/CoreHold.h"

#include "platform/media/ProgramTimeline.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/types.h>
#include <thread>

bool CoreHold::pin(const QString &threadName, int cpu, QString *why)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    // Each entry under /proc/self/task is a thread id; its comm file holds the thread's name
    // followed by a newline, hence the trim.
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly)
            || QString::fromUtf8(comm.readAll()).trimmed() != threadName) {
            continue;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        // Given a thread id, sched_setaffinity moves only that thread; the first thread with the
        // name is held and the search ends there.
        if (sched_setaffinity(pid_t(tid.toInt()), sizeof one, &one) != 0) {
            *why = QStringLiteral("the thread %1 cannot be held to core %2: %3")
                       .arg(threadName)
                       .arg(cpu)
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        return true;
    }
    *why = QStringLiteral("no thread named %1").arg(threadName);
    return false;
}

bool CoreHold::keepOff(qint64 pid, int cpu, QString *why)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList tids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // An empty list means the process's task directory could not be read, which is reported as no
    // process.
    if (tids.isEmpty()) {
        *why = QStringLiteral("no process %1").arg(pid);
        return false;
    }
    for (const QString &tid : tids) {
        cpu_set_t cores;
        if (sched_getaffinity(pid_t(tid.toInt()), sizeof cores, &cores) != 0) {
            continue; // gone meanwhile
        }
        // Removes only cpu from each thread's current set and keeps any other limits it had; a
        // thread bound to cpu alone would be left with none, and that case fails instead.
        CPU_CLR(cpu, &cores);
        if (CPU_COUNT(&cores) == 0
            || sched_setaffinity(pid_t(tid.toInt()), sizeof cores, &cores) != 0) {
            *why = QStringLiteral("thread %1 of process %2 cannot be kept off core %3: %4")
                       .arg(tid)
                       .arg(pid)
                       .arg(cpu)
                       .arg(CPU_COUNT(&cores) == 0 ? QStringLiteral("it runs on no other")
                                                   : QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

bool CoreHold::hold(int cpu, int ms, qint64 *fromNs, qint64 *toNs, QString *why)
{
    int refused = 0;
    std::thread spinner([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        // Above the program's output threads and the witness (8 above the lowest), as the host's
        // own work is.
        sched_param above{};
        above.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
        refused = pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        // The pthread calls return an error number instead of setting errno; the priority is tried
        // only once the core is set, so the first error is kept.
        refused =
            refused != 0 ? refused : pthread_setschedparam(pthread_self(), SCHED_FIFO, &above);
        if (refused != 0) {
            return;
        }
        *fromNs = media::steadyNowNs();
        // A busy loop with no sleep, so the core stays occupied for the whole ms.
        while (media::steadyNowNs() < *fromNs + qint64(ms) * 1000000) {
        }
        *toNs = media::steadyNowNs();
    });
    // hold blocks until the spin ends; fromNs and toNs are written by the spinner before join
    // returns, and are left untouched when it was refused.
    spinner.join();
    if (refused != 0) {
        *why = QStringLiteral("no real-time priority to hold core %1 with: %2")
                   .arg(cpu)
                   .arg(QString::fromLocal8Bit(std::strerror(refused)));
        return false;
    }
    return true;
}

int CoreHold::spareCore()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0 || CPU_COUNT(&cores) < 2) {
        return -1;
    }
    int last = -1;
    // Scans every possible core number and keeps the last one set: with cores 0 to 3 allowed it
    // returns 3.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        last = CPU_ISSET(cpu, &cores) ? cpu : last;
    }
    return last;
}
