#pragma once

#include "platform/media/DvWriter.h"
#include "platform/media/OutputDevice.h"
#include "platform/media/RtMutex.h"

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

namespace media {

// The "Firewire" output: the program as a DV (DIF) stream, in real time, to a file or a named pipe
// (for a sender to a device, an encoder or a recorder), or frame by frame to a taker in the process
// (the FireWire feed). With no sink it only paces. A file that
// cannot be made is reported at open (lastError) and the output paces without it. A pipe with no
// reader yet is tried again each second, frames going nowhere meanwhile; a reader that goes away
// or a write that fails is reported once, by the next send() or, where none follows, by close();
// a pipe then waits for its next reader. At a stop a pipe with no room is given up, unreported:
// what it does not take would be seen after the stop. A clip's own DV
// frame that the pipe has room for is written at once by the thread that sends it (nothing to
// encode, nothing to wait for: a wake of another thread would cost more than the write). Anything
// else (a picture to encode, a file, a pipe that is filling) is written on a writer thread behind
// a queue of kQueueFrames; frames go out in order either way. A taker is handed
// a clip's own DV frame at once, as a pipe with room.
class DvStreamOutput final : public OutputDevice
{
public:
    explicit DvStreamOutput(QString sinkPath);
    // take is handed each whole DIF frame as it is made, on the thread that makes it; it must
    // not wait.
    explicit DvStreamOutput(std::function<void(const char *frame, int bytes)> take);
    ~DvStreamOutput() override;

    QString name() const override { return QStringLiteral("Firewire"); }

    QString consoleName() const override { return QStringLiteral("DV out"); }

    bool open(const OutputFormat &format, QString *error) override;

    bool wantsFrames() const override { return !m_sinkPath.isEmpty() || m_take; }

    bool takesDv() const override { return true; }

    bool send(const MediaFrame &frame) override;

    // The frames queued before the one just sent, a frame period each: a reader takes the stream
    // in real time.
    qint64 presentationDelayNs() const override { return m_delayNs; }

    void interrupt() override;
    bool close() override;
    QString lastError() const override;

private:
    // Frames queued between the output thread and the writer thread: 2 s of PAL, 1.67 s of NTSC.
    static constexpr size_t kQueueFrames = 50;

    bool connectSink();
    bool writableAtOnce(const MediaFrame &frame) const;
    void writeLoop();
    void writeOne(const MediaFrame &frame);

    QString m_sinkPath;
    std::function<void(const char *, int)> m_take;
    OutputFormat m_format;
    bool m_isPipe = false;
    int m_fd = -1;
    int m_pipeBytes = 0; // what the connected pipe holds
    qint64 m_nextAttemptFrame = 0;
    qint64 m_framesOffered = 0;
    qint64 m_delayNs = 0; // the output thread's
    DvWriter m_writer;
    mutable RtMutex m_errorMutex;
    QString m_lastError;
    std::atomic<bool> m_failurePending{false};

    // Encoding and writing run on a thread of their own, so a slow disk or reader does not make
    // the output thread miss a deadline.
    std::thread m_writerThread;
    RtMutex m_queueMutex;
    RtCondition m_queueReady;
    RtCondition m_queueSpace;
    std::deque<MediaFrame> m_queue;
    // A frame is being written (by the writer thread or at once by the sender): the sink, the DV
    // writer and the counts are one thread's while it is set.
    bool m_writing = false;
    bool m_stopWriter = false;
    std::atomic<bool> m_interrupted{false};
    int m_wakeFd = -1; // readable once interrupted: ends the writer's wait on a full pipe
};

} // namespace media
