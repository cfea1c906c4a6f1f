#pragma once

#include <QString>

// Holds one core for a while, as a virtual machine does when its host runs something else on that
// core: a thread of the test spins there at a real-time priority above every thread of the
// program. A thread of the program held to that core stands still meanwhile, in whatever it was
// doing (asleep, woken and not yet run, inside a lock); one free to move goes elsewhere.
class CoreHold
{
public:
    // Holds the thread of this process named threadName (the name the program gives it) to the
    // core cpu from now on.
    [[nodiscard]] static bool pin(const QString &threadName, int cpu, QString *why);
    // Keeps every thread of the process pid (a server the program talks to) off the core cpu from
    // now on: a hold of that core is the program's alone. Where the machine's other cores are all
    // busy, a thread of normal priority woken for the held core waits out the hold there.
    [[nodiscard]] static bool keepOff(qint64 pid, int cpu, QString *why);
    // Spins on the core cpu for ms; fromNs and toNs (steady clock) take the span held. Returns once
    // the core is let go.
    [[nodiscard]] static bool hold(int cpu, int ms, qint64 *fromNs, qint64 *toNs, QString *why);
    // The highest-numbered core this process may run on, or -1 when it has one only.
    static int spareCore();
};
