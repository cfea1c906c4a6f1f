#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace media {

// Runs a call on the main thread when another thread asks, without a lock or an allocation on the
// asking side: an eventfd the main thread's event loop watches. Posts made before the call has run
// run it once. Made and destroyed on the main thread; post from any thread.
class MainThreadWake : public std::enable_shared_from_this<MainThreadWake>
{
public:
    explicit MainThreadWake(std::function<void()> call);
    ~MainThreadWake();
    MainThreadWake(const MainThreadWake &) = delete;
    MainThreadWake &operator=(const MainThreadWake &) = delete;

    void post();

private:
    std::function<void()> m_call;
    int m_fd = -1; // without one, posts go as Qt events (the event queue's lock is taken then)
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace media
