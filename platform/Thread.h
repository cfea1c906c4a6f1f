#pragma once

#include "platform/Clock.h"

#include <QString>

#include <memory>

// A cooperative thread. Run() starts passes on the main thread's event loop: a pass does a bounded
// piece of work and returns. A pass that calls Sleep(ms) is followed by another after ms; one that
// calls giveWay() by another at the next turn of the loop; one that calls neither ends the thread.
// Between two passes the loop serves socket input, timers and painting (a pass is one zero-time
// timer, and a turn of the loop fires only the timers due when it began), so how long the loop is
// held is how long a pass takes: a pass with much to do bounds itself by time (PassBudget).
// A pass never runs inside another (a modal dialog's nested loop can fire the clock): a pass that
// falls due meanwhile waits until the running one has returned.
class Thread
{
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    // Starts the thread; does nothing while it runs already.
    void Run();
    // Ends the thread: no further pass runs.
    void Kill();
    // A running thread that sleeps runs its next pass at the next turn of the event loop.
    void wake();

    bool isRunning() const { return m_running; }

    // Kept for the callers that set it; passes are not ordered by it.
    int Priority = 5;

protected:
    // One pass of the thread's work.
    virtual void pass() = 0;
    // Ends this pass and runs the next one after ms.
    void Sleep(qint64 ms);

    // Ends this pass and runs the next one at the next turn of the event loop.
    void giveWay() { Sleep(0); }

    // A pass threw (what it said): the thread has ended, nothing left the event loop's call.
    // By default nothing is reported.
    virtual void passFailed(const QString &what) { (void)what; }

private:
    void schedule(qint64 ms);
    void runPass();

    bool m_running = false;
    bool m_inPass = false;
    bool m_again = false;
    qint64 m_againMs = 0;
    Clock::CallId m_pending = 0;
    // Lets a deferred pass notice that its thread object is gone.
    std::shared_ptr<Thread *> m_self;
};
