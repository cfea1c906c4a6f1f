#include "platform/media/ScreenOutput.h"

#include "platform/media/FrameImage.h"
#include "platform/media/MonitorPort.h"
#include "platform/media/MoviePlayer.h"

#include <QGuiApplication>
#include <QScreen>

extern "C" {
#include <libswscale/swscale.h>
}

namespace media {

ScreenOutput::ScreenOutput(int screenIndex)
    : m_screenIndex(screenIndex)
{}

ScreenOutput::~ScreenOutput()
{
    close();
}

// Main thread.
bool ScreenOutput::open(const OutputFormat &, QString *error)
{
    const auto screens = QGuiApplication::screens();
    if (m_screenIndex < 0 || m_screenIndex >= screens.size()) {
        if (error) {
            *error = QStringLiteral("Screen: no display %1").arg(m_screenIndex + 1);
        }
        return false;
    }
    m_window = std::make_unique<MoviePlayer>();
    m_window->setWindowTitle(QStringLiteral("TAVRO DV Output"));
    m_window->setGeometry(screens.at(m_screenIndex)->geometry());
    m_window->showFullScreen();
    m_port = m_window->monitorPort();
    return true;
}

// Output thread.
bool ScreenOutput::send(const MediaFrame &frame)
{
    m_port->offer(frameImage(frame, frame.width, frame.height, m_scaler));
    return true;
}

// Main thread, after the output thread has stopped.
void ScreenOutput::close()
{
    m_port.reset();
    m_window.reset();
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
}

} // namespace media
