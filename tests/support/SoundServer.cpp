#include "tests/support/SoundServer.h"

#include "platform/Clock.h"
#include "platform/media/OutputPriority.h"
#include "platform/media/PreviewPlayer.h"
#include "platform/media/ProgramTimeline.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <pulse/simple.h>
#include <sys/file.h>
#include <unistd.h>

SoundServer::~SoundServer()
{
    stopRecording();
    if (m_previewsSound) {
        qputenv("TAVRODV_PREVIEW_AUDIO", "none");
    }
    if (m_started) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
        if (m_oldServer.isNull()) {
            qunsetenv("PULSE_SERVER");
        } else {
            qputenv("PULSE_SERVER", m_oldServer);
        }
    }
    if (m_lock >= 0) {
        ::close(m_lock); // the next test's turn
    }
}

bool SoundServer::start(QString *why)
{
    // Tests that time sound take turns, also across the suite's processes: two at once on a busy
    // machine would measure each other.
    m_lock = ::open("/tmp/tavrodv-sound-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_lock >= 0) {
        (void)flock(m_lock, LOCK_EX);
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        *why = QStringLiteral("no sound server: the pulseaudio program is not installed "
                              "(scripts/install-deps.sh installs it)");
        return false;
    }
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.start(
        program,
        {QStringLiteral("-n"),
         QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"),
         QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--disable-shm=yes"),
         // TAVRODV_SOUND_SERVER_LOG=debug shows its underruns, rewinds and the sink's catch-up.
         QStringLiteral("--log-level=%1")
             .arg(qEnvironmentVariable("TAVRODV_SOUND_SERVER_LOG", QStringLiteral("error"))),
         QStringLiteral("--log-time=yes"),
         QStringLiteral("-L"),
         QStringLiteral("module-null-sink sink_name=%1 rate=48000").arg(sinkName()),
         QStringLiteral("-L"),
         QStringLiteral("module-null-sink sink_name=%1 rate=48000 "
                        "sink_properties=device.description=SecondOut")
             .arg(secondSinkName()),
         QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket)});
    if (!m_server.waitForStarted(5000)) {
        *why = QStringLiteral("no sound server: pulseaudio did not start");
        return false;
    }
    (void)QTest::qWaitFor(
        [&] { return QFileInfo::exists(socket) || m_server.state() != QProcess::Running; }, 10000);
    if (!QFileInfo::exists(socket)) {
        m_server.kill();
        m_server.waitForFinished(3000);
        *why = QStringLiteral("no sound server: pulseaudio made no socket");
        return false;
    }
    m_started = true;
    m_oldServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));
    return true;
}

bool SoundServer::startForPreviews(QString *why)
{
    if (!start(why)) {
        return false;
    }
    Clock::setCurrent(nullptr);
    qunsetenv("TAVRODV_PREVIEW_AUDIO");
    m_previewsSound = true;
    return true;
}

bool SoundServer::waitForPreviewSound(const PreviewPlayer &preview)
{
    return QTest::qWaitFor([&preview] { return preview.soundOpen(); }, 10000);
}

void SoundServer::startRecording(const QString &sink)
{
    stopRecording();
    {
        std::lock_guard lock(m_mutex);
        // Room for a recording's usual length, written through once here, before what the test
        // times: a recording that grew as it went would copy what it holds into new room twice
        // the size, and on a virtual machine new room comes from the host a page at a time as it
        // is first written. The copy to 4 MB, 9.8 s into each play, ran 10 ms at the recorder's
        // real-time priority on a quiet machine; beside a load, the witness saw a core stand 40
        // to 150 ms there, and nearly every late picture of the Screen tests fell there.
        constexpr size_t kRoom = size_t(kSampleRate) * 2 * kRoomSeconds;
        if (m_samples.capacity() < kRoom) {
            m_samples.assign(kRoom, 0);
        }
        m_samples.clear();
        m_haveOrigin = false;
    }
    m_stopRecording = false;
    // Opened here, so a test starts its sound only once the recording runs.
    pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = 240 * 4; // 5 ms: the sink plays in blocks no longer
    int error = 0;
    const QByteArray monitor = (sink + QStringLiteral(".monitor")).toUtf8();
    pa_simple *stream = pa_simple_new(nullptr,
                                      "tavrodv test",
                                      PA_STREAM_RECORD,
                                      monitor.constData(),
                                      "listener",
                                      &spec,
                                      nullptr,
                                      &attr,
                                      &error);
    if (!stream) {
        return;
    }
    m_recorder = std::thread([this, stream] {
        // Each block dated as it comes, at the output's real-time priority where allowed: a
        // recorder starved on a busy machine would date what it hears late.
        (void)media::useOutputPriority("sound recorder");
        short block[240 * 2];
        qint64 heard = 0;
        int error = 0;
        while (!m_stopRecording) {
            if (pa_simple_read(stream, block, sizeof block, &error) < 0) {
                break;
            }
            const qint64 now = media::steadyNowNs();
            std::lock_guard lock(m_mutex);
            m_samples.insert(m_samples.end(), std::begin(block), std::end(block));
            // A block arrives as it starts to play, never before: the earliest arrival against
            // its first sample dates the recording.
            const qint64 origin = now - heard * 1000000000 / kSampleRate;
            if (!m_haveOrigin || origin < m_originNs) {
                m_originNs = origin;
                m_haveOrigin = true;
            }
            heard += 240;
        }
        pa_simple_free(stream);
    });
    (void)QTest::qWaitFor(
        [this] {
            std::lock_guard lock(m_mutex);
            return m_haveOrigin;
        },
        5000);
}

bool SoundServer::waitUntilHeard(qint64 atNs)
{
    return QTest::qWaitFor(
        [this, atNs] {
            std::lock_guard lock(m_mutex);
            const qint64 samples = qint64(m_samples.size() / 2);
            return m_haveOrigin && m_originNs + samples * 1000000000 / kSampleRate > atNs;
        },
        5000);
}

void SoundServer::stopRecording()
{
    m_stopRecording = true;
    if (m_recorder.joinable()) {
        m_recorder.join();
    }
}

std::vector<short> SoundServer::recorded() const
{
    std::lock_guard lock(m_mutex);
    return m_samples;
}

qint64 SoundServer::heardAtNs(qint64 sample) const
{
    std::lock_guard lock(m_mutex);
    return m_originNs + sample * 1000000000 / kSampleRate;
}

std::vector<SoundServer::Run>
SoundServer::runsOfSound(const std::vector<short> &samples, int threshold, int joinMs)
{
    constexpr qint64 kBlock = kSampleRate / 1000;
    std::vector<Run> runs;
    const qint64 blocks = qint64(samples.size() / 2) / kBlock;
    for (qint64 b = 0; b < blocks; ++b) {
        int peak = 0;
        for (qint64 i = b * kBlock; i < (b + 1) * kBlock; ++i) {
            peak = std::max(peak, std::abs(int(samples[size_t(i) * 2])));
        }
        if (peak < threshold) {
            continue;
        }
        if (!runs.empty() && b - (runs.back().firstMs + runs.back().lengthMs) <= joinMs) {
            runs.back().lengthMs = b + 1 - runs.back().firstMs;
        } else {
            runs.push_back({b, 1});
        }
    }
    return runs;
}
