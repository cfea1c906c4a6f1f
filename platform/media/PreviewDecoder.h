#pragma once

#include "platform/media/FrameRate.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace media {

class Clip;
class ClipReader;

// Decodes frames of one clip for a preview, on a thread of its own: the picture scaled for the
// screen and the sound at the preview's level, 16-bit stereo at 48 kHz. It reads the clip with a
// clip reader of its own (frames counted at the preview's rate, pictures decoded no larger than
// shown where the codec can) and shares nothing with the program movie or the output. Its thread
// writes sound, so it runs at the output's priority. Requests wait in a short queue: when the
// decoder falls behind, the oldest pictures are dropped, never the newest, and never the sound
// (a frame's sound is a fraction of its picture's work). A decoder lives from its making to its
// end; its reader is closed with it.
//
// While a preview plays on a device, the decoder carries its sound on by itself (playSound): it
// writes each frame's sound as the stream has room for it, the stream's delay after each write
// telling it when the next is due, so nothing the sound needs waits on the main thread. Sound
// comes before pictures on its thread.
class PreviewDecoder
{
public:
    // A play whose sound the decoder writes: the frames from start, one a frame period, until
    // length.
    struct SoundPlay
    {
        qint64 start = 0;
        qint64 length = 0;
        int volume = 256; // 0 to 512, 256 unity
        quint64 generation = 0;
    };

    struct Request
    {
        qint64 frame = 0;   // frames at the preview's rate
        QSize pictureSize;  // empty: no picture wanted
        bool sound = false; // the frame's sound is wanted
        int volume = 256;   // 0 to 512, 256 unity
        quint64 generation = 0;
        qint64 dueMs =
            0; // when the picture is to be shown (the program's clock), kept for the asker
    };

    struct Result
    {
        qint64 frame = 0;
        bool picture = false; // a picture was asked for (image is null when there is none)
        QImage image;
        bool sound = false;
        std::vector<qint16> samples; // interleaved stereo
        quint64 generation = 0;
        qint64 dueMs = 0;
        bool failed = false; // the clip could not be opened or read: black and silence
    };

    // Runs on the decoder's thread with each frame's sound as soon as it is decoded (the sound is
    // then not in the result): the samples, interleaved stereo, and the request's generation.
    // Returns the samples a channel waiting to be heard once these are written, or -1 when that is
    // not known (no device, or the samples were refused).
    using SoundHandler = std::function<qint64(std::vector<qint16> samples, quint64 generation)>;

    // notify runs on the decoder's thread when a result is ready and none was waiting before.
    PreviewDecoder(std::shared_ptr<Clip> clip,
                   FrameRate rate,
                   std::function<void()> notify,
                   SoundHandler sound = {});
    ~PreviewDecoder();
    PreviewDecoder(const PreviewDecoder &) = delete;
    PreviewDecoder &operator=(const PreviewDecoder &) = delete;

    // ---- Main thread ----
    void request(const Request &request);
    // The results ready, oldest first.
    std::vector<Result> take();
    // Waits until every request has been decoded (tests and screenshots); false on timeout.
    bool waitIdle(int timeoutMs);

    // From now on the decoder writes the sound of play, from its start, replacing any play
    // before; stopSound ends it where it is (the sink drops what waits).
    void playSound(const SoundPlay &play);
    void stopSound();
    void setSoundVolume(int volume);

    // Requests dropped because the decoder was behind.
    qint64 dropped() const { return m_dropped; }

    // Decoders alive in the process.
    static int liveCount();

private:
    static constexpr size_t kMaxWaiting = 4;
    // Frames of sound alone that may wait: a few seconds, past which the decoder is lost anyway.
    static constexpr size_t kMostSoundWaiting = 100;

    using SteadyTime = std::chrono::steady_clock::time_point;

    void run();
    Result decode(const Request &request);
    // Decoder thread: writes the sound play's next frame (the lock held on entry and on return).
    void writeSound(std::unique_lock<std::mutex> &lock);
    bool soundDue() const;
    // Decoder thread: the reader, opened at its first use; nullptr when the clip cannot be read.
    ClipReader *reader();
    std::vector<qint16> soundOf(qint64 frame, int volume);

    std::shared_ptr<Clip> m_clip;
    FrameRate m_rate;
    std::function<void()> m_notify;
    SoundHandler m_sound;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Request> m_requests;
    std::vector<Result> m_results;
    bool m_busy = false;
    bool m_posted = false;
    bool m_stop = false;
    std::atomic<qint64> m_dropped{0};
    // The play whose sound is written, the next period to write and when.
    std::optional<SoundPlay> m_soundPlay;
    qint64 m_soundPeriod = 0;
    SteadyTime m_soundDue;

    // Decoder thread only.
    struct Reading;
    std::unique_ptr<Reading> m_reading;
    std::thread m_thread;
};

} // namespace media
