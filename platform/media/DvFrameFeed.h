#pragma once

#include "platform/media/RtMutex.h"

#include <QByteArray>

#include <deque>
#include <vector>

namespace media {

// The DV frames between the output, which makes them at their deadlines, and a FireWire
// transmission, which takes one each frame period of the bus's own clock. Every frame goes out
// once and in order; when the transmission asks and none waits (an underrun) the last frame goes
// out again, which is reported once until frames flow again. Where the two clocks part so far
// that a second of frames waits, the oldest is dropped. Thread-safe.
class DvFrameFeed
{
public:
    // Frames that wait before the transmission starts: it never begins with an underrun.
    static constexpr size_t kPrebufferFrames = 3;
    static constexpr size_t kMostFrames = 30;

    // Empties the feed for a new transmission.
    void reset();

    // Output side: a whole DIF frame.
    void push(QByteArray frame);
    // The same, copied into a buffer of a frame gone out: no memory is taken while frames flow.
    void push(const char *frame, int bytes);
    // Waits (up to timeoutMs) until the transmission may start; false on timeout or stop.
    bool waitUntilPrimed(int timeoutMs);
    void stop();

    // Transmission side: copies the next frame into data (bytes long); false while no frame has
    // come at all.
    bool fill(unsigned char *data, int bytes);

    // Frames waiting for the transmission.
    qint64 waiting() const;
    // True once for each run of underruns, to report it.
    bool takeUnderrunNews();

private:
    // Buffers kept to fill again: as many as frames in flight between the two sides at a time.
    static constexpr size_t kSpareFrames = kPrebufferFrames + 2;

    void keepSpare(QByteArray buffer);

    mutable RtMutex m_mutex;
    RtCondition m_primed;
    std::deque<QByteArray> m_frames;
    QByteArray m_last;
    std::vector<QByteArray> m_spare; // buffers of frames gone out or dropped, to fill again
    bool m_stopped = false;
    bool m_inUnderrun = false;
    bool m_underrunNews = false;
};

} // namespace media
