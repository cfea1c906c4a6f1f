#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class PreviewPlayer;

// A sound server of the test's own: PulseAudio with two null sinks, on a socket in a temporary
// folder, which PULSE_SERVER points this process at while it lives. It records what the sink
// plays (its monitor) with the steady time each sample was heard, so a test hears the program as
// a listener would. Where no server can be started (no pulseaudio program) start() says why.
class SoundServer
{
public:
    static constexpr int kSampleRate = 48000;
    // A recording up to this long grows into room it has before it starts; a longer one grows as
    // it goes.
    static constexpr int kRoomSeconds = 60;

    SoundServer() = default;
    ~SoundServer();
    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    [[nodiscard]] bool start(QString *why);
    // Starts the server for previews to sound on, as they do in the program: on the system clock,
    // with the previews' device on (the suite's other tests keep them silent, as they are again
    // once the server goes).
    [[nodiscard]] bool startForPreviews(QString *why);

    // Serves events until preview's sound is open (it opens aside as the preview's first clip is
    // set, and a Play before waits for it), so that a play timed from Play starts at once; false
    // when it did not within a few seconds.
    [[nodiscard]] static bool waitForPreviewSound(const PreviewPlayer &preview);

    // The null sink's name (the system default of the server).
    static QString sinkName() { return QStringLiteral("tavrodv_null"); }

    // A second null sink, described as "SecondOut": another device to choose.
    static QString secondSinkName() { return QStringLiteral("tavrodv_second"); }

    // The server's process, to stall it.
    qint64 processId() const { return m_server.processId(); }

    // Records what sink plays; returns once the recording has begun.
    void startRecording(const QString &sink = sinkName());
    void stopRecording();
    // Serves events until the recording holds what was heard at atNs (steady clock): the sink
    // plays a little after the sound is written, and the recording comes a little after that.
    // False when it did not within a few seconds.
    [[nodiscard]] bool waitUntilHeard(qint64 atNs);

    // What was heard, interleaved stereo from the start of the recording.
    std::vector<short> recorded() const;
    // The steady clock (ns) at which sample i a channel of the recording was heard.
    qint64 heardAtNs(qint64 sample) const;

    // Runs of sound in a recording: 1 ms blocks whose peak on the left reaches threshold, joined
    // while no more than joinMs of silence lies between them. Each run is {first block, blocks}.
    struct Run
    {
        qint64 firstMs = 0;
        qint64 lengthMs = 0;
    };

    static std::vector<Run>
    runsOfSound(const std::vector<short> &samples, int threshold, int joinMs);

private:
    void recordLoop();

    QTemporaryDir m_dir;
    QProcess m_server;
    QByteArray m_oldServer;
    bool m_started = false;
    bool m_previewsSound = false;
    int m_lock = -1; // held while the server lives

    std::thread m_recorder;
    std::atomic<bool> m_stopRecording{false};
    mutable std::mutex m_mutex;
    std::vector<short> m_samples;
    qint64 m_originNs = 0; // the best estimate of when sample 0 was heard
    bool m_haveOrigin = false;
};
