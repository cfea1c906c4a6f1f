/*
 * A bounded, locked queue of DIF frames: push copies each frame into a recycled buffer and queues
 * it, waitUntilPrimed holds the transmission back until three frames wait or stop is called, and
 * fill hands frames out in order. Each frame handed out is kept in m_last to repeat on underrun,
 * and the one it replaces returns to the spares. reset keeps the spares.
 */
#include "platform/media/DvFrameFeed.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace media {

void DvFrameFeed::reset()
{
    std::lock_guard lock(m_mutex);
    m_frames.clear();
    m_last.clear();
    m_stopped = false;
    m_inUnderrun = false;
    m_underrunNews = false;
}

void DvFrameFeed::push(const char *frame, int bytes)
{
    QByteArray buffer;
    {
        // Only the spare is taken under the lock; the copy below runs outside it, so fill never
        // waits on a memcpy.
        std::lock_guard lock(m_mutex);
        if (!m_spare.empty()) {
            buffer = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    buffer.resize(bytes); // a buffer of the standard's size stays where it is
    std::memcpy(buffer.data(), frame, size_t(bytes));
    push(std::move(buffer));
}

void DvFrameFeed::push(QByteArray frame)
{
    {
        std::lock_guard lock(m_mutex);
        // At 30 waiting, the oldest goes and its buffer becomes a spare.
        if (m_frames.size() >= kMostFrames) {
            keepSpare(std::move(m_frames.front()));
            m_frames.pop_front();
        }
        m_frames.push_back(std::move(frame));
    }
    m_primed.notify_all();
}

bool DvFrameFeed::waitUntilPrimed(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // True only when primed and not stopped; stop's notify makes waiters return false.
    return m_primed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return m_stopped || m_frames.size() >= kPrebufferFrames;
    }) && !m_stopped;
}

void DvFrameFeed::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_primed.notify_all();
}

bool DvFrameFeed::fill(unsigned char *data, int bytes)
{
    std::lock_guard lock(m_mutex);
    if (!m_frames.empty()) {
        keepSpare(std::exchange(m_last, std::move(m_frames.front())));
        m_frames.pop_front();
        m_inUnderrun = false;
    } else if (m_last.isEmpty()) {
        return false;
    } else {
        if (!m_inUnderrun) {
            m_inUnderrun = true;
            m_underrunNews = true;
        }
    }
    // A shorter frame is padded with zeros, a longer one cut to bytes.
    const int n = std::min<int>(bytes, int(m_last.size()));
    std::memcpy(data, m_last.constData(), size_t(n));
    std::memset(data + n, 0, size_t(bytes - n));
    return true;
}

// With m_mutex held.
void DvFrameFeed::keepSpare(QByteArray buffer)
{
    // The empty m_last of a first fill is not kept; past five spares a buffer is freed.
    if (!buffer.isEmpty() && m_spare.size() < kSpareFrames) {
        m_spare.push_back(std::move(buffer));
    }
}

qint64 DvFrameFeed::waiting() const
{
    std::lock_guard lock(m_mutex);
    return qint64(m_frames.size());
}

bool DvFrameFeed::takeUnderrunNews()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_underrunNews, false);
}

} // namespace media
