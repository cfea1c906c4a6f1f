#include "tests/support/ProcessFreezer.h"

#include "platform/media/ProgramTimeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Where the cgroup v2 hierarchy is mounted: on its own, or beside the v1 controllers.
QString hierarchy()
{
    for (const QString &root :
         {QStringLiteral("/sys/fs/cgroup/unified"), QStringLiteral("/sys/fs/cgroup")}) {
        if (QFile::exists(root + QStringLiteral("/cgroup.procs"))
            && QFile::exists(root + QStringLiteral("/cgroup.controllers"))) {
            return root;
        }
    }
    return {};
}

// This process's own group under the v2 hierarchy ("0::/path" in /proc/self/cgroup).
QString ownGroup()
{
    QFile file(QStringLiteral("/proc/self/cgroup"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("0::")) {
            return QString::fromUtf8(line.mid(3));
        }
    }
    return {};
}

bool writeTo(const QString &path, const QByteArray &text, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush()) {
        if (why) {
            *why = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        }
        return false;
    }
    return true;
}

// In the helper that thaws the group: raw system calls only.
bool writeRaw(const char *path, const char *text, size_t size)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, text, size) == ssize_t(size);
    ::close(fd);
    return ok;
}

} // namespace

ProcessFreezer::~ProcessFreezer()
{
    if (m_group.isEmpty()) {
        return;
    }
    (void)writeTo(m_group + QStringLiteral("/cgroup.freeze"), "0", nullptr);
    for (const qint64 pid : m_members) {
        (void)writeTo(m_origin + QStringLiteral("/cgroup.procs"), QByteArray::number(pid), nullptr);
    }
    QDir().rmdir(m_group);
}

bool ProcessFreezer::start(QString *why)
{
    const QString root = hierarchy();
    if (root.isEmpty()) {
        *why = QStringLiteral("no cgroup v2 hierarchy to freeze processes in");
        return false;
    }
    m_origin = root + ownGroup();
    // Groups left by a test that died: rmdir takes only empty ones.
    QDir origin(m_origin);
    for (const QString &stale : origin.entryList({QStringLiteral("tavrodv-freeze-*")},
                                                 QDir::Dirs | QDir::NoDotAndDotDot)) {
        origin.rmdir(stale);
    }
    const QString group =
        m_origin + QStringLiteral("/tavrodv-freeze-%1").arg(QCoreApplication::applicationPid());
    if (!QDir().mkpath(group) || !QFile::exists(group + QStringLiteral("/cgroup.freeze"))) {
        *why = QStringLiteral("cannot make the control group %1 (not root?)").arg(group);
        return false;
    }
    m_group = group;
    return true;
}

bool ProcessFreezer::add(qint64 pid, QString *why)
{
    if (!writeTo(m_group + QStringLiteral("/cgroup.procs"), QByteArray::number(pid), why)) {
        return false;
    }
    m_members.push_back(pid);
    return true;
}

namespace {

// What the helper that freezes and thaws the group is told.
struct HoldOrder
{
    const char *origin; // the origin group's cgroup.procs
    const char *freeze; // the group's cgroup.freeze
    int ms;
    ProcessFreezer::Held held; // the helper's answer
};

// The helper, a process of its own sharing this one's memory: raw system calls only, nothing that
// takes a lock of the C library's or writes memory but its own stack and its answer (this
// process's thread that started it waits until it ends).
int freezeAndThaw(void *order)
{
    HoldOrder &o = *static_cast<HoldOrder *>(order);
    // Above the output's priority, so that a busy machine does not hold the group longer.
    sched_param priority{};
    priority.sched_priority = sched_get_priority_min(SCHED_RR) + 2;
    (void)sched_setscheduler(0, SCHED_RR, &priority);
    // Out of the group first: what freezes the group must thaw it.
    if (!writeRaw(o.origin, "0", 1) || !writeRaw(o.freeze, "1", 1)) {
        _exit(1);
    }
    o.held.frozenNs = media::steadyNowNs();
    // The deliberate stall: the group held ms.
    timespec held{o.ms / 1000, long(o.ms % 1000) * 1000000};
    while (nanosleep(&held, &held) != 0 && errno == EINTR) {
    }
    const bool thawed = writeRaw(o.freeze, "0", 1);
    o.held.thawedNs = media::steadyNowNs();
    _exit(thawed ? 0 : 2);
}

} // namespace

bool ProcessFreezer::sendBackOthers(QString *why)
{
    // A process sent back may have started another just before it went, in the group still (a
    // shell loop starts one at every turn): the group is read again until it holds only the
    // members. Nothing else comes in after that: only the members' own children would.
    constexpr int kReads = 1000;
    for (int read = 0; read < kReads; ++read) {
        QFile procs(m_group + QStringLiteral("/cgroup.procs"));
        if (!procs.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("cannot read %1: %2").arg(procs.fileName(), procs.errorString());
            return false;
        }
        bool others = false;
        for (const QByteArray &line : procs.readAll().split('\n')) {
            bool number = false;
            const qint64 pid = line.trimmed().toLongLong(&number);
            if (number && std::find(m_members.begin(), m_members.end(), pid) == m_members.end()) {
                others = true;
                // One that has ended meanwhile cannot be moved, and is gone at the next read.
                (void)writeTo(m_origin + QStringLiteral("/cgroup.procs"), line.trimmed(), nullptr);
            }
        }
        if (!others) {
            return true;
        }
    }
    *why = QStringLiteral("processes kept coming into the group %1").arg(m_group);
    return false;
}

bool ProcessFreezer::hold(int ms, QString *why, Held *held)
{
    if (!sendBackOthers(why)) {
        return false;
    }
    const QByteArray origin = (m_origin + QStringLiteral("/cgroup.procs")).toLocal8Bit();
    const QByteArray freeze = (m_group + QStringLiteral("/cgroup.freeze")).toLocal8Bit();
    HoldOrder order{origin.constData(), freeze.constData(), ms, {}};
    // The helper shares this process's memory, as posix_spawn's child does, rather than being a
    // fork: a fork marks every page of the process copy-on-write, and each page written after it
    // takes a fault and a flush of every core's address cache. The output, writing its pictures
    // and sound, would then stand in a storm of faults after every hold (some 100 ms on a busy
    // virtual machine) that no stall of a machine makes. This thread waits until the helper ends.
    std::vector<char> stack(64 * 1024);
    const pid_t helper = clone(
        &freezeAndThaw, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &order);
    if (helper < 0) {
        *why = QStringLiteral("cannot start a helper to thaw the group");
        return false;
    }
    int status = 0;
    while (waitpid(helper, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = QStringLiteral("the group could not be frozen and thawed");
        return false;
    }
    if (held) {
        *held = order.held;
    }
    return true;
}
