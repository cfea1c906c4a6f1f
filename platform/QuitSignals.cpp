#include "platform/QuitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe from the signal handler to the event loop: the handler writes a byte, the loop reads it.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_asked{false};

// Runs in whatever thread the signal interrupts: only async-signal-safe calls.
extern "C" void onQuitSignal(int signalNumber)
{
    if (g_asked.exchange(true)) {
        // The second signal: end now, by that signal.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    const char byte = char(signalNumber);
    const int savedErrno = errno;
    (void)!write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals(std::function<void(const QString &)> quit, QObject *parent)
    : QObject(parent)
    , m_quit(std::move(quit))
{
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::received);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    g_asked = false;
    delete m_notifier;
    for (int &fd : g_pipe) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
}

void QuitSignals::received()
{
    char byte = 0;
    while (read(g_pipe[0], &byte, 1) > 0) {
    }
    m_notifier->setEnabled(false); // one quit; a second signal ends the process in its handler
    if (m_quit) {
        m_quit(byte == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"));
    }
}
