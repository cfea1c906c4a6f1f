/*
 * Joins the DV stream output to a FireWire transmitter through a DvFrameFeed. open makes a
 * DvStreamOutput whose whole frames are pushed into the feed, then starts the transmitter reading
 * from it. send, on the output thread, makes each frame and reports an underrun the feed has seen;
 * close stops the transmitter, the feed and the stream in that order. The last error sits behind a
 * mutex because the output thread writes it while the main thread reads it.
 */
#include "platform/media/FirewireOutput.h"

#include "platform/media/DvStreamOutput.h"
#include "platform/media/Iec61883Transmitter.h"

#include <utility>

namespace media {

FirewireOutput::FirewireOutput(int port, std::unique_ptr<DvTransmitter> transmitter)
    : m_port(port)
    , m_transmitter(transmitter ? std::move(transmitter) : std::make_unique<Iec61883Transmitter>())
{}

FirewireOutput::~FirewireOutput()
{
    (void)close();
}

// Main thread.
bool FirewireOutput::open(const OutputFormat &format, QString *error)
{
    (void)close();
    {
        std::lock_guard lock(m_errorMutex);
        m_lastError.clear(); // what failed before has been said
    }
    // Emptied before the new stream exists, so frames left from an earlier open never reach the
    // device.
    m_feed.reset();
    m_rate = format.rate;
    m_stream = std::make_unique<DvStreamOutput>(
        [this](const char *frame, int bytes) { m_feed.push(frame, bytes); });
    const bool pal = format.rate == FrameRate::pal();
    // Either step failing tears down what the other started.
    if (!m_stream->open(format, error) || !m_transmitter->start(m_port, pal, &m_feed, error)) {
        (void)close();
        return false;
    }
    return true;
}

// Output thread.
qint64 FirewireOutput::presentationDelayNs() const
{
    // For example, with three frames waiting at PAL, 120 ms is added to the stream's own delay.
    return m_stream->presentationDelayNs() + m_rate.nsecsOfFrame(m_feed.waiting());
}

// Output thread.
bool FirewireOutput::send(const MediaFrame &frame)
{
    if (!m_stream->send(frame)) {
        std::lock_guard lock(m_errorMutex);
        m_lastError = m_stream->lastError();
        return false;
    }
    // A frame made without fault still gives false, once per underrun the feed reports.
    if (m_feed.takeUnderrunNews()) {
        std::lock_guard lock(m_errorMutex);
        m_lastError =
            QStringLiteral("Firewire: the device ran out of frames, the last frame was sent again");
        return false;
    }
    return true;
}

void FirewireOutput::interrupt()
{
    if (m_stream) {
        m_stream->interrupt();
    }
}

// Main thread, after the output thread has stopped.
bool FirewireOutput::close()
{
    // The transmitter stops first, so it no longer reads the feed while the feed and the stream
    // are taken down. With no stream, close gives true.
    m_transmitter->stop();
    m_feed.stop();
    bool closed = true;
    if (m_stream) {
        closed = m_stream->close();
        if (!closed) {
            std::lock_guard lock(m_errorMutex);
            m_lastError = m_stream->lastError();
        }
        m_stream.reset();
    }
    return closed;
}

QString FirewireOutput::lastError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_lastError;
}

} // namespace media
