#include "platform/media/PlayedReports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr qint64 kRate = 48000;
constexpr qint64 kMs = 1000; // us

qint64 samples(qint64 us)
{
    return us * kRate / 1000000;
}

// A device whose true position is truth(us), reported every 40 ms (as the Screen output asks at
// each frame's write) by reports that say report(us); the estimate is read 1 ms after each. Returns
// the estimate's largest distance from the truth, in samples, from fromUs on.
qint64 worstError(const std::function<qint64(qint64)> &truth,
                  const std::function<qint64(qint64)> &report,
                  qint64 untilUs,
                  qint64 fromUs = 0)
{
    media::PlayedReports played;
    qint64 worst = 0;
    for (qint64 t = 0; t <= untilUs; t += 40 * kMs) {
        const qint64 estimate = played.playedBy(t + kMs, report(t), t, true);
        if (t >= fromUs) {
            worst = std::max(worst, std::abs(estimate - truth(t + kMs)));
        }
    }
    return worst;
}

TEST(PlayedReportsTest, ReportsLaggingWhileTheDeviceCatchesUpAreSetAside)
{
    // The machine stood still 120 ms at 1 s; the device then plays the time it missed at once,
    // and the reports of the next 80 ms still lag by what it has yet to catch up.
    const auto truth = [](qint64 us) { return samples(us); };
    const auto catchingUp = [](qint64 us) {
        const qint64 lagUs = us >= 1120 * kMs && us < 1200 * kMs ? 1200 * kMs - us : 0;
        return samples(us - lagUs);
    };
    EXPECT_LE(worstError(truth, catchingUp, 3000 * kMs), 1);
    // Reports in step with the device are taken as they come.
    EXPECT_LE(worstError(truth, truth, 3000 * kMs), 1);
}

TEST(PlayedReportsTest, ReportsLaggingAfterAStallAreSetAsideWhereverTheStallFalls)
{
    // A server stamps each report a little after it read the device (up to half a ms as its
    // thread is run, now and then 4 ms beside a load), so most reports are a few samples behind
    // the last one taken, carried forward. The machine stands still 150 ms every 1.37 s, and for
    // 200 ms after each stall (a busy machine) the reports lag by the whole stall. No report comes
    // in during a stall.
    constexpr qint64 kStallUs = 150 * kMs;
    constexpr qint64 kLagUs = 200 * kMs;
    const auto stallStart = [](qint64 us) { return us / (1370 * kMs) * (1370 * kMs) + 500 * kMs; };
    media::PlayedReports played;
    qint64 worst = 0;
    qint64 worstAtUs = 0;
    for (qint64 t = 0; t <= 20000 * kMs; t += 40 * kMs) {
        const qint64 since = t - stallStart(t);
        if (since >= 0 && since < kStallUs) {
            continue;
        }
        const qint64 report = t / (40 * kMs);
        const qint64 stamped = report % 11 == 5 ? 4 * kMs : report * 7919 % 500; // us
        const qint64 lagUs = since >= kStallUs && since < kStallUs + kLagUs ? kStallUs : stamped;
        const qint64 estimate = played.playedBy(t + kMs, samples(t - lagUs), t, true);
        if (const qint64 error = std::abs(estimate - samples(t + kMs)); error > worst) {
            worst = error;
            worstAtUs = t;
        }
    }
    EXPECT_LE(worst, samples(500) + 1) << "at " << worstAtUs / kMs << " ms";
}

// The machine stood still longer than the stream's lead: the device ran dry at 1.05 s and played
// again from 1.25 s, 200 ms behind where it was. A report stamped just before it ran dry comes in
// after, and says nothing of it; the reports after are taken at once, not set aside as a lag.
TEST(PlayedReportsTest, AfterTheDeviceRanDryItsReportsAreTakenAtOnce)
{
    static constexpr qint64 kDryUs = 1050 * kMs;
    static constexpr qint64 kFellBackUs = 200 * kMs;
    const auto truth = [](qint64 us) {
        return samples(us < kDryUs ? us : std::max(kDryUs, us - kFellBackUs));
    };
    media::PlayedReports played;
    for (qint64 t = 0; t < kDryUs; t += 40 * kMs) {
        played.playedBy(t + kMs, truth(t), t, true);
    }
    played.restart(kDryUs);
    EXPECT_LE(played.playedBy(kDryUs + 210 * kMs, truth(kDryUs - kMs), kDryUs - kMs, true),
              truth(kDryUs + 210 * kMs))
        << "a report from before it ran dry carried forward over the time it stood";
    qint64 worst = 0;
    for (qint64 t = kDryUs + 220 * kMs; t <= 3000 * kMs; t += 40 * kMs) {
        worst =
            std::max(worst, std::abs(played.playedBy(t + kMs, truth(t), t, true) - truth(t + kMs)));
    }
    EXPECT_LE(worst, 1) << "samples off after it played again";
}

TEST(PlayedReportsTest, ADeviceReallyFallenBackOrSlowerIsFollowed)
{
    struct Case
    {
        const char *name;
        std::function<qint64(qint64)> device;
        qint64 settledFromUs; // from when the estimate must be on it again
        qint64 mostError;     // samples
    };

    const Case cases[] = {
        // The device lost 13 ms in a stall of the machine without running dry, and plays on that
        // far behind: its reports lag by as much in turn, and are taken once they have for a
        // while, not after the whole hold.
        {"lost 13 ms",
         [](qint64 us) {
             return samples(us > 1013 * kMs ? us - 13 * kMs : std::min(us, 1000 * kMs));
         },
         1000 * kMs + media::PlayedReports::kSteadyUs + 80 * kMs,
         1},
        // The device itself stopped 100 ms at 1 s (its own underrun, a card that paused): the
        // reports say so for good, and are taken once they have for longer than a catch-up.
        {"paused",
         [](qint64 us) {
             return samples(us > 1100 * kMs ? us - 100 * kMs : std::min(us, 1000 * kMs));
         },
         1000 * kMs + media::PlayedReports::kHoldUs + 100 * kMs,
         1},
        // A sound card's clock 300 parts in a million slower than the system's, over ten minutes:
        // off by no more than the clocks part while reports are set aside (a third of a ms).
        {"slow clock",
         [](qint64 us) { return qint64(std::llround(double(us) * kRate / 1e6 * (1 - 300e-6))); },
         0,
         qint64(300e-6 * double(media::PlayedReports::kHoldUs) * kRate / 1e6) + 2},
        {"fast clock",
         [](qint64 us) { return qint64(std::llround(double(us) * kRate / 1e6 * (1 + 300e-6))); },
         0,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LE(worstError(c.device, c.device, 600000 * kMs, c.settledFromUs), c.mostError);
    }
}

TEST(PlayedReportsTest, AStoppedDeviceIsTakenAtItsWordAndCarriesNothingForward)
{
    media::PlayedReports played;
    EXPECT_EQ(played.playedBy(40 * kMs, samples(40 * kMs), 39 * kMs, true), samples(41 * kMs));
    // Run dry: what it had played, and no more.
    EXPECT_EQ(played.playedBy(200 * kMs, 1000, 150 * kMs, false), 1000);
    // Playing again from a position well behind the old one carried forward: taken at once.
    EXPECT_EQ(played.playedBy(301 * kMs, 1500, 300 * kMs, true), 1500 + samples(kMs));
    played.restart(); // a flush
    EXPECT_EQ(played.playedBy(401 * kMs, 0, 400 * kMs, true), samples(kMs));
}

} // namespace
