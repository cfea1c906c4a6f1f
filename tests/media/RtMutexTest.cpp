#include "platform/media/RtMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <time.h>

namespace {

using media::RtMutex;

// The calling thread on CPU cpu only, with policy at priority (0 for SCHED_OTHER); false when
// the system does not allow it.
bool placeThread(int cpu, int policy, int priority)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(cpu, &cpus);
    sched_param param{};
    param.sched_priority = priority;
    // The priority first: a thread moved onto a CPU that a busy thread keeps would wait there.
    return pthread_setschedparam(pthread_self(), policy, &param) == 0
           && pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus) == 0;
}

// Spins until the thread has used ms of CPU time.
void workFor(long long ms)
{
    const auto used = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
    };
    const long long until = used() + ms;
    while (used() < until) {
    }
}

// The output's case on one CPU: the main thread (normal priority) holds the lock, a busy thread
// that outranks it keeps the CPU (on a loaded machine, whatever runs instead of the main thread),
// and an output thread (above both) asks for the lock. The holder runs at the waiter's priority
// and hands the lock over while the busy thread still spins; without inheritance it would wait
// for the CPU until the busy thread gives up.
TEST(RtMutexTest, AHolderOfNormalPriorityIsNotHeldUpByBusyThreadsWhileAnOutputThreadWaits)
{
    const int cpu = sched_getcpu();
    bool allowed = true;
    std::thread probe([&] { allowed = placeThread(cpu, SCHED_FIFO, 2); });
    probe.join();
    if (!allowed) {
        GTEST_SKIP() << "this process may not use real-time priorities";
    }

    RtMutex mutex;
    std::atomic<bool> held{false};
    std::atomic<bool> waiting{false};
    std::atomic<bool> taken{false};
    std::atomic<bool> busyGaveUp{false};
    std::thread holder([&] {
        ASSERT_TRUE(placeThread(cpu, SCHED_OTHER, 0));
        std::lock_guard lock(mutex);
        held = true;
        while (!waiting) {
            std::this_thread::yield();
        }
        workFor(200); // a main thread's pass under the lock, seen from the CPU
    });
    while (!held) {
        std::this_thread::yield();
    }
    std::thread busy([&] {
        ASSERT_TRUE(placeThread(cpu, SCHED_FIFO, 1));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!taken) {
            if (std::chrono::steady_clock::now() > until) {
                busyGaveUp = true;
                return;
            }
        }
    });
    std::thread output([&] {
        ASSERT_TRUE(placeThread(cpu, SCHED_FIFO, 2));
        waiting = true;
        std::lock_guard lock(mutex);
        taken = true;
    });
    output.join();
    busy.join();
    holder.join();
    EXPECT_TRUE(taken);
    EXPECT_FALSE(busyGaveUp) << "the holder ran only once the busy thread had given up the CPU";
}

// Timed waits end at their time on the steady clock, and a notice ends a wait before it.
TEST(RtMutexTest, AConditionWaitEndsAtItsTimeOrAtANotice)
{
    RtMutex mutex;
    media::RtCondition condition;
    bool ready = false;
    std::unique_lock lock(mutex);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(condition.wait_for(lock, std::chrono::milliseconds(30), [&] { return ready; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    std::thread notifier([&] {
        std::lock_guard other(mutex);
        ready = true;
        condition.notify_one();
    });
    EXPECT_TRUE(condition.wait_for(lock, std::chrono::hours(1), [&] { return ready; }));
    lock.unlock();
    notifier.join();
}

} // namespace
