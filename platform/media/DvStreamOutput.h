#pragma once

#include "platform/media/DvWriter.h"
#include "platform/media/OutputDevice.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace media {

// The "Firewire" output: the program as a DV (DIF) stream, in real time, to a file or a named pipe
// (for a sender to a device, an encoder or a recorder). With no sink it only paces. A file that
// cannot be made is reported at open (lastError) and the output paces without it. A pipe with no
// reader yet is tried again each second, frames going nowhere meanwhile; a reader that goes away
// or a write that fails is reported once; a pipe then waits for its next reader. Frames are
// written (a DV frame as it is, a picture encoded) on a writer thread behind a queue of two
// seconds.
class DvStreamOutput final : public OutputDevice
{
public:
    explicit DvStreamOutput(QString sinkPath);
    ~DvStreamOutput() override;

    QString name() const override { return QStringLiteral("Firewire"); }

    bool open(const OutputFormat &format, QString *error) override;

    bool wantsFrames() const override { return !m_sinkPath.isEmpty(); }

    bool takesDv() const override { return true; }

    bool send(const MediaFrame &frame) override;
    void interrupt() override;
    void close() override;
    QString lastError() const override;

private:
    // Frames queued between the output thread and the writer thread: two seconds.
    static constexpr size_t kQueueFrames = 50;

    bool connectSink();
    void writeLoop();
    void writeOne(const MediaFrame &frame);

    QString m_sinkPath;
    OutputFormat m_format;
    bool m_isPipe = false;
    int m_fd = -1;
    qint64 m_nextAttemptFrame = 0;
    qint64 m_framesOffered = 0;
    DvWriter m_writer;
    mutable std::mutex m_errorMutex;
    QString m_lastError;
    std::atomic<bool> m_failurePending{false};

    // Encoding and writing run on a thread of their own, so a slow disk or reader does not make
    // the output thread miss a deadline.
    std::thread m_writerThread;
    std::mutex m_queueMutex;
    std::condition_variable m_queueReady;
    std::condition_variable m_queueSpace;
    std::deque<MediaFrame> m_queue;
    bool m_stopWriter = false;
    std::atomic<bool> m_interrupted{false};
    int m_wakeFd = -1; // readable once interrupted: ends the writer's wait on a full pipe
};

} // namespace media
