#pragma once

#include "platform/media/FrameRate.h"
#include "platform/media/MediaFrame.h"

#include <QString>

#include <atomic>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace media {

// Writes frames as DV (PAL 720x576 4:2:0 "dvcp", NTSC 720x480 4:1:1 "dvc ") with 48 kHz 16-bit
// stereo sound, into a raw DV (DIF) stream or a QuickTime movie, written to a file descriptor.
// One thread at a time.
class DvWriter
{
public:
    enum class Container { DvStream, QuickTime };

    DvWriter() = default;
    ~DvWriter();
    DvWriter(const DvWriter &) = delete;
    DvWriter &operator=(const DvWriter &) = delete;

    // Starts writing to fd (kept open by the caller until close). A QuickTime movie needs a
    // seekable fd.
    [[nodiscard]] bool open(int fd, Container container, FrameRate rate, QString *error);
    // Writes one frame: its DV frame as it is where it carries one of the standard, else its
    // picture (planar 4:2:0, the standard's size) encoded; and its sound. The stream packs its own
    // share of samples into each frame (1920 for PAL; 1600, 1602, 1602, 1602, 1602 over five NTSC
    // frames, counted from the first frame written), carrying the frames' samples on in order; a
    // frame that is not sounding gives silence.
    [[nodiscard]] bool write(const MediaFrame &frame, QString *error);
    // Writes the last picture again, with silence, without encoding it again.
    [[nodiscard]] bool repeatLast(QString *error);
    // Ends the stream (a movie gets its index). The fd stays open.
    [[nodiscard]] bool finish(QString *error);
    void close();

    bool isOpen() const { return m_format != nullptr; }

    // A non-blocking fd (a pipe) that is full is waited on until flag is set; then the write fails.
    // wakeFd, when given, becomes readable as flag is set, and ends the wait at once.
    void setInterrupt(const std::atomic<bool> *flag, int wakeFd = -1)
    {
        m_interrupt = flag;
        m_wakeFd = wakeFd;
    }

    qint64 framesWritten() const { return m_frames; }

private:
    bool writeDv(const MediaFrame &frame, QString *error);
    bool encode(AVCodecContext *codec, AVStream *stream, AVFrame *frame, QString *error);
    bool writeSound(const MediaFrame &frame, QString *error);
    bool writePacket(AVPacket *packet, QString *error);
    static int writeBytes(void *opaque, uint8_t *buf, int size);
    static int64_t seek(void *opaque, int64_t offset, int whence);

    int m_fd = -1;
    int m_errno = 0;
    const std::atomic<bool> *m_interrupt = nullptr;
    int m_wakeFd = -1;
    Container m_container = Container::DvStream;
    FrameRate m_rate;
    AVFormatContext *m_format = nullptr;
    AVIOContext *m_io = nullptr;
    AVCodecContext *m_video = nullptr;
    AVCodecContext *m_audio = nullptr;
    AVStream *m_videoStream = nullptr;
    AVStream *m_audioStream = nullptr;
    AVFrame *m_picture = nullptr;
    AVFrame *m_sound = nullptr;
    AVPacket *m_packet = nullptr;
    AVPacket *m_lastVideo = nullptr;
    SwsContext *m_convert = nullptr;
    qint64 m_frames = 0;
    qint64 m_samples = 0;
    // Sound taken from the frames and not yet packed (interleaved stereo), a few samples at most.
    std::vector<qint16> m_carry;
    int m_soundLead = 0; // samples the carry starts a run of sound with
    bool m_lastSounding = false;
    qint64 m_lastPosition = -1;
};

} // namespace media
