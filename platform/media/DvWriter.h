#pragma once

#include "platform/media/AvOwned.h"
#include "platform/media/DifPacker.h"
#include "platform/media/FrameRate.h"
#include "platform/media/MediaFrame.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <sys/uio.h>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace media {

// Writes frames as DV (PAL 720x576 4:2:0 "dvcp", NTSC 720x480 4:1:1 "dvc ") with 48 kHz 16-bit
// stereo sound, into a raw DV (DIF) stream or a QuickTime movie, written to a file descriptor; or
// a DV stream handed over frame by frame. One thread at a time.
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
    // Starts a DV stream whose whole DIF frames are handed to take as they are made, in order, on
    // the thread that writes.
    [[nodiscard]] bool openFrames(FrameRate rate,
                                  std::function<void(const char *frame, int bytes)> take,
                                  QString *error);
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

    bool isOpen() const { return m_video != nullptr; }

    // A non-blocking fd (a pipe) that is full is waited on until flag is set; then the write fails.
    // wakeFd, when given, becomes readable as flag is set, and ends the wait at once.
    void setInterrupt(const std::atomic<bool> *flag, int wakeFd = -1)
    {
        m_interrupt = flag;
        m_wakeFd = wakeFd;
    }

private:
    bool begin(Container container, FrameRate rate, QString *error);
    bool openEncoder(FrameRate rate, QString *error);
    bool openMovie(FrameRate rate, QString *error);
    bool writeDv(const MediaFrame &frame, QString *error);
    bool encode(AVCodecContext *codec, AVFrame *frame, QString *error);
    void takeShare(const MediaFrame &frame);
    bool writeSound(const MediaFrame &frame, QString *error);
    bool putPicture(AVPacket *packet, QString *error);
    bool writeStreamFrame(const AVPacket *picture, QString *error);
    bool writePacket(AVPacket *packet, QString *error);
    bool writeParts(iovec *parts, int count);
    // Keeps packet as the last picture written, for repeatLast.
    bool keepAsLast(const AVPacket *packet, QString *error);
    // A write's failure: the fd's own error where it had one, else FFmpeg's rc.
    QString writeError(int rc) const;
    static int writeBytes(void *opaque, uint8_t *buf, int size);
    static int64_t seek(void *opaque, int64_t offset, int whence);

    int m_fd = -1;
    std::function<void(const char *, int)> m_take; // in place of the fd
    std::vector<uint8_t> m_frameBytes;             // a whole DIF frame for the taker
    int m_errno = 0;
    const std::atomic<bool> *m_interrupt = nullptr;
    int m_wakeFd = -1;
    Container m_container = Container::DvStream;
    FrameRate m_rate;
    // A stream's frames are put together here (the packer's part and the picture's blocks);
    // a movie's go through FFmpeg's muxer. The muxer, its writer to the fd and the encoders are
    // made together by open and freed together by close; the streams belong to the muxer.
    std::unique_ptr<DifPacker> m_packer;
    std::vector<uint8_t> m_own;  // the packer's part of the frame being written
    std::vector<iovec> m_parts;  // the frame being written, in order
    std::vector<qint16> m_share; // the frame's share of sound, interleaved stereo
    OutputContextPtr m_format;
    IoContextPtr m_io;
    CodecContextPtr m_video;
    CodecContextPtr m_audio;
    AVStream *m_videoStream = nullptr;
    AVStream *m_audioStream = nullptr;
    FramePtr m_picture;
    FramePtr m_sound;
    PacketPtr m_packet;
    PacketPtr m_lastVideo;
    ScalerPtr m_convert;
    qint64 m_frames = 0;
    qint64 m_samples = 0;
    // Sound taken from the frames and not yet packed (interleaved stereo), a few samples at most.
    std::vector<qint16> m_carry;
    int m_soundLead = 0; // samples the carry starts a run of sound with
    bool m_lastSounding = false;
    qint64 m_lastPosition = -1;
};

} // namespace media
