#pragma once

#include <QObject>

#include <type_traits>
#include <utility>

// The one shared instance of a class that other code reaches by name: a window (Window1::get()) or
// a module's state (Globals::get()). T derives from SharedInstance<T> and befriends it, which
// makes the instance with T's own constructor on first use. Where T has a private openShared(),
// it is called once the new instance is the shared one (a window's Event_Open, its showing), so
// what it runs may reach the instance by name again.
//
// However the instance ends, it stops being the shared one: destroy(), its parent window deleted,
// or its own delete; a window that closes and is deleted later calls stopSharing() as it closes.
// The next get() makes a new one, so tests build each window fresh (destroy() between tests).
// At the program's end a module's state is deleted with the other statics, in the order of first
// use; a window (a QObject) is not: Qt's objects must go before the application object, and
// main() deletes those that must.
template <typename T> class SharedInstance
{
public:
    static T &get()
    {
        if (!s_instance) {
            if constexpr (!std::is_base_of_v<QObject, T>) {
                static const Reaper reaper; // made once, at the first instance
            }
            T *made = new T();
            s_instance = made;
            s_shared = made;
            made->openShared();
        }
        return *s_instance;
    }

    static bool exists() { return s_instance != nullptr; }

    static void destroy() { delete s_instance; }

    // A fresh instance in place of the one there is (a module's state built anew).
    static T &reset()
    {
        destroy();
        return get();
    }

    SharedInstance(const SharedInstance &) = delete;
    SharedInstance &operator=(const SharedInstance &) = delete;

protected:
    SharedInstance() = default;

    ~SharedInstance() { stopSharing(); }

    // Whether this is the shared instance (a window closed and not yet deleted is not).
    bool isShared() const { return s_shared == this; }

    // This instance is not the shared one any more: the next get() makes a new one.
    void stopSharing()
    {
        if (s_shared == this) {
            s_instance = nullptr;
            s_shared = nullptr;
        }
    }

    // Nothing more to do once a new instance is the shared one, unless T says otherwise.
    void openShared() {}

private:
    // Deletes at the program's end the module state shared then.
    struct Reaper
    {
        Reaper() {} // made when first reached, not at start-up: it ends in turn with the statics

        ~Reaper() { delete s_instance; }
    };

    static inline T *s_instance = nullptr;
    // The same object, as this base: compared in its destructor, when it is no longer a T.
    static inline const SharedInstance *s_shared = nullptr;
};
