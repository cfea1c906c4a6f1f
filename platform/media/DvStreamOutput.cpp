#include "platform/media/DvStreamOutput.h"

#include "platform/media/OutputPriority.h"

#include <QFile>

extern "C" {
#include <libavcodec/packet.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace media {
namespace {

constexpr int kPipeBytes = 1 << 20;

} // namespace

DvStreamOutput::DvStreamOutput(QString sinkPath)
    : m_sinkPath(std::move(sinkPath))
    , m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

DvStreamOutput::DvStreamOutput(std::function<void(const char *frame, int bytes)> take)
    : m_take(std::move(take))
    , m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

DvStreamOutput::~DvStreamOutput()
{
    (void)close();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

bool DvStreamOutput::open(const OutputFormat &format, QString *error)
{
    m_format = format;
    m_interrupted = false;
    m_failurePending = false;
    {
        std::lock_guard lock(m_errorMutex);
        m_lastError.clear(); // what failed before has been said
    }
    eventfd_t ignored = 0;
    (void)eventfd_read(m_wakeFd, &ignored); // a wake left from the last stop
    if (m_take) {
        QString why;
        if (!m_writer.openFrames(format.rate, m_take, &why)) {
            if (error) {
                *error = QStringLiteral("%1: %2").arg(name(), why);
            }
            return false;
        }
        return true;
    }
    if (m_sinkPath.isEmpty()) {
        return true;
    }
    struct stat st = {};
    const QByteArray path = QFile::encodeName(m_sinkPath);
    m_isPipe = ::stat(path.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    if (m_isPipe) {
        return true; // connected by the output thread once a reader is there
    }
    // A file: made (or emptied) now. One that cannot be written is reported, and the output goes
    // on pacing without it: playout does not stop for a sink.
    m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QString why = m_fd < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString();
    if (m_fd >= 0 && !m_writer.open(m_fd, DvWriter::Container::DvStream, format.rate, &why)) {
        (void)close();
    }
    if (m_fd < 0) {
        std::lock_guard lock(m_errorMutex);
        m_lastError = QStringLiteral("DV out: cannot open %1: %2").arg(m_sinkPath, why);
        m_sinkPath.clear();
    }
    (void)error;
    return true;
}

// Output thread: opens the pipe when a reader is there, without blocking.
bool DvStreamOutput::connectSink()
{
    if (m_framesOffered < m_nextAttemptFrame) {
        return false;
    }
    m_nextAttemptFrame = m_framesOffered + m_format.rate.timeScale();
    const QByteArray path = QFile::encodeName(m_sinkPath);
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false; // no reader yet
    }
    // The pipe stays non-blocking: the writer waits on a full pipe itself, so a stop can end the
    // wait on a reader that no longer reads. A pipe of a megabyte (seven frames) lets a reader
    // pause a little without holding the writer up.
    (void)fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
    m_pipeBytes = std::max(0, fcntl(fd, F_GETPIPE_SZ));
    QString why;
    if (!m_writer.open(fd, DvWriter::Container::DvStream, m_format.rate, &why)) {
        ::close(fd);
        return false;
    }
    m_writer.setInterrupt(&m_interrupted, m_wakeFd);
    m_fd = fd;
    return true;
}

// With m_queueMutex held and no frame being written: whether frame can be written now without
// waiting, by the thread that sends it: a clip's own DV frame (nothing to encode), nothing queued
// before it, and a connected pipe with room for it (a margin of a frame: the pipe counts its room
// in pages). A file is always written by the writer thread: a disk may make a write wait.
bool DvStreamOutput::writableAtOnce(const MediaFrame &frame) const
{
    const int frameBytes = m_format.rate == FrameRate::pal() ? 144000 : 120000;
    if (!m_queue.empty() || !frame.dv || frame.dv->size != frameBytes) {
        return false;
    }
    if (m_take) {
        return true;
    }
    if (!m_isPipe || m_fd < 0) {
        return false;
    }
    int held = 0;
    return ioctl(m_fd, FIONREAD, &held) == 0 && m_pipeBytes - held >= 2 * frameBytes;
}

// Output thread: writes the frame at once where it can, else hands it to the writer thread.
// Blocks only when the writer is a whole queue behind (the sink sets the pace then; no frame is
// dropped).
bool DvStreamOutput::send(const MediaFrame &frame)
{
    {
        std::unique_lock lock(m_queueMutex);
        if (!m_writerThread.joinable()) {
            m_stopWriter = false;
            m_writerThread = std::thread([this] {
                // Made by the thread that sends, which may hand frames over at their deadlines:
                // encoding and writing are work, and must not hold one up.
                (void)useOutputPriority("tavrodv writer");
                writeLoop();
            });
        }
        m_queueSpace.wait(lock, [this] { return m_queue.size() < kQueueFrames || m_interrupted; });
        if (m_queue.size() >= kQueueFrames) {
            return true; // stopping while the sink does not take frames: this one goes nowhere
        }
        if (!m_writing && writableAtOnce(frame)) {
            m_delayNs = 0;
            m_writing = true;
            lock.unlock();
            writeOne(frame);
            lock.lock();
            m_writing = false;
            return !m_failurePending.exchange(false);
        }
        m_queue.push_back(frame);
        m_delayNs = m_format.rate.nsecsOfFrame(qint64(m_queue.size()) - (m_writing ? 0 : 1));
    }
    m_queueReady.notify_one();
    return !m_failurePending.exchange(false);
}

// Writer thread: encodes and writes the queued frames in order.
void DvStreamOutput::writeLoop()
{
    for (;;) {
        MediaFrame frame;
        {
            std::unique_lock lock(m_queueMutex);
            m_writing = false;
            m_queueReady.wait(lock, [this] { return m_stopWriter || !m_queue.empty(); });
            if (m_queue.empty()) {
                return; // stopped, and everything queued is written
            }
            frame = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = true;
        }
        m_queueSpace.notify_one();
        writeOne(frame);
    }
}

// Writer thread.
void DvStreamOutput::writeOne(const MediaFrame &frame)
{
    ++m_framesOffered;
    // A pipe is not looked for again once the output stops.
    if (!m_take && m_fd < 0 && !(m_isPipe && !m_interrupted && connectSink())) {
        return; // a pipe without a reader, or a sink that failed: the frame goes nowhere
    }
    QString why;
    if (m_writer.write(frame, &why)) {
        return;
    }
    // Stopping, a pipe with no room is given up unreported: what it does not take would be seen
    // after the stop.
    if (!(m_isPipe && m_interrupted)) {
        {
            std::lock_guard lock(m_errorMutex);
            if (m_take) {
                m_lastError = QStringLiteral("%1: a frame could not be made: %2").arg(name(), why);
            } else {
                m_lastError =
                    m_isPipe ? QStringLiteral("DV out: the reader closed the pipe %1 (%2)")
                                   .arg(m_sinkPath, why)
                             : QStringLiteral("DV out: cannot write %1: %2").arg(m_sinkPath, why);
            }
        }
        m_failurePending = true;
    }
    if (m_take) {
        return; // the stream goes on with the next frame
    }
    m_writer.close();
    ::close(m_fd);
    m_fd = -1;
}

void DvStreamOutput::interrupt()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_interrupted = true;
    }
    (void)eventfd_write(m_wakeFd, 1);
    m_queueSpace.notify_all();
}

// Main thread, after the output thread has stopped: what is queued is written (a pipe that does not
// take it is given up), then the stream ends. A failure no send() has reported is reported here:
// the first of a write of the last frames, the end of the stream and the file's closing.
bool DvStreamOutput::close()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_stopWriter = true;
    }
    m_queueReady.notify_one();
    if (m_writerThread.joinable()) {
        m_writerThread.join();
    }
    QString failure = m_failurePending.exchange(false) ? lastError() : QString();
    if (m_writer.isOpen()) {
        QString why;
        if (!m_writer.finish(&why) && failure.isEmpty()) {
            failure = m_take
                          ? QStringLiteral("%1: the stream could not be ended: %2").arg(name(), why)
                          : QStringLiteral("DV out: cannot write %1: %2").arg(m_sinkPath, why);
        }
    }
    if (m_fd >= 0) {
        // A file's last bytes may fail only now (a disk full, a network file system).
        if (::close(m_fd) != 0 && failure.isEmpty()) {
            failure = QStringLiteral("DV out: cannot write %1: %2")
                          .arg(m_sinkPath, QString::fromLocal8Bit(std::strerror(errno)));
        }
        m_fd = -1;
    }
    if (failure.isEmpty()) {
        return true;
    }
    std::lock_guard lock(m_errorMutex);
    m_lastError = failure;
    return false;
}

QString DvStreamOutput::lastError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_lastError;
}

} // namespace media
