#include "platform/media/DelayFollower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr qint64 kRate = 48000;
constexpr qint64 kFrameSamples = 1920; // a PAL frame's sound
constexpr qint64 kPeriodNs = 40000000;
constexpr qint64 kLeadSamples = 3840; // 80 ms

// A writer on the steady clock feeding a device whose clock runs ppm off it, as the Screen output
// writes each frame's sound at its deadline: the writer wakes a little late now and then, and the
// delay the server reports jitters by its own few milliseconds. Returns what the run did.
struct Played
{
    qint64 corrected = 0;         // samples dropped or repeated, all told
    qint64 gaps = 0;              // writes that found the device run dry
    double worstStrayMs = 0;      // each second's median delay against the settled one
    double strayAfterMissMs = -1; // the same, from 30 s after a lost beat on
};

Played play(double ppm, int minutes, qint64 lostBeatAtS, qint64 shiftSamples)
{
    media::DelayFollower follower;
    follower.restart();
    Played run;
    qint64 streamed = kLeadSamples; // samples handed to the device
    unsigned seed = 12345;
    const auto noise = [&seed](int range) { // deterministic, 0..range-1
        seed = seed * 1103515245 + 12345;
        return int((seed >> 16) % unsigned(range));
    };
    std::vector<qint64> second;
    qint64 settled = -1;
    const qint64 writes = qint64(minutes) * 60 * 25;
    for (qint64 k = 0; k < writes; ++k) {
        if (lostBeatAtS >= 0 && k == lostBeatAtS * 25) {
            continue; // the writer lost this beat: its sound never comes
        }
        // Late by up to 3 ms, and by 30 ms one write in a hundred.
        const qint64 lateNs = qint64(noise(3000)) * 1000 + (noise(100) == 0 ? 30000000 : 0);
        const qint64 nowNs = k * kPeriodNs + lateNs;
        const double played = double(nowNs) * kRate / 1e9 * (1 + ppm / 1e6);
        // The server's report: what waits, give or take its block of 5 ms.
        const qint64 shift = nowNs >= 120 * qint64(1000000000) ? shiftSamples : 0;
        const qint64 delay = streamed - qint64(played) + noise(240) + shift;
        if (delay < 0) {
            ++run.gaps;
        }
        const qint64 c = follower.correction(nowNs, delay, kFrameSamples, true);
        run.corrected += std::abs(c);
        streamed += kFrameSamples - c;
        second.push_back(delay);
        if (second.size() == 25) {
            std::nth_element(second.begin(), second.begin() + 12, second.end());
            const qint64 median = second[12];
            second.clear();
            const qint64 atS = nowNs / 1000000000;
            if (atS == 5) {
                settled = median;
            }
            if (settled >= 0 && atS > 5) {
                const double strayMs = double(median - settled) * 1000 / kRate;
                const bool recovering =
                    lostBeatAtS >= 0 && atS >= lostBeatAtS && atS < lostBeatAtS + 30;
                if (!recovering) {
                    run.worstStrayMs = std::max(run.worstStrayMs, std::abs(strayMs));
                }
                if (lostBeatAtS >= 0 && atS >= lostBeatAtS + 30) {
                    run.strayAfterMissMs = std::max(run.strayAfterMissMs, std::abs(strayMs));
                }
            }
        }
    }
    return run;
}

// A device on the writer's clock loses no sample to the writer's jitter, its late wakes or a buffer
// of its own that settles some milliseconds longer (as a busy machine shows); one whose clock runs
// fast or slow by far more than a sound card's has its delay kept within 25 ms of where it settled
// (half a frame and the report's jitter), by about as many samples as the clocks part and no gap;
// a beat the writer lost is made up within half a minute.
TEST(DelayFollowerTest, TheDelayFollowsTheDevicesClockAndNothingElse)
{
    struct Case
    {
        const char *name;
        double ppm;
        qint64 lostBeatAtS;
        qint64 shiftSamples; // the device's own buffer grows by that much after two minutes
    };

    const Case cases[] = {{"on the writer's clock", 0, -1, 0},
                          {"its buffer grown by 12 ms", 0, -1, 576},
                          {"fast by 150 ppm", 150, -1, 0},
                          {"slow by 150 ppm", -150, -1, 0},
                          {"a beat lost", 0, 60, 0}};
    constexpr int kMinutes = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Played run = play(c.ppm, kMinutes, c.lostBeatAtS, c.shiftSamples);
        EXPECT_EQ(run.gaps, 0);
        EXPECT_LE(run.worstStrayMs, 25.0 + double(c.shiftSamples) * 1000 / kRate);
        const double drift = std::abs(c.ppm) / 1e6 * kRate * kMinutes * 60;
        if (c.lostBeatAtS < 0) {
            EXPECT_LE(double(run.corrected), drift * 1.1) << "samples dropped or repeated";
        } else {
            EXPECT_GE(run.strayAfterMissMs, 0);
            EXPECT_LE(run.strayAfterMissMs, 25.0);
            EXPECT_LE(run.corrected, kFrameSamples * 11 / 10);
        }
    }
}

// A station stopped and started again and again, as the Screen output writes: while stopped, the
// held frame's silence at each beat of the play before; then a play, whose frames go out on beats
// of its own from when it starts, at another point of the held beat each time (one write more
// than the beat held: the delay grows by up to a frame). The device runs ppm off the writer's
// clock; the writer wakes late now and then and the server's report jitters, as above.
struct Starts
{
    qint64 soundCorrected = 0; // samples dropped or repeated in the plays' sound
    qint64 gaps = 0;
    // Each start's delay (at its first write) against the delay the stream settled on before
    // the first play, in ms: the lowest and the highest.
    double lowestMs = 1e9;
    double highestMs = -1e9;
};

Starts startAndStop(double ppm, int plays, qint64 playNs, qint64 stoppedNs)
{
    media::DelayFollower follower;
    follower.restart();
    Starts run;
    qint64 streamed = kLeadSamples;
    unsigned seed = 777;
    const auto noise = [&seed](int range) {
        seed = seed * 1103515245 + 12345;
        return int((seed >> 16) % unsigned(range));
    };
    std::vector<qint64> settling; // the reports of the third second
    const auto write = [&](qint64 beatNs, bool sounding) {
        const qint64 lateNs = qint64(noise(3000)) * 1000 + (noise(100) == 0 ? 30000000 : 0);
        const qint64 nowNs = beatNs + lateNs;
        const double played = double(nowNs) * kRate / 1e9 * (1 + ppm / 1e6);
        const qint64 delay = streamed - qint64(played) + noise(240);
        if (delay < 0) {
            ++run.gaps;
        }
        const qint64 c = follower.correction(nowNs, delay, kFrameSamples, sounding);
        if (sounding) {
            run.soundCorrected += std::abs(c);
        }
        streamed += kFrameSamples - c;
        if (beatNs >= 2000000000 && beatNs < 3000000000) {
            settling.push_back(delay);
        }
        return delay;
    };
    // Five seconds of held frames: the stream settles on them.
    qint64 beatNs = 0;
    for (; beatNs < 5000000000; beatNs += kPeriodNs) {
        write(beatNs, false);
    }
    std::nth_element(
        settling.begin(), settling.begin() + long(settling.size() / 2), settling.end());
    const qint64 settled = settling[settling.size() / 2];
    for (int play = 0; play < plays; ++play) {
        // The play starts 1 to 39 ms after the last held frame went out, in place of the next.
        const qint64 startNs = beatNs - kPeriodNs + qint64((play * 17 + 3) % 39 + 1) * 1000000;
        const double startMs = double(write(startNs, true) - settled) * 1000 / kRate;
        run.lowestMs = std::min(run.lowestMs, startMs);
        run.highestMs = std::max(run.highestMs, startMs);
        beatNs = startNs + kPeriodNs;
        for (; beatNs < startNs + playNs; beatNs += kPeriodNs) {
            write(beatNs, true);
        }
        for (; beatNs < startNs + playNs + stoppedNs; beatNs += kPeriodNs) {
            write(beatNs, false); // held on the play's beat
        }
    }
    return run;
}

// A start of sound keeps the delay it has: the pictures follow it, and no sample of a play is
// dropped or repeated to pull the delay back to where it was before (on a device that keeps the
// writer's time, or one a sound card's few hundred parts in a million off). The silence while
// stopped takes back what a start added, so from start to start the delay stays within the
// frame a start may add however many starts there are, stops of two frames being enough.
TEST(DelayFollowerTest, AStartOfSoundKeepsTheDelayItHasAndSilenceTakesBackWhatStartsAdd)
{
    struct Case
    {
        const char *name;
        double ppm;
        qint64 stoppedNs;
    };

    const Case cases[] = {{"on the writer's clock", 0, 1000000000},
                          {"fast by 300 ppm", 300, 1000000000},
                          {"slow by 300 ppm", -300, 1000000000},
                          {"stopped for two frames each time", 0, 2 * kPeriodNs}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Starts run = startAndStop(c.ppm, 40, 5000000000, c.stoppedNs);
        EXPECT_EQ(run.gaps, 0);
        EXPECT_EQ(run.soundCorrected, 0) << "samples of plays dropped or repeated";
        // A start adds under a frame (40 ms), and the reports jitter by 5 ms.
        EXPECT_GE(run.lowestMs, -10);
        EXPECT_LE(run.highestMs, 50);
    }
}

} // namespace
