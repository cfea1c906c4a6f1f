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

    double fps() const { return double(num) / double(den); }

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

    // Sound samples that belong to frame n at sampleRate: 1920 a frame at 48 kHz for PAL, 1601 or
    // 1602 for NTSC, so that every 5 NTSC frames hold exactly 8008.
    qint64 samplesInFrame(qint64 n, qint64 sampleRate = 48000) const
    {
        return samplesBefore(n + 1, sampleRate) - samplesBefore(n, sampleRate);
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
