#pragma once

#include "platform/media/DvFrameFeed.h"
#include "platform/media/DvTransmitter.h"
#include "platform/media/OutputDevice.h"
#include "platform/media/RtMutex.h"

#include <memory>

namespace media {

class DvStreamOutput;

// The "Firewire" output where the machine has a FireWire port with a device on it: the DV stream
// output makes the program's DV frames as it makes them for a file or pipe and hands each, whole,
// to a feed, from which a transmitter sends them to the device at the bus's pace. The feed sits
// between the two clocks; a transmission that runs dry sends the last frame again and is reported
// once (send() false) until frames flow.
class FirewireOutput final : public OutputDevice
{
public:
    // transmitter: the real one (libiec61883) unless a test gives its own.
    explicit FirewireOutput(int port, std::unique_ptr<DvTransmitter> transmitter = nullptr);
    ~FirewireOutput() override;

    QString name() const override { return QStringLiteral("Firewire"); }

    bool open(const OutputFormat &format, QString *error) override;

    bool wantsFrames() const override { return true; }

    bool takesDv() const override { return true; }

    bool send(const MediaFrame &frame) override;
    // The stream's queue, then the frames waiting for the bus, a frame period each.
    qint64 presentationDelayNs() const override;
    void interrupt() override;
    bool close() override;
    QString lastError() const override;

private:
    int m_port = -1;
    FrameRate m_rate;
    std::unique_ptr<DvTransmitter> m_transmitter;
    std::unique_ptr<DvStreamOutput> m_stream;
    DvFrameFeed m_feed;
    mutable RtMutex m_errorMutex;
    QString m_lastError;
};

} // namespace media
