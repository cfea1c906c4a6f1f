#pragma once

#include "platform/Clock.h"
#include "platform/media/FrameRate.h"
#include "platform/media/Movie.h"
#include "platform/media/PreviewDecoder.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class MoviePlayer;

namespace media {
class AudioSink;
} // namespace media

// A preview of one clip, apart from the program: play, stop, seek and step, its picture shown in a
// movie control and its sound played on the machine's audio output (or a null sink) at the
// preview's level. Several previews may play at once; none touches the program movie or the output.
//
// Time is frames at the preview's rate (the clip's own unless given), 0 to the length; the
// position equals the length once the last frame has played. While playing, frame n after the
// start is due n frame periods later on the program's clock, so a manual clock plays a preview in
// tests. A frame's picture is asked of the decoder, a thread of the media layer, the sink's lead
// before its deadline, and posted back to be shown then on the main thread. On a device the
// decoder carries the play's sound on by itself from Play or a jump, a lead ahead of the device
// on the device's clock, so a main thread held up longer than the lead breaks no sound; with no
// device each frame's sound is asked with its picture, at its deadline, on the program's clock.
// Play thus starts a lead after Play, picture and sound together. Where the main thread or the
// decoder falls behind, pictures are skipped, never queued up; every frame's sound is heard all
// the same.
//
// The sink opens aside, on a thread of the pool, as the first clip is set: a device's stream can
// take the sound server seconds to start, and the main thread waits on no server. A Play before
// it is open plays once it is (the button already says playing, the position held), so the play
// is heard whole from its first frame; with no device the preview plays silent on the program's
// clock, as it always does then. The sink is kept for the preview's life.
//
// The decoder lives while a clip is set: choosing another clip, or none, or ending the preview
// closes it. Main thread only.
class PreviewPlayer : public QObject
{
public:
    explicit PreviewPlayer(QObject *parent = nullptr);
    ~PreviewPlayer() override;
    PreviewPlayer(const PreviewPlayer &) = delete;
    PreviewPlayer &operator=(const PreviewPlayer &) = delete;

    // Where the picture goes (nullptr: nowhere). The control's Rate follows the preview's.
    void setDisplay(MoviePlayer *display);

    // The clip previewed (nullptr: none), stopped at its first frame, which is shown; no Stop
    // event. Frames are counted at rate, or at the clip's own rate.
    void setMovie(std::shared_ptr<Movie> movie);
    void setMovie(std::shared_ptr<Movie> movie, FrameRate rate);

    const std::shared_ptr<Movie> &movie() const { return m_movie; }

    // The rate frames are counted at. Tests read it: the picture and the sound are the clip's at
    // either rate, only the frame numbers differ.
    FrameRate rate() const { return m_rate; }

    // ---- Transport ----
    // The play position, 0 .. length.
    qint64 TimeValue() const;
    // Moves to frame (held to 0 .. length) and shows it; a playing preview plays on from there.
    void setTimeValue(qint64 frame);

    qint64 TimeMBS() const { return TimeValue(); }

    void setTimeMBS(qint64 frame) { setTimeValue(frame); }

    // Moves by frames (negative: back).
    void step(qint64 frames);

    // 1 while playing, else 0.
    double Rate() const { return m_playing ? 1.0 : 0.0; }

    // Plays from the position and raises Play; at the end of the clip, from its first frame again.
    // Without a clip, or playing already, nothing happens.
    void Play();
    // Holds the frame on screen and raises Stop; at the end of the clip play stops by itself and
    // raises Stop too.
    void Stop();

    std::function<void()> PlayEvent;
    std::function<void()> StopEvent;

    // ---- Sound ----
    // The level, 0 to 512: 256 plays the clip as recorded, 0 is silent, 512 is double.
    void setVolume(int level);

    int volume() const { return m_volume; }

    // Peak levels of the samples being heard now, 0.0 to 1.0 a channel; zero while stopped.
    AudioLevels levels();

    // The sink, once open (nullptr before the first clip is set, and while it opens). Tests read
    // the samples handed to it: with no device (the null sink, on the manual clock) nothing else
    // hears them.
    media::AudioSink *audioSink() const { return m_sink.get(); }

    // Whether the sink is open: a play starts at once (tests that time plays wait for it first).
    bool soundOpen() const { return m_sink != nullptr; }

    // ---- Picture ----
    // Frames that could not be shown in time (the clock ran ahead of the decoder).
    qint64 framesSkipped() const;

    // Waits for the decoder to finish what was asked and shows it, as if decoding took no time
    // (tests and screenshots; the program never waits). False on timeout.
    bool settle(int timeoutMs = 10000);

    // Decoders alive in the process, every preview's.
    static int liveDecoders();

private:
    qint64 lastFrame() const { return std::max<qint64>(m_length - 1, 0); }

    qint64 positionAt(qint64 nowMs) const;

    // Playing from the position once the sink is open.
    bool started() const { return m_playing && !m_awaitingSound; }

    void startPlay();
    void anchor(qint64 frame);
    void playSound();

    // The decoder writes the sound of a play on a device; with none, each frame's is asked.
    bool soundFromDecoder() const { return m_leadMs > 0; }

    // Opens the sink aside unless it is open or opening; soundOpened takes it on the main thread.
    void openSound();
    void soundOpened(std::shared_ptr<media::AudioSink> sink);
    void scheduleTick();
    void tick();
    // Asks the decoder for frame: its picture (to show at dueMs) unless picture is false, and its
    // sound where sound is true.
    void ask(qint64 frame, bool sound, qint64 dueMs = 0, bool picture = true);
    void deliver();
    void showDue();
    void reachedEnd();
    void setPlaying(bool playing);

    std::shared_ptr<Movie> m_movie;
    FrameRate m_rate;
    qint64 m_length = 0;
    QPointer<MoviePlayer> m_display;
    std::shared_ptr<media::AudioSink> m_sink; // null until open
    // The sink as the decoders' threads reach it, and the opening on the pool's thread.
    struct SoundWay;
    struct SoundOpening;
    std::shared_ptr<SoundWay> m_soundWay;
    std::shared_ptr<SoundOpening> m_opening;
    std::unique_ptr<media::PreviewDecoder> m_decoder;

    bool m_playing = false;
    bool m_awaitingSound = false; // Play came before the sink was open
    qint64 m_startFrame = 0;      // where play started, or where the position is held
    qint64 m_startMs = 0;         // clock time when play started
    qint64 m_requested = -1;      // the last frame asked for while playing
    qint64 m_skipped = 0;
    Clock::CallId m_tick = 0;
    quint64 m_generation = 0; // results asked for before a stop or a jump are dropped
    qint64 m_shownFrame = -1;

    // Pictures decoded, each shown when its sound is heard.
    struct Pending
    {
        qint64 dueMs = 0;
        qint64 frame = 0;
        QImage image;
    };

    std::deque<Pending> m_pending;
    Clock::CallId m_show = 0;
    qint64 m_leadMs = 0; // how long after it is asked for a frame is heard (0 with no device)
    bool m_failureReported = false; // a clip that cannot be decoded is reported once
    int m_volume = 256;
};
