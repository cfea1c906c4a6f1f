#pragma once

#include "platform/media/FrameRate.h"
#include "platform/media/MediaFrame.h"

#include <QString>

namespace media {

// What an output is set up for.
struct OutputFormat
{
    FrameRate rate;
    int width = 720;
    int height = 576;
};

// One output of the program, shaped like a broadcast server's consumer: a name, open, frames sent,
// and whether it has a clock: whether it can say when a frame it was handed is seen and heard.
// The output thread publishes the frame on air from that (the program's position); an output
// without a clock leaves the position to the program's own clock. send() runs on the output's own
// thread (never the main thread); it returns false once when the device fails (the reason in
// lastError()) and takes frames again after, discarding them or reconnecting as the device can.
class OutputDevice
{
public:
    virtual ~OutputDevice() = default;

    virtual QString name() const = 0;

    // What its console lines start with.
    virtual QString consoleName() const { return name(); }

    [[nodiscard]] virtual bool open(const OutputFormat &format, QString *error) = 0;
    // Whether sent frames go anywhere; when not, the output only paces and nothing is decoded.
    virtual bool wantsFrames() const = 0;

    // Whether the device takes a frame as DV: a frame that carries a DV frame of the output's
    // standard then needs no picture.
    virtual bool takesDv() const { return false; }

    // Output thread: takes one frame at its deadline. False when the device has just failed.
    virtual bool send(const MediaFrame &frame) = 0;

    // Any thread: the output thread is about to stop; a send() or write waiting on the device
    // gives up at once. Frames the device can take without waiting still go out.
    virtual void interrupt() {}

    // Main thread, after the output thread has stopped: what the device still holds goes out as
    // it can, and the device closes. False when a failure came on the way that send() has not
    // reported (the reason in lastError()).
    [[nodiscard]] virtual bool close() = 0;

    // Whether frames sent go on air at a time presentationDelayNs() tells: the device takes them
    // (a sink, a screen, a bus), as opposed to an output that only paces.
    virtual bool hasClock() const { return wantsFrames(); }

    // Output thread, right after send(): how long after it was handed the frame just sent is seen
    // and heard, in nanoseconds (what waits before it in the device's queue or stream).
    virtual qint64 presentationDelayNs() const { return 0; }

    // Output thread: how far past its deadline a frame may still be sent and come out in its
    // turn, what the device holds ahead of what it presents when in step (a sound stream's lead).
    // A frame later than that, or than a frame period, is skipped and the output keeps time.
    virtual qint64 lateAllowanceNs() const { return 0; }

    // Breaks heard in the output's sound since open (its audio device ran dry), for an output
    // that plays its sound on one. Any thread.
    virtual qint64 soundBreaks() const { return 0; }

    // The output thread's failure text, empty while it works. Read on the main thread after the
    // output thread posted that it failed.
    virtual QString lastError() const = 0;
};

} // namespace media
