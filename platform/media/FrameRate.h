#pragma once

#include <QtGlobal>

#include <cmath>

// An exact frame rate (30000/1001, never 29.97). Seconds become frames here and nowhere else.
struct FrameRate
{
    qint64 num = 25;
    qint64 den = 1;

    static constexpr FrameRate pal() { return {25, 1}; }

    static constexpr FrameRate ntsc() { return {30000, 1001}; }

    // The whole number of frames a second the system counts with: 25 for PAL, 30 for NTSC.
    int timeScale() const { return int((num + den - 1) / den); }

    bool operator==(const FrameRate &other) const { return num * other.den == other.num * den; }

    // Frames in seconds, to the nearest frame.
    qint64 framesFromSeconds(double seconds) const
    {
        return qint64(std::llround(seconds * double(num) / double(den)));
    }

    double secondsFromFrames(qint64 frames) const
    {
        return double(frames) * double(den) / double(num);
    }

    // Frames whose deadline has passed after ms milliseconds: frame n is due at n x den/num s.
    qint64 framesInMsecs(qint64 ms) const { return ms <= 0 ? 0 : (ms * num) / (1000 * den); }

    // Milliseconds from the first frame's deadline to frame n's, rounded up to a whole millisecond.
    qint64 msecsOfFrame(qint64 n) const { return (n * 1000 * den + num - 1) / num; }

    // NTSC sound at 48 kHz comes packed into frames in three ways, which differ from frame to frame
    // and agree every five frames (8008 samples); PAL has one, 1920 a frame:
    // - the program's share (programSamplesInFrame): frame n owns the samples from its own start to
    //   the next frame's, 1601 or 1602. The renderer, the previews and the screen count with it.
    // - the DV stream's packing (dvSamplesInFrame): 1600, 1602, 1602, 1602, 1602, counted from the
    //   first frame of the stream. The DV writer packs the program's samples so, carrying the
    //   difference (2 samples at most) on from frame to frame.
    // - a raw .dv file's own: the packing its writer chose, at any phase. The clip reader learns it
    //   from the file's first five frames to place the sound it finds after a jump.
    qint64 programSamplesInFrame(qint64 n, qint64 sampleRate = 48000) const
    {
        return samplesBefore(n + 1, sampleRate) - samplesBefore(n, sampleRate);
    }

    // Samples at 48 kHz that frame n of a DV stream (PAL or NTSC) carries.
    int dvSamplesInFrame(qint64 n) const
    {
        if (*this == pal()) {
            return 1920;
        }
        return n % 5 == 0 ? 1600 : 1602;
    }

    // Sound samples at sampleRate that belong to the frames before frame n.
    qint64 samplesBefore(qint64 n, qint64 sampleRate = 48000) const
    {
        return (n * sampleRate * den) / num;
    }

    // Nanoseconds from the first frame's deadline to frame n's (for the output threads' pacing).
    qint64 nsecsOfFrame(qint64 n) const
    {
        const qint64 nsPerSecond = 1000000000;
        return (n / num) * nsPerSecond * den + ((n % num) * nsPerSecond * den) / num;
    }
};
