#pragma once

#include "platform/media/VideoOutComponent.h"

#include <QString>

#include <memory>

class EditableMovie;
class MoviePlayer;

namespace media {
class OutputDevice;
class OutputThread;
struct OutputFormat;
} // namespace media

// Drives one output: sends the program movie to the device chosen in its component, in real time,
// and mirrors the same frames into a player (SetEchoPort). A device that takes frames (a sink, a
// screen, a card) has a clock: with SetClock on, the frame it presents is the program's position
// (the frame on air). Frames are rendered and sent on an output thread inside the media layer only
// while something takes them (a device or an echo port); otherwise the output only paces, nothing
// is decoded, and the program's own clock keeps the position. A failing output is reported once on
// the console and playout goes on.
class VideoOut
{
public:
    // clientName: the kit's name of the program the output serves; nothing here needs it.
    VideoOut(const VideoOutComponent &component, const QString &clientName);
    ~VideoOut();
    VideoOut(const VideoOut &) = delete;
    VideoOut &operator=(const VideoOut &) = delete;

    // Opens the device. False, with the reason, when it cannot be opened (the output stays closed).
    [[nodiscard]] bool Open(QString *error = nullptr);

    // The movie that goes out.
    void setMovie(std::shared_ptr<EditableMovie> movie);

    std::shared_ptr<EditableMovie> movie() const { return m_movie; }

    // Starts output (after Open and setMovie). False, with the reason, when it cannot start.
    [[nodiscard]] bool Commence(QString *error = nullptr);
    // Stops output; the device is closed. Safe to call at any time, also twice.
    void Cease();
    // Between Commence and Cease. Tests read it: an output that only paces shows nothing else.
    bool isRunning() const;

    // Whether the open device can say when a frame is seen and heard.
    bool HasClock() const;

    // Whether the device's clock says what is on air while it runs (on by default); off, the
    // program's clock does.
    void SetClock(bool useOutputClock);

    // The on-screen player bound to the output.
    MoviePlayer *moviePlayer() const { return m_player; }

    void setMoviePlayer(MoviePlayer *player) { m_player = player; }

    // Mirrors the output's frames into player; nullptr stops mirroring.
    void SetEchoPort(MoviePlayer *player);

    // The DV stream output's sink: a file or named pipe; empty discards frames. Set before Open;
    // by default TAVRODV_DV_OUT from the environment.
    void setSinkPath(const QString &path) { m_sinkPath = path; }

    // The screen output's audio device: a name from media::AudioDevice::outputs(), empty for the
    // system's default. Set before Open.
    void setAudioDevice(const QString &name) { m_audioDevice = name; }

    // Off: every frame that plays goes out exactly once, as fast as it can be made, and nothing
    // while the movie stands still (rendering to a file, measuring). Set before Commence.
    void setRealTime(bool realTime) { m_realTime = realTime; }

    // Frames the output thread has sent since Commence (0 while nothing takes frames).
    qint64 framesSent() const;
    // Frames the output thread missed because it was late since Commence.
    qint64 framesLate() const;
    // Frames that went out again in place of one not made in time since Commence.
    qint64 framesRepeated() const;
    // Breaks heard in the output's sound since it commenced (its audio device ran dry).
    qint64 soundBreaks() const;
    // Which of the output's threads was late, and by how much at worst, since the last call: for
    // the console, beside the frames skipped or repeated. Empty when neither was.
    QString takeLateness();

private:
    void startThreadIfNeeded();
    void stopThread();
    // Adds the output thread's lateness to what is not told yet.
    void keepLateness();
    media::OutputFormat outputFormat() const;

    VideoOutComponent::Device m_device;
    QString m_deviceName;
    QString m_modeName;
    QString m_sinkPath;
    QString m_audioDevice;
    std::shared_ptr<EditableMovie> m_movie;
    std::unique_ptr<media::OutputDevice> m_output;
    std::unique_ptr<media::OutputThread> m_thread;
    MoviePlayer *m_player = nullptr;
    MoviePlayer *m_echo = nullptr;
    bool m_open = false;
    bool m_running = false;
    bool m_clockOn = true;
    bool m_realTime = true;
    qint64 m_sentBefore = 0;
    qint64 m_lateBefore = 0;
    qint64 m_repeatedBefore = 0;
    // How late the stopped output threads were at worst (ns), not told yet.
    qint64 m_renderLateNs = 0;
    qint64 m_clockLateNs = 0;
    std::shared_ptr<bool> m_prioritySaid = std::make_shared<bool>(false); // main thread
};
