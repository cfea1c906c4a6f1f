/*
 * Turns the device chosen in a VideoOutComponent into a media::OutputDevice on Open, opens that
 * device in the movie's format on Commence, and closes it on Cease. The calls run in the order
 * Open, setMovie, Commence, and Cease may be called at any point. The output thread exists only
 * while running and only when the device or an echo player takes frames. Each time a thread stops,
 * its counts and worst lateness are folded into m_*Before and m_*LateNs. This keeps the totals and
 * takeLateness going across every restart since Commence.
 */
#include "platform/media/VideoOut.h"

#include "platform/SystemConsole.h"
#include "platform/media/DvStreamOutput.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/FirewireOutput.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/OutputThread.h"
#include "platform/media/ScreenOutput.h"

#include <QDateTime>
#include <QLocale>

#include <utility>

namespace {

// The output's own console line (the platform knows no subsystem to report through).
void reportOnConsole(const QString &text)
{
    // The first field is the current time in the locale's long format, and the text follows it.
    SystemConsole::writeLine(QLocale().toString(QTime::currentTime(), QLocale::LongFormat), text);
}

} // namespace

// When the component has no selected device, m_device keeps its defaults and m_deviceName stays
// empty, so Open later fails. m_modeName is empty when the selected mode is out of range.
VideoOut::VideoOut(const VideoOutComponent &component, const QString & /*clientName*/)
    : m_sinkPath(qEnvironmentVariable("TAVRODV_DV_OUT"))
{
    if (const VideoOutComponent::Device *device = component.selected()) {
        m_device = *device;
        m_deviceName = device->name;
        m_modeName =
            component.DisplayModeName(component.selectedDevice(), component.selectedMode());
    }
}

VideoOut::~VideoOut()
{
    // Stops the output thread and closes the device while both still exist.
    Cease();
}

bool VideoOut::Open(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    // The thread holds a raw pointer to the current device, so it must stop before m_output is
    // replaced below.
    Cease();
    switch (m_device.kind) {
    case VideoOutComponent::Kind::DvStream:
        // The component sets a port only when it found a FireWire device, and then FirewireOutput
        // is used. Otherwise the DV stream goes to m_sinkPath.
        if (m_device.firewirePort >= 0) {
            m_output = std::make_unique<media::FirewireOutput>(m_device.firewirePort);
        } else {
            m_output = std::make_unique<media::DvStreamOutput>(m_sinkPath);
        }
        break;
    case VideoOutComponent::Kind::Screen:
        m_output = std::make_unique<media::ScreenOutput>(
            std::max(0, int(m_device.modes.indexOf(m_modeName))), m_audioDevice);
        break;
    }
    // The check comes after the output is built. An empty name means the component had no device
    // selected, so the output just built is dropped.
    if (m_deviceName.isEmpty()) {
        m_output.reset();
        return fail(QStringLiteral("no video output device"));
    }
    m_open = true;
    return true;
}

void VideoOut::setMovie(std::shared_ptr<EditableMovie> movie)
{
    // While running, the thread is remade so it takes the new movie's timeline and format.
    // Otherwise the movie is only stored.
    const bool running = m_running;
    if (running) {
        stopThread();
    }
    m_movie = std::move(movie);
    if (running) {
        startThreadIfNeeded();
    }
}

bool VideoOut::Commence(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    if (!m_open || !m_output) {
        return fail(QStringLiteral("the output is not open"));
    }
    if (!m_movie) {
        return fail(QStringLiteral("no movie to send"));
    }
    if (m_running) {
        return true;
    }
    // Each Commence counts from zero, and the counts of the current thread are added on when read.
    m_sentBefore = 0;
    m_lateBefore = 0;
    m_repeatedBefore = 0;
    QString why;
    // outputFormat reads the movie's frame rate, so the movie check above has to come first.
    if (!m_output->open(outputFormat(), &why)) {
        return fail(why);
    }
    // The open succeeded, but part of it failed. That part is reported once on the console and
    // output still starts.
    if (const QString trouble = m_output->lastError(); !trouble.isEmpty()) {
        reportOnConsole(trouble); // the device runs without what failed
    }
    m_running = true;
    // Leaves no thread when neither the device nor an echo player takes frames.
    startThreadIfNeeded();
    return true;
}

void VideoOut::Cease()
{
    // The thread goes first because it uses the device. The device is closed only while running,
    // so a second Cease, or one before Commence, closes nothing.
    stopThread();
    if (m_output && m_running && !m_output->close()) {
        reportOnConsole(m_output->lastError()); // a failure at the end, said once as any other
    }
    m_running = false;
}

bool VideoOut::isRunning() const
{
    return m_running;
}

bool VideoOut::HasClock() const
{
    return m_output && m_output->hasClock();
}

void VideoOut::SetClock(bool useOutputClock)
{
    if (useOutputClock == m_clockOn) {
        return;
    }
    m_clockOn = useOutputClock;
    // The thread takes the clock setting only when it is made, so a running one is remade.
    // stopThread keeps its counts, so the totals carry on.
    if (m_thread) {
        stopThread(); // started again with the clock chosen
        startThreadIfNeeded();
    }
}

void VideoOut::SetEchoPort(MoviePlayer *player)
{
    m_echo = player;
    if (m_thread) {
        // A thread that already exists switches its echo port in place, with no restart.
        m_thread->setEcho(player ? player->monitorPort() : nullptr);
    }
    if (!player && m_output && !m_output->wantsFrames()) {
        stopThread(); // nothing takes frames any more: back to pacing by the clock alone
    }
    // Adding a player to a device that does not want frames can start a thread here. When a thread
    // is already running, this returns at once.
    startThreadIfNeeded();
}

qint64 VideoOut::framesSent() const
{
    // Stopped threads plus the current one. For example, 100 frames before a restart and 40 since
    // it gives 140.
    return m_sentBefore + (m_thread ? m_thread->framesSent() : 0);
}

qint64 VideoOut::framesLate() const
{
    return m_lateBefore + (m_thread ? m_thread->framesLate() : 0);
}

qint64 VideoOut::framesRepeated() const
{
    return m_repeatedBefore + (m_thread ? m_thread->framesRepeated() : 0);
}

qint64 VideoOut::soundBreaks() const
{
    // Read from the device itself and only while running, otherwise 0.
    return m_output && m_running ? m_output->soundBreaks() : 0;
}

QString VideoOut::takeLateness()
{
    if (m_thread) {
        // Folds in the running thread's lateness first, so the figures cover it too.
        keepLateness();
    }
    // Both values are reset to 0, so the next call reports only lateness seen after this one.
    const media::OutputThread::Lateness late{std::exchange(m_renderLateNs, 0),
                                             std::exchange(m_clockLateNs, 0)};
    QStringList parts;
    if (late.renderNs > 0) {
        // Integer division turns ns into ms: 2 500 000 ns shows as 2 ms, and anything under 1 ms
        // shows as 0 ms but is still listed.
        parts << QStringLiteral("the render thread up to %1 ms").arg(late.renderNs / 1000000);
    }
    if (late.clockNs > 0) {
        parts << QStringLiteral("the clock thread up to %1 ms").arg(late.clockNs / 1000000);
    }
    return parts.isEmpty() ? QString()
                           : parts.join(QStringLiteral(", ")) + QStringLiteral(" past a deadline");
}

void VideoOut::keepLateness()
{
    const media::OutputThread::Lateness late = m_thread->takeLateness();
    // Keeps the worst value seen, not a sum.
    m_renderLateNs = std::max(m_renderLateNs, late.renderNs);
    m_clockLateNs = std::max(m_clockLateNs, late.clockNs);
}

media::OutputFormat VideoOut::outputFormat() const
{
    media::OutputFormat format;
    format.rate = m_movie->frameRate();
    format.width = 720;
    // The width is always 720. A PAL rate gives 576 lines, and every other rate gives 480.
    format.height = format.rate == FrameRate::pal() ? 576 : 480;
    return format;
}

// Main thread: the output thread runs only while something takes frames.
void VideoOut::startThreadIfNeeded()
{
    // Returns when not running, when a thread already exists, or when there is no movie or device
    // to take from or send to.
    if (!m_running || m_thread || !m_movie || !m_output) {
        return;
    }
    if (!m_output->wantsFrames() && !m_echo) {
        return; // frames are paced by the clock alone and discarded
    }
    // The thread gets a raw pointer to the device. Open and Cease stop the thread before the
    // device goes away.
    m_thread =
        std::make_unique<media::OutputThread>(m_movie->timeline(), m_output.get(), outputFormat());
    m_thread->setEcho(m_echo ? m_echo->monitorPort() : nullptr);
    m_thread->setRealTime(m_realTime);
    m_thread->setUseDeviceClock(m_clockOn);
    m_thread->setFailureHandler([](const QString &text) { reportOnConsole(text); });
    // Whether the output got its priority is said once, at its first start.
    m_thread->setNoticeHandler([said = m_prioritySaid](const QString &text) {
        if (!std::exchange(*said, true)) {
            reportOnConsole(text);
        }
    });
    m_thread->start();
}

void VideoOut::stopThread()
{
    if (m_thread) {
        m_thread->stop();
        // The counts are added before the thread is destroyed, so the totals survive it.
        m_sentBefore += m_thread->framesSent();
        m_lateBefore += m_thread->framesLate();
        m_repeatedBefore += m_thread->framesRepeated();
        keepLateness();
        m_thread.reset();
    }
}
