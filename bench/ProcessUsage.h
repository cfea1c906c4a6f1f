#pragma once

#include <QFile>

#include <malloc.h>
#include <sys/resource.h>

// What the benchmarks measure of a process: CPU seconds and resident memory.
namespace ProcessUsage {

// User and system CPU seconds of this process (RUSAGE_SELF) or of its finished children.
inline double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Resident memory of this process in MB; 0 when it cannot be read.
inline double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

// Heap in use (every malloc arena, small blocks and mapped ones) in MB: what RSS holds of live
// allocations, as against pages the allocator keeps or other mappings.
inline double heapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1048576.0;
}

} // namespace ProcessUsage
