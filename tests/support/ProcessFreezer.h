#pragma once

#include <QString>

#include <vector>

// Holds processes still all at once for a while, as a machine's stall holds every thread of every
// process: a control group (cgroup v2) of the test's own, frozen through its cgroup.freeze. The
// test's own process may be in it: a helper process outside the group thaws it. Needs a writable
// cgroup v2 hierarchy (root, or a delegated one); start() says why not.
class ProcessFreezer
{
public:
    ProcessFreezer() = default;
    ~ProcessFreezer(); // every process back in the group it came from; the group removed
    ProcessFreezer(const ProcessFreezer &) = delete;
    ProcessFreezer &operator=(const ProcessFreezer &) = delete;

    [[nodiscard]] bool start(QString *why);
    // Puts the process pid (all its threads) in the group. Processes it starts later are not
    // held with it.
    [[nodiscard]] bool add(qint64 pid, QString *why);

    // When the group was frozen and thawed (steady clock, ns): a thaw more than ms after the
    // freeze came late because the machine held the helper that thaws it.
    struct Held
    {
        qint64 frozenNs = 0;
        qint64 thawedNs = 0;
    };

    // Freezes the group for ms, then thaws it; returns once it runs again. held: when it did.
    [[nodiscard]] bool hold(int ms, QString *why, Held *held = nullptr);

private:
    // Only the processes added are held: those they started since (a test's screen grab, which
    // watches the program) go back to the group they came from. Held with the program, a grab
    // that had read the time and not yet asked for the picture dated one drawn after the thaw to
    // before the freeze. False, with why, when the group could not be emptied of them.
    [[nodiscard]] bool sendBackOthers(QString *why);

    QString m_group;  // the group's folder; empty before start
    QString m_origin; // the group's parent, where its processes go back
    std::vector<qint64> m_members;
};
