/*
 * Sends DV frames to a FireWire device. start opens a raw1394 handle on a port and picks the first
 * node that is not our own as the device. It then tries a CMP connection to that device (channel
 * 63 when the connection fails), sets up a libiec61883 DV transmitter whose fill callback draws
 * bytes from the feed, and starts a thread running run. run waits for the feed, starts
 * transmission and turns the raw1394 event loop, which calls fill each bus frame. stop undoes all
 * of this in reverse, and start calls stop first so each start begins from nothing.
 */
#include "platform/media/Iec61883Transmitter.h"

#include "platform/media/DvFrameFeed.h"

#include <libiec61883/iec61883.h>
#include <libraw1394/raw1394.h>
#include <poll.h>
#include <vector>

namespace media {
namespace {

// Bytes in a DIF block: fill asks the feed for difBlocks x 80 bytes.
constexpr int kDifBlockBytes = 80;
// A node id is the bus number in its upper ten bits, all ones meaning the local bus, with the node
// number in the low six, so OR-ing a node number in gives that node's id here.
constexpr unsigned short kLocalBus = 0xffc0;

} // namespace

Iec61883Transmitter::~Iec61883Transmitter()
{
    stop();
}

std::vector<int> Iec61883Transmitter::portsWithDevice()
{
    std::vector<int> ports;
    raw1394handle_t probe = raw1394_new_handle();
    if (!probe) {
        return ports; // no FireWire stack on this machine
    }
    // With no buffer this returns just the number of ports; the probe handle is bound to no port,
    // so each port gets a handle of its own below.
    const int count = raw1394_get_port_info(probe, nullptr, 0);
    raw1394_destroy_handle(probe);
    for (int port = 0; port < count; ++port) {
        raw1394handle_t handle = raw1394_new_handle_on_port(port);
        // More than one node means something besides this machine is on the bus.
        if (handle && raw1394_get_nodecount(handle) > 1) {
            ports.push_back(port);
        }
        if (handle) {
            raw1394_destroy_handle(handle);
        }
    }
    return ports;
}

bool Iec61883Transmitter::start(int port, bool pal, DvFrameFeed *feed, QString *error)
{
    stop();
    m_feed = feed;
    m_handle = raw1394_new_handle_on_port(port);
    if (!m_handle) {
        *error = QStringLiteral("Firewire: cannot open FireWire port %1").arg(port);
        return false;
    }
    m_local = raw1394_get_local_id(m_handle);
    const int nodes = raw1394_get_nodecount(m_handle);
    m_device = 0;
    for (int node = 0; node < nodes; ++node) {
        // Every id has the local bus bits set and so is never 0, which leaves 0 free to mean no
        // device found.
        const auto id = static_cast<unsigned short>(kLocalBus | node);
        if (id != m_local) {
            m_device = id;
            break;
        }
    }
    if (m_device == 0) {
        stop();
        *error = QStringLiteral("Firewire: no device on FireWire port %1").arg(port);
        return false;
    }
    // A device with an input plug is connected to ours; one without listens on the broadcast
    // channel.
    m_outputPlug = -1;
    m_inputPlug = -1;
    const int channel = iec61883_cmp_connect(
        m_handle, m_local, &m_outputPlug, m_device, &m_inputPlug, &m_bandwidth);
    // Remembered so stop disconnects only a connection that was made.
    m_connected = channel >= 0;
    m_channel = m_connected ? channel : 63;
    m_dv = iec61883_dv_xmit_init(m_handle, pal ? 1 : 0, &Iec61883Transmitter::fill, this);
    if (!m_dv) {
        stop();
        *error = QStringLiteral("Firewire: cannot send DV on FireWire port %1").arg(port);
        return false;
    }
    m_stop = false;
    // m_stop is cleared first so the new thread does not end at once.
    m_thread = std::thread([this] { run(); });
    return true;
}

// Transmission thread: starts once the feed is primed, then serves the bus.
void Iec61883Transmitter::run()
{
    // Waits in 100 ms steps so a stop during the wait is seen.
    while (!m_stop && !m_feed->waitUntilPrimed(100)) {
    }
    if (m_stop || iec61883_dv_xmit_start(m_dv, m_channel) != 0) {
        return;
    }
    pollfd fd{raw1394_get_fd(m_handle), POLLIN | POLLPRI, 0};
    while (!m_stop) {
        // The 100 ms poll timeout lets m_stop be checked while the bus is quiet; a failed loop
        // iteration ends the thread.
        if (poll(&fd, 1, 100) > 0 && raw1394_loop_iterate(m_handle) != 0) {
            break;
        }
    }
    iec61883_dv_xmit_stop(m_dv);
}

// Transmission thread, each frame period of the bus.
int Iec61883Transmitter::fill(unsigned char *data, int difBlocks, unsigned int, void *self)
{
    auto *t = static_cast<Iec61883Transmitter *>(self);
    // The dropped count is not used, and 0 is always returned.
    t->m_feed->fill(data, difBlocks * kDifBlockBytes);
    return 0;
}

void Iec61883Transmitter::stop()
{
    // The flag and the feed's stop come before the join so that run leaves its waits; the join
    // comes before closing m_dv and the handle, which run and fill still use.
    m_stop = true;
    if (m_feed) {
        m_feed->stop();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_dv) {
        iec61883_dv_close(m_dv);
        m_dv = nullptr;
    }
    if (m_connected) {
        iec61883_cmp_disconnect(m_handle,
                                m_local,
                                m_outputPlug,
                                m_device,
                                m_inputPlug,
                                unsigned(m_channel),
                                unsigned(m_bandwidth));
        m_connected = false;
    }
    if (m_handle) {
        raw1394_destroy_handle(m_handle);
        m_handle = nullptr;
    }
}

} // namespace media
