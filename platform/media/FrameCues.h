#pragma once

#include "platform/media/RtMutex.h"

#include <QByteArray>

#include <array>
#include <vector>

namespace media {

// Lines for a connected socket, each written when its frame of the program goes on air (studio
// automation's events): the main thread hands them over ahead of time with their frames, and the
// output's clock thread writes each as it publishes the frame presented, so a busy main thread
// cannot make one late. Lines to write at once go through here too, after any still waiting, so
// the peer gets every line in the order it was written. For a peer that stops reading, lines wait
// up to a bound of bytes; past it they are lost (Backlog).
class FrameCues
{
public:
    enum class Outcome {
        Written,  // written, or waiting for the peer to read
        LinkDown, // no socket, or it failed
        Backlog,  // the peer is not reading and the bound is reached
    };

    struct Cue
    {
        quint64 serial = 0; // increasing from cue to cue, never 0
        qint64 frame = 0;   // written once this frame of the program is presented
        QByteArray bytes;   // the line with its LF
    };

    struct Fired
    {
        quint64 serial = 0;
        Outcome outcome = Outcome::Written;
    };

    explicit FrameCues(qsizetype maxBacklogBytes);
    ~FrameCues();
    FrameCues(const FrameCues &) = delete;
    FrameCues &operator=(const FrameCues &) = delete;

    // ---- Main thread ----
    // Writes to socket from now on, a descriptor it takes over and closes; -1: none (the link is
    // down). Lines still waiting for the old one are dropped.
    void attach(int socket);
    bool attached() const;
    // Writes bytes now, after the lines still waiting.
    Outcome writeNow(const QByteArray &bytes);
    // The cues from now on, oldest first, each written in turn once its frame is presented in the
    // play of playGeneration or a later one. Those up to the last serial written already are left
    // out: a cue is written once.
    void replace(std::vector<Cue> cues, quint64 playGeneration);
    // The cues written or lost since the last call, in order.
    std::vector<Fired> takeFired();

    // ---- The output's clock thread ----
    // frame of the play of playGeneration is now seen and heard.
    void presented(qint64 frame, quint64 playGeneration);

private:
    Outcome writeLocked(const QByteArray &bytes);
    void flushLocked();

    // Cues fired that the main thread has not taken yet: a ring taken once (a main thread this
    // far behind loses the oldest; their lines went out all the same).
    static constexpr size_t kMostFired = 256;

    const qsizetype m_maxBacklogBytes;
    mutable RtMutex m_mutex;
    int m_socket = -1;
    QByteArray m_waiting; // bytes the peer has not taken yet; capacity taken at attach
    std::vector<Cue> m_cues;
    size_t m_next = 0; // the next cue to write
    quint64 m_playGeneration = 0;
    quint64 m_lastFired = 0;
    std::array<Fired, kMostFired> m_fired{};
    size_t m_firedFirst = 0;
    size_t m_firedCount = 0;
};

} // namespace media
