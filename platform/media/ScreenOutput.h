#pragma once

#include "platform/media/AvOwned.h"
#include "platform/media/OutputDevice.h"

#include <QImage>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class MoviePlayer;

namespace media {

class AudioDevice;
class MonitorPort;

// The "Screen" output: a full-screen window on one display shows the program and an audio device
// plays its sound. The output's clock drives both: each frame's sound is written at its deadline,
// and its picture is shown when that sound is heard (the sound's delay, measured at each write, is
// the device's lead, held there against the device's own clock), so picture and sound stay
// together from the first frame on however long the output runs. With no audio device the screen
// shows each frame at its deadline and plays silent, which lastError() says after open.
class ScreenOutput final : public OutputDevice
{
public:
    // How long a frame's sound waits in the device: a late output thread is not heard.
    static constexpr int kAudioLeadMs = 80;

    // screenIndex: the display, in the order the system lists them. audioDevice: the sound
    // server's name of the device (empty: the system's default).
    explicit ScreenOutput(int screenIndex, QString audioDevice = {});
    ~ScreenOutput() override;

    QString name() const override { return QStringLiteral("Screen"); }

    bool open(const OutputFormat &format, QString *error) override;

    bool wantsFrames() const override { return bool(m_port); }

    bool send(const MediaFrame &frame) override;
    void close() override;

    QString lastError() const override { return m_lastError; }

    // The audio device's description; empty when the output plays silent.
    QString soundDevice() const;

private:
    struct Due
    {
        qint64 atNs = 0; // steady clock
        QImage picture;
    };

    void presentLoop();

    int m_screenIndex = 0;
    QString m_audioName;
    OutputFormat m_format;
    QString m_lastError;
    std::unique_ptr<MoviePlayer> m_window;
    std::shared_ptr<MonitorPort> m_port;
    std::unique_ptr<AudioDevice> m_audio;
    ScalerPtr m_scaler;
    std::vector<qint16> m_silence;

    // Pictures waiting for their sound to be heard, shown by a thread of their own.
    std::thread m_presenter;
    std::mutex m_dueMutex;
    std::condition_variable m_dueChanged;
    std::deque<Due> m_due;
    bool m_stopPresenter = false;
};

} // namespace media
