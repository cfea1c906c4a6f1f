#include "platform/media/FirewireOutput.h"

#include "platform/media/DvStreamOutput.h"
#include "platform/media/Iec61883Transmitter.h"

#include <fcntl.h>
#include <unistd.h>

namespace media {

FirewireOutput::FirewireOutput(int port, std::unique_ptr<DvTransmitter> transmitter)
    : m_port(port)
    , m_transmitter(transmitter ? std::move(transmitter) : std::make_unique<Iec61883Transmitter>())
{}

FirewireOutput::~FirewireOutput()
{
    close();
}

// Main thread. The DV stream output writes into a pipe of our own; a reader cuts it into frames
// for the feed.
bool FirewireOutput::open(const OutputFormat &format, QString *error)
{
    close();
    m_feed.reset();
    m_rate = format.rate;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("Firewire: no pipe for the DV stream");
        return false;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    const bool pal = format.rate == FrameRate::pal();
    const int frameBytes = pal ? 144000 : 120000;
    m_reader = std::thread([this, frameBytes] { readLoop(m_readFd, frameBytes); });
    m_stream = std::make_unique<DvStreamOutput>(QStringLiteral("/proc/self/fd/%1").arg(m_writeFd));
    if (!m_stream->open(format, error) || !m_transmitter->start(m_port, pal, &m_feed, error)) {
        close();
        return false;
    }
    return true;
}

// Reader thread: whole DIF frames, in order, into the feed.
void FirewireOutput::readLoop(int fd, int frameBytes)
{
    QByteArray frame(frameBytes, Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        const ssize_t n = ::read(fd, frame.data() + have, size_t(frameBytes - have));
        if (n <= 0) {
            return; // the stream's writer closed: the output is closing
        }
        have += n;
        if (have == frameBytes) {
            m_feed.push(frame);
            frame = QByteArray(frameBytes, Qt::Uninitialized);
            have = 0;
        }
    }
}

// Output thread.
qint64 FirewireOutput::presentationDelayNs() const
{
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
void FirewireOutput::close()
{
    m_transmitter->stop();
    m_feed.stop();
    if (m_stream) {
        m_stream->close();
        m_stream.reset();
    }
    if (m_writeFd >= 0) {
        ::close(m_writeFd);
        m_writeFd = -1;
    }
    if (m_reader.joinable()) {
        m_reader.join();
    }
    if (m_readFd >= 0) {
        ::close(m_readFd);
        m_readFd = -1;
    }
}

QString FirewireOutput::lastError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_lastError;
}

} // namespace media
