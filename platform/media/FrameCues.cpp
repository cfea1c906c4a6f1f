/*
 * Holds timed lines for a socket under one mutex: the main thread attaches the socket, replaces
 * the cue list and takes the record of fired cues, while the clock thread calls presented for each
 * frame and writes every cue that is due. All writes go through writeLocked, which first flushes
 * older bytes still waiting, so lines keep their order. A bounded ring records each cue's outcome
 * until the main thread takes it.
 */
#include "platform/media/FrameCues.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace media {

FrameCues::FrameCues(qsizetype maxBacklogBytes)
    : m_maxBacklogBytes(maxBacklogBytes)
{}

FrameCues::~FrameCues()
{
    // Closes any socket still held and drops the bytes waiting for it.
    attach(-1);
}

void FrameCues::attach(int socket)
{
    std::lock_guard lock(m_mutex);
    if (m_socket >= 0) {
        ::close(m_socket);
    }
    m_socket = socket;
    m_waiting.clear();
    if (socket >= 0) {
        m_waiting.reserve(m_maxBacklogBytes); // the clock thread then never allocates for it
    }
}

bool FrameCues::attached() const
{
    std::lock_guard lock(m_mutex);
    return m_socket >= 0;
}

FrameCues::Outcome FrameCues::writeNow(const QByteArray &bytes)
{
    std::lock_guard lock(m_mutex);
    return writeLocked(bytes);
}

void FrameCues::replace(std::vector<Cue> cues, quint64 playGeneration)
{
    {
        std::lock_guard lock(m_mutex);
        // Swapped so the old list leaves in cues and is freed after the lock is let go.
        std::swap(m_cues, cues);
        m_next = 0;
        // For example, with serial 7 fired last and new cues 5 to 10, writing starts at serial 8.
        while (m_next < m_cues.size() && m_cues[m_next].serial <= m_lastFired) {
            ++m_next;
        }
        m_playGeneration = playGeneration;
    }
    // The old cues are freed here, on the main thread.
}

std::vector<FrameCues::Fired> FrameCues::takeFired()
{
    std::vector<Fired> fired;
    std::lock_guard lock(m_mutex);
    fired.reserve(m_firedCount);
    // Drained oldest first from the ring's start.
    for (; m_firedCount > 0; --m_firedCount) {
        fired.push_back(m_fired[m_firedFirst]);
        m_firedFirst = (m_firedFirst + 1) % kMostFired;
    }
    return fired;
}

void FrameCues::presented(qint64 frame, quint64 playGeneration)
{
    std::lock_guard lock(m_mutex);
    // Flushed on every frame, even one of an old play, so waiting bytes keep moving.
    flushLocked();
    if (playGeneration < m_playGeneration) {
        return; // a frame of a play before the cues were handed: their frames count in a later one
    }
    // Every cue at or before frame fires, so a frame that is never presented does not lose its
    // cues.
    while (m_next < m_cues.size() && m_cues[m_next].frame <= frame) {
        const Cue &cue = m_cues[m_next++];
        const Outcome outcome = writeLocked(cue.bytes);
        m_lastFired = cue.serial;
        // When the ring is full, the oldest record gives way.
        if (m_firedCount == kMostFired) {
            m_firedFirst = (m_firedFirst + 1) % kMostFired;
            --m_firedCount;
        }
        m_fired[(m_firedFirst + m_firedCount) % kMostFired] = Fired{cue.serial, outcome};
        ++m_firedCount;
    }
}

FrameCues::Outcome FrameCues::writeLocked(const QByteArray &bytes)
{
    if (m_socket < 0) {
        return Outcome::LinkDown;
    }
    flushLocked();
    qsizetype written = 0;
    // A direct send is tried only when nothing waits, else the new line would pass older bytes.
    if (m_waiting.isEmpty()) {
        const ssize_t n =
            ::send(m_socket, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        // A full or interrupted socket counts as nothing written; any other error means the link
        // is down.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return Outcome::LinkDown;
        }
        written = std::max<qsizetype>(n, 0);
    }
    if (written == bytes.size()) {
        return Outcome::Written;
    }
    // A line with none of its bytes sent is refused whole when it would take the waiting bytes
    // past the bound; a line partly sent keeps its tail whatever the bound.
    if (written == 0 && m_waiting.size() + bytes.size() > m_maxBacklogBytes) {
        return Outcome::Backlog; // a line begun is always finished
    }
    m_waiting.append(bytes.constData() + written, bytes.size() - written);
    return Outcome::Written;
}

// The peer takes what it can; the rest waits, in order.
void FrameCues::flushLocked()
{
    if (m_socket < 0 || m_waiting.isEmpty()) {
        return;
    }
    const ssize_t n = ::send(
        m_socket, m_waiting.constData(), size_t(m_waiting.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
        // An error or nothing sent leaves the bytes in place for the next try.
        m_waiting.remove(0, n); // in place: the capacity stays
    }
}

} // namespace media
