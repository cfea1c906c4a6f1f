#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <time.h>

namespace media {

// A mutex with priority inheritance, for state an output thread (real-time priority) shares with
// the main thread or another thread of normal priority: while an output thread waits for it, its
// holder runs at the output's priority, so a busy machine cannot hold the output up by preempting
// the holder. A std::mutex would leave the output behind every runnable thread of the machine.
class RtMutex
{
public:
    RtMutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&m_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }

    ~RtMutex() { pthread_mutex_destroy(&m_mutex); }

    RtMutex(const RtMutex &) = delete;
    RtMutex &operator=(const RtMutex &) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }

    void unlock() { pthread_mutex_unlock(&m_mutex); }

    pthread_mutex_t *native_handle() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
};

// A condition variable over an RtMutex, timed on the steady clock (CLOCK_MONOTONIC), with
// std::condition_variable's shape. std::condition_variable_any would add a mutex of its own
// without priority inheritance.
class RtCondition
{
public:
    RtCondition()
    {
        pthread_condattr_t attributes;
        pthread_condattr_init(&attributes);
        pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        pthread_cond_init(&m_condition, &attributes);
        pthread_condattr_destroy(&attributes);
    }

    ~RtCondition() { pthread_cond_destroy(&m_condition); }

    RtCondition(const RtCondition &) = delete;
    RtCondition &operator=(const RtCondition &) = delete;

    void notify_one() { pthread_cond_signal(&m_condition); }

    void notify_all() { pthread_cond_broadcast(&m_condition); }

    void wait(std::unique_lock<RtMutex> &lock)
    {
        pthread_cond_wait(&m_condition, lock.mutex()->native_handle());
    }

    template <typename Predicate> void wait(std::unique_lock<RtMutex> &lock, Predicate ready)
    {
        while (!ready()) {
            wait(lock);
        }
    }

    // Waits for a notice or for timeout to pass.
    template <typename Rep, typename Period>
    void wait_for(std::unique_lock<RtMutex> &lock, std::chrono::duration<Rep, Period> timeout)
    {
        const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        const long long at = until.tv_nsec + std::max(0LL, ns);
        until.tv_sec += time_t(at / 1000000000);
        until.tv_nsec = long(at % 1000000000);
        pthread_cond_timedwait(&m_condition, lock.mutex()->native_handle(), &until);
    }

    // Waits until ready() or timeout has passed; what ready() says at the end.
    template <typename Rep, typename Period, typename Predicate>
    bool wait_for(std::unique_lock<RtMutex> &lock,
                  std::chrono::duration<Rep, Period> timeout,
                  Predicate ready)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!ready()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until) {
                return ready();
            }
            wait_for(lock, until - now);
        }
        return true;
    }

private:
    pthread_cond_t m_condition;
};

} // namespace media
