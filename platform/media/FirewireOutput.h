#pragma once

#include "platform/media/DvFrameFeed.h"
#include "platform/media/DvTransmitter.h"
#include "platform/media/OutputDevice.h"
#include "platform/media/RtMutex.h"

#include <memory>
#include <thread>

namespace media {

class DvStreamOutput;

// The "Firewire" output where the machine has a FireWire port with a device on it: the program's
// DV stream, made as the DV stream output makes it for a file or pipe, goes to the device through
// a transmitter at the bus's pace. Frames wait in a feed between the two clocks; a transmission
// that runs dry sends the last frame again and is reported once (send() false) until frames flow.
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
    void interrupt() override;
    void close() override;
    QString lastError() const override;

    DvFrameFeed &feed() { return m_feed; }

private:
    void readLoop(int fd, int frameBytes);

    int m_port = -1;
    std::unique_ptr<DvTransmitter> m_transmitter;
    std::unique_ptr<DvStreamOutput> m_stream;
    DvFrameFeed m_feed;
    int m_readFd = -1;
    int m_writeFd = -1;
    std::thread m_reader;
    mutable RtMutex m_errorMutex;
    QString m_lastError;
};

} // namespace media
