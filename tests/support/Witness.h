#pragma once

#include <QString>
#include <gtest/gtest.h>

#include <source_location>

// Tells a real-time test's timing misses that the machine caused from those the program did. On
// each core the test may run on, a witness thread at a real-time priority above every thread of
// the program and of the test does nothing but sleep to a deadline every 2 ms; a wake more than 20
// ms late is a stall of that core (a virtual machine holds one core, or all at once, for 20 to 100
// ms now and then). In a real-time test (the `alone` list of scripts/test.sh):
//
//   Witness::watch();                          // as it starts: the witness watches every core
//                                              // from its return on
//   Witness::miss(what, fromNs, toNs);         // each timing miss (a frame late, a gap in the
//                                              // sound), with the span, on the steady clock
//                                              // (media::steadyNowNs), in which a stall would
//                                              // explain it
//   Witness::caused(fromNs, toNs);             // a stall the test makes itself excuses nothing
//
// Each miss fails the test. A miss is excused only where every core was held at once while it
// was due (the whole process stopped, as a virtual machine's pause stops it): a stall of other
// cores leaves the thread that missed free to run. Where the thread that missed says the core it
// ran on (missOnCore), a stall of that core excuses it, and of no other but the core it slept on,
// or, where it woke on another core than it slept on, of any core; a miss of the watch
// (missOfTheWatch), a stall of any core or a hold of the watch itself (watchHeld). A test whose
// every failure is an excused miss is run again by scripts/run-alone.sh and counts only once a run
// passes, with all its checks; one excused on every run fails. A wrong sample, frame or state is no
// miss: assert it as usual. Main thread only.
class Witness
{
public:
    static void watch();
    static void miss(const QString &what,
                     qint64 fromNs,
                     qint64 toNs,
                     std::source_location where = std::source_location::current());
    static void caused(qint64 fromNs, qint64 toNs);
    // A miss of what watches the program rather than of the program (a picture it drew on time
    // that the screen grab did not see): the grab and the X server run on whichever core, so a
    // stall of any core excuses it.
    static void missOfTheWatch(const QString &what,
                               qint64 fromNs,
                               qint64 toNs,
                               std::source_location where = std::source_location::current());
    // The watch itself seen held from fromNs to toNs: the screen grab's own grabs that far apart,
    // where it keeps a steady pace (so the X server it asks, or the grab, stood meanwhile). It
    // excuses a miss of the watch over that span, and nothing else.
    static void watchHeld(qint64 fromNs, qint64 toNs);
    // A miss of a thread of the program that says which core it ran on as it missed (the
    // presenting thread, as it woke late for a put): a stall of that core excuses it, since a
    // thread held there by the machine cannot move until the core runs again. sleptOn: the core
    // it slept on before it woke late, where known; a stall of that one excuses it too, since a
    // sleeping thread's timer fires on the core it slept on, which must run to wake it. Where the
    // two differ the thread was moved as it woke, maybe onto a core the machine held, which looks
    // idle: a stall of any core excuses it.
    static void missOnCore(const QString &what,
                           qint64 fromNs,
                           qint64 toNs,
                           int core,
                           int sleptOn = -1,
                           std::source_location where = std::source_location::current());

    // Judges each test's misses as it ends, saying so on standard output and in the file that
    // TAVRODV_WITNESS_LOG names; with that set, the witness watches every test. For TestMain.
    static ::testing::TestEventListener *listener();
};
