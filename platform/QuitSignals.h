#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM and SIGINT (a service manager stopping the program, Ctrl+C in a terminal) into one
// call of a quit handler on the main thread, so the program quits as its own Quit command does. A
// second signal, while that quit is still under way, ends the process at once by the signal.
// One object for the process; the handlers stay installed for its life.
class QuitSignals : public QObject
{
public:
    // Installs the signal handlers; quit runs on the event loop of the thread that made this, with
    // the signal's name ("SIGTERM" or "SIGINT").
    explicit QuitSignals(std::function<void(const QString &signalName)> quit,
                         QObject *parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

    // False when the signals could not be watched (they then end the process as by default).
    bool isWatching() const { return m_notifier != nullptr; }

private:
    void received();

    std::function<void(const QString &)> m_quit;
    QSocketNotifier *m_notifier = nullptr;
};
