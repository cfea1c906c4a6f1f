/*
 * Runs a Thread's passes as deferred calls on Clock::current(). Run schedules the first pass with
 * zero delay, and after each pass runPass schedules the next one only if the pass called Sleep.
 * m_self points at this object and is nulled by the destructor, so a pending call holding a weak
 * copy skips a deleted thread.
 */
#include "platform/Thread.h"

#include <exception>

Thread::Thread()
    : m_self(std::make_shared<Thread *>(this))
{}

Thread::~Thread()
{
    *m_self = nullptr;
    if (m_pending) {
        Clock::current().cancel(m_pending);
    }
}

void Thread::Run()
{
    if (m_running) {
        return;
    }
    m_running = true;
    schedule(0);
}

void Thread::Kill()
{
    m_running = false;
    m_again = false;
    if (m_pending) {
        Clock::current().cancel(m_pending);
        m_pending = 0;
    }
}

void Thread::wake()
{
    // Only a thread waiting between passes is rescheduled; during a pass, whatever Sleep call it
    // makes decides.
    if (!m_running || m_inPass || !m_pending) {
        return;
    }
    Clock::current().cancel(m_pending);
    schedule(0);
}

void Thread::Sleep(qint64 ms)
{
    m_again = true;
    m_againMs = ms;
}

void Thread::schedule(qint64 ms)
{
    std::weak_ptr<Thread *> self = m_self;
    m_pending = Clock::current().callAfter(ms, [self] {
        auto alive = self.lock();
        if (alive && *alive) {
            (*alive)->m_pending = 0;
            (*alive)->runPass();
        }
    });
}

void Thread::runPass()
{
    if (!m_running) {
        return;
    }
    if (m_inPass) {
        // Fired from a nested event loop inside our own pass: try again shortly.
        schedule(1);
        return;
    }
    m_inPass = true;
    m_again = false;
    // This local copy keeps the pointer alive even if pass deletes this object, so *self can still
    // be read afterwards to detect that.
    auto self = m_self;
    try {
        pass();
    } catch (const std::exception &e) {
        // No exception leaves the event loop's call: the thread ends and says so.
        if (!*self) {
            return;
        }
        m_inPass = false;
        m_running = false;
        passFailed(QString::fromLocal8Bit(e.what()));
        return;
    }
    if (!*self) {
        return; // the pass deleted its own thread
    }
    m_inPass = false;
    if (m_running && m_again) {
        schedule(m_againMs);
    } else {
        m_running = false;
    }
}
