#pragma once

#include "platform/media/DvTransmitter.h"

#include <atomic>
#include <thread>
#include <vector>

struct raw1394_handle;
struct iec61883_dv;

namespace media {

// DV to a FireWire device through Linux's FireWire stack: libraw1394 for the bus, libiec61883 for
// the connection to the device's input plug (or the broadcast channel where it has none) and the
// DV transmission, run by a thread of its own.
class Iec61883Transmitter final : public DvTransmitter
{
public:
    ~Iec61883Transmitter() override;

    // The FireWire ports of this machine with a device on them (a node besides our own).
    static std::vector<int> portsWithDevice();

    bool start(int port, bool pal, DvFrameFeed *feed, QString *error) override;
    void stop() override;

private:
    static int fill(unsigned char *data, int difBlocks, unsigned int dropped, void *self);
    void run();

    raw1394_handle *m_handle = nullptr;
    iec61883_dv *m_dv = nullptr;
    DvFrameFeed *m_feed = nullptr;
    int m_channel = 63;
    int m_bandwidth = 0;
    int m_outputPlug = -1;
    int m_inputPlug = -1;
    unsigned short m_local = 0;
    unsigned short m_device = 0;
    bool m_connected = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace media
