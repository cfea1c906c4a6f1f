/*
 * Records a one-pixel-high strip of the X screen over time through an ffmpeg x11grab child
 * process. Each raw grey row arriving on its stdout becomes one number through the caller's
 * reader. The showinfo lines on its stderr give each grab's wall-clock time, which is converted to
 * the steady clock. Two threads fill m_values and m_takenNs under m_mutex, and grabs() pairs them
 * by index. stop() ends the child before joining the threads, whose reads then see end of file.
 */
#include "tests/support/ScreenGrab.h"

#include "platform/media/ProgramTimeline.h"

#include <QByteArray>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

ScreenGrab::~ScreenGrab()
{
    stop();
}

// Gives wall time minus steady time, read once per start. For example, a wall clock of 1000 s
// against a steady clock of 5 s gives 995 s, so a grab stamped at 1002 s wall maps to 7 s steady.
qint64 ScreenGrab::wallToSteadyNs()
{
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    return qint64(wall.tv_sec) * 1000000000 + wall.tv_nsec - media::steadyNowNs();
}

bool ScreenGrab::start(QRect line, Reader reader, QString *why)
{
    stop();
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        *why = QStringLiteral("no X display to grab");
        return false;
    }
    m_reader = std::move(reader);
    m_values.clear();
    m_takenNs.clear();
    m_wallToSteadyNs = wallToSteadyNs();
    // For a line at (10, 300) of width 640 on ":0", this gives -video_size 640x1 and -i
    // ":0+10,300".
    const QByteArray size = QByteArray::number(line.width()) + "x1";
    const QByteArray input =
        display + "+" + QByteArray::number(line.x()) + "," + QByteArray::number(line.y());
    const QByteArray rate = QByteArray::number(kRateHz);
    // gray makes each frame exactly width bytes. passthrough neither drops nor duplicates frames,
    // keeping row i matched with showinfo frame i. -copyts keeps the wall-clock timestamps, and
    // flush_packets sends each row to the pipe at once.
    std::vector<QByteArray> args = {"ffmpeg",      "-nostdin",
                                    "-loglevel",   "info",
                                    "-nostats",    "-hide_banner",
                                    "-f",          "x11grab",
                                    "-draw_mouse", "0",
                                    "-framerate",  rate,
                                    "-video_size", size,
                                    "-i",          input,
                                    "-copyts",     "-vf",
                                    "showinfo",    "-pix_fmt",
                                    "gray",        "-fps_mode",
                                    "passthrough", "-f",
                                    "rawvideo",    "-flush_packets",
                                    "1",           "-"};
    std::vector<char *> argv;
    for (QByteArray &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int fds[2];
    int reportFds[2];
    // O_CLOEXEC keeps these ends out of other children. The dup2 onto stdout and stderr in the
    // child gives descriptors without that flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *why = QStringLiteral("no pipe for the grab");
        return false;
    }
    if (pipe2(reportFds, O_CLOEXEC) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        *why = QStringLiteral("no pipe for the grab");
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, reportFds[1], STDERR_FILENO);
    // The grabber at the real-time priority the program's output threads take, where the system
    // allows it: a grab starved on a busy machine would be stamped late and make a picture shown
    // on time look late. Elsewhere it runs as any process.
    posix_spawnattr_t realTime;
    posix_spawnattr_init(&realTime);
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_RR);
    posix_spawnattr_setschedpolicy(&realTime, SCHED_RR);
    posix_spawnattr_setschedparam(&realTime, &priority);
    posix_spawnattr_setflags(&realTime, POSIX_SPAWN_SETSCHEDULER);
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, "ffmpeg", &actions, &realTime, argv.data(), environ);
    // posix_spawnp returns the error number directly; EPERM means real-time scheduling is not
    // allowed, so the spawn is retried with default attributes.
    if (failed == EPERM) {
        failed = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    }
    posix_spawnattr_destroy(&realTime);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ::close(reportFds[1]);
    if (failed != 0) {
        ::close(fds[0]);
        ::close(reportFds[0]);
        *why = QStringLiteral("the ffmpeg tool could not be started");
        return false;
    }
    m_pid = pid;
    m_fd = fds[0];
    m_reportFd = reportFds[0];
    m_thread = std::thread([this, width = line.width()] { readLoop(m_fd, width); });
    m_reportThread = std::thread([this] { reportLoop(m_reportFd); });
    return true;
}

// The grab's own thread: whole lines, each stamped as it comes.
void ScreenGrab::readLoop(int fd, int width)
{
    // A read may return part of a row, so bytes are accumulated until a full width has arrived.
    std::vector<unsigned char> line(size_t(width), 0);
    size_t filled = 0;
    for (;;) {
        const ssize_t got = ::read(fd, line.data() + filled, line.size() - filled);
        if (got <= 0) {
            return; // the grab ended
        }
        filled += size_t(got);
        if (filled < line.size()) {
            continue;
        }
        filled = 0;
        // The reader runs on this thread without the lock; only the push is guarded.
        const int value = m_reader(line.data(), width);
        std::lock_guard lock(m_mutex);
        m_values.push_back(value);
    }
}

// The grab's second thread: the showinfo filter's line for each grab gives when it was taken
// ("n: 12 pts:1797186849630366", wall-clock microseconds).
void ScreenGrab::reportLoop(int fd)
{
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        pending.append(buffer, got);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const qsizetype n = line.indexOf(" n:");
            const qsizetype pts = line.indexOf(" pts:");
            if (n < 0 || pts < 0) {
                // Other stderr lines are echoed only when they contain "rror", which matches Error
                // and error.
                if (!line.contains("Parsed_showinfo") && !line.trimmed().isEmpty()
                    && line.contains("rror")) {
                    fprintf(stderr, "ScreenGrab: %s\n", line.constData());
                }
                continue;
            }
            // For "n:  12 pts:1797186849630366 pts_time:…", the index is 12 and the time is
            // 1797186849630366 µs.
            const qint64 index = line.mid(n + 3, pts - n - 3).trimmed().toLongLong();
            const qint64 us = line.mid(pts + 5).split(' ').value(0).toLongLong();
            std::lock_guard lock(m_mutex);
            // A stamp is stored only when its frame number equals the count so far, so
            // m_takenNs[i] stays the time of row i; repeated or skipped numbers add nothing.
            if (index == qint64(m_takenNs.size())) {
                m_takenNs.push_back(us * 1000 - m_wallToSteadyNs);
            }
        }
    }
}

void ScreenGrab::stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    for (std::thread *thread : {&m_thread, &m_reportThread}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
    for (int *fd : {&m_fd, &m_reportFd}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

std::vector<ScreenGrab::Grab> ScreenGrab::grabs() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Grab> grabs;
    // Only indices that both threads have reached form a grab.
    const size_t count = std::min(m_values.size(), m_takenNs.size());
    grabs.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        grabs.push_back({m_takenNs[i], m_values[i]});
    }
    return grabs;
}

bool ScreenGrab::waitUntilGrabbed(qint64 atNs) const
{
    return QTest::qWaitFor(
        [this, atNs] {
            std::lock_guard lock(m_mutex);
            const size_t count = std::min(m_values.size(), m_takenNs.size());
            // True once the newest paired grab was taken after atNs on the steady clock; false
            // after 5 s.
            return count > 0 && m_takenNs[count - 1] > atNs;
        },
        5000);
}

bool ScreenGrab::enoughCores(QString *why)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity cannot be read, one core is assumed.
    const int given = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
    if (given >= kCoresNeeded) {
        return true;
    }
    *why = QStringLiteral("needs %1 cores for the screen grab beside the output; %2 given")
               .arg(kCoresNeeded)
               .arg(given);
    return false;
}
