#pragma once

#include "platform/media/OutputDevice.h"

#include <QPointer>

#include <memory>

class MoviePlayer;
struct SwsContext;

namespace media {

class MonitorPort;

// The "Screen" output: a full-screen window on one display shows the program.
class ScreenOutput final : public OutputDevice
{
public:
    // screenIndex: the display, in the order the system lists them.
    explicit ScreenOutput(int screenIndex);
    ~ScreenOutput() override;

    QString name() const override { return QStringLiteral("Screen"); }

    bool open(const OutputFormat &format, QString *error) override;

    bool wantsFrames() const override { return bool(m_port); }

    bool send(const MediaFrame &frame) override;
    void close() override;

    QString lastError() const override { return {}; }

private:
    int m_screenIndex = 0;
    std::unique_ptr<MoviePlayer> m_window;
    std::shared_ptr<MonitorPort> m_port;
    SwsContext *m_scaler = nullptr;
};

} // namespace media
