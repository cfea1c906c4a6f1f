#include "platform/media/ScreenOutput.h"

#include "platform/SystemConsole.h"
#include "platform/media/AudioDevice.h"
#include "platform/media/FrameImage.h"
#include "platform/media/MonitorPort.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/ProgramTimeline.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTime>

extern "C" {
#include <libswscale/swscale.h>
}

#include <chrono>

namespace media {
namespace {

// Pictures waiting for their sound: the lead and a few frames more; beyond, the oldest goes.
constexpr size_t kMostDue = 16;

} // namespace

ScreenOutput::ScreenOutput(int screenIndex, QString audioDevice)
    : m_screenIndex(screenIndex)
    , m_audioName(std::move(audioDevice))
{}

ScreenOutput::~ScreenOutput()
{
    close();
}

// Main thread.
bool ScreenOutput::open(const OutputFormat &format, QString *error)
{
    close();
    const auto screens = QGuiApplication::screens();
    if (m_screenIndex < 0 || m_screenIndex >= screens.size()) {
        if (error) {
            *error = QStringLiteral("Screen: no display %1").arg(m_screenIndex + 1);
        }
        return false;
    }
    m_format = format;
    m_lastError.clear();
    QString why;
    m_audio = AudioDevice::open(m_audioName, kAudioLeadMs, &why);
    if (!m_audio && !m_audioName.isEmpty()) {
        // The device chosen is gone (unplugged, renamed): the program sounds on the default one
        // meanwhile, and the choice stays for when it is back.
        QString defaultWhy;
        m_audio = AudioDevice::open(QString(), kAudioLeadMs, &defaultWhy);
        if (m_audio) {
            m_lastError = QStringLiteral("Screen: the sound device %1 cannot be had (%2), the "
                                         "program sounds on the system's default device")
                              .arg(m_audioName, why);
        }
    }
    if (m_audio) {
        m_audio->setHoldDelay(false); // the pictures follow the delay: every sample goes out once
        SystemConsole::writeLine(QLocale().toString(QTime::currentTime(), QLocale::LongFormat),
                                 QStringLiteral("Screen: sound on ") + m_audio->description());
    } else {
        m_lastError =
            QStringLiteral("Screen: no audio device (%1), the program plays without sound")
                .arg(why);
    }
    m_window = std::make_unique<MoviePlayer>();
    m_window->setWindowTitle(QStringLiteral("TAVRO DV Output"));
    m_window->setPictureShape(QSize(4, 3));
    m_window->setGeometry(screens.at(m_screenIndex)->geometry());
    m_window->showFullScreen();
    m_port = m_window->monitorPort();
    m_stopPresenter = false;
    m_presenter = std::thread([this] { presentLoop(); });
    return true;
}

QString ScreenOutput::soundDevice() const
{
    return m_audio ? m_audio->description() : QString();
}

// Output thread.
bool ScreenOutput::send(const MediaFrame &frame)
{
    // Made at the size the window shows it, here rather than on the main thread as it paints.
    QSize size = m_port->shownSize();
    if (size.isEmpty()) {
        size = QSize(frame.width, frame.height);
    }
    QImage picture = frameImage(frame, size.width(), size.height(), m_scaler);
    qint64 delaySamples = 0;
    if (m_audio) {
        if (frame.samples > 0 && frame.audio.size() >= size_t(frame.samples) * 2) {
            delaySamples = m_audio->write(frame.audio.data(), frame.samples);
        } else {
            // A frame without sound keeps the device's time all the same.
            const qint64 count = m_format.rate.programSamplesInFrame(frame.position);
            m_silence.assign(size_t(count) * 2, 0);
            delaySamples = m_audio->write(m_silence.data(), count);
        }
    }
    m_delayNs = delaySamples * 1000000000 / AudioDevice::kSampleRate;
    {
        std::lock_guard lock(m_dueMutex);
        if (m_due.size() >= kMostDue) {
            m_due.pop_front();
        }
        m_due.push_back(Due{steadyNowNs() + m_delayNs, std::move(picture)});
    }
    m_dueChanged.notify_one();
    return true;
}

// Presenting thread: each picture goes to the window when its sound is heard.
void ScreenOutput::presentLoop()
{
    std::unique_lock lock(m_dueMutex);
    while (!m_stopPresenter) {
        if (m_due.empty()) {
            m_dueChanged.wait(lock);
            continue;
        }
        // Offered as much earlier as the window takes to paint it: seen when its sound is heard.
        const qint64 wait = m_due.front().atNs - m_port->showLatencyNs() - steadyNowNs();
        if (wait > 0) {
            m_dueChanged.wait_for(lock, std::chrono::nanoseconds(wait));
            continue;
        }
        QImage picture = std::move(m_due.front().picture);
        m_due.pop_front();
        lock.unlock();
        m_port->offer(std::move(picture));
        lock.lock();
    }
}

// Main thread, after the output thread has stopped.
void ScreenOutput::close()
{
    if (m_presenter.joinable()) {
        {
            std::lock_guard lock(m_dueMutex);
            m_stopPresenter = true;
        }
        m_dueChanged.notify_all();
        m_presenter.join();
    }
    m_due.clear();
    m_audio.reset();
    m_port.reset();
    m_window.reset();
    m_scaler.reset();
}

} // namespace media
