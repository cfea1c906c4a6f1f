#pragma once

#include <QString>

namespace media {

class DvFrameFeed;

// Sends DV frames to a device on a FireWire port, isochronously at the standard's rate, as a DV
// deck or converter expects; each frame period of the bus it takes the feed's next frame. The
// real one drives libiec61883 over libraw1394; tests stand one in.
class DvTransmitter
{
public:
    virtual ~DvTransmitter() = default;

    // Starts sending once the feed is primed; false, with the reason, when the port or its device
    // cannot be reached.
    [[nodiscard]] virtual bool start(int port, bool pal, DvFrameFeed *feed, QString *error) = 0;
    // Stops sending; safe when not started.
    virtual void stop() = 0;
};

} // namespace media
