#include "platform/Thread.h"

#include "tests/support/LoopGaps.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>

#include <stdexcept>
#include <vector>

namespace {
// Counts its passes and sleeps the given time after each, ending after a number of passes.
class Counter : public Thread
{
public:
    Counter(int passes, qint64 sleepMs)
        : m_passes(passes)
        , m_sleepMs(sleepMs)
    {}

    std::vector<qint64> passTimes;
    std::function<void()> during;
    QString failure;

protected:
    void pass() override
    {
        passTimes.push_back(Clock::current().msecs());
        if (during) {
            during();
        }
        if (static_cast<int>(passTimes.size()) < m_passes) {
            Sleep(m_sleepMs);
        }
    }

    void passFailed(const QString &what) override { failure = what; }

private:
    int m_passes;
    qint64 m_sleepMs;
};
} // namespace

class ThreadTest : public TavroTest
{
};

TEST_F(ThreadTest, PassesFollowTheSleepsAndTheThreadEndsWhenAPassDoesNotSleep)
{
    Counter counter(4, 20);
    counter.Run();
    EXPECT_TRUE(counter.isRunning());
    EXPECT_TRUE(counter.passTimes.empty()); // the first pass waits for the event loop
    clock.advance(1000);
    EXPECT_EQ(counter.passTimes, (std::vector<qint64>{0, 20, 40, 60}));
    EXPECT_FALSE(counter.isRunning());
}

TEST_F(ThreadTest, KillStopsFurtherPassesAndRunRestarts)
{
    Counter counter(100, 10);
    counter.Run();
    counter.Run(); // already running: no second chain of passes
    clock.advance(25);
    EXPECT_EQ(counter.passTimes.size(), 3u);
    counter.Kill();
    clock.advance(1000);
    EXPECT_EQ(counter.passTimes.size(), 3u);
    counter.Run();
    clock.advance(5);
    EXPECT_EQ(counter.passTimes.size(), 4u);
}

TEST_F(ThreadTest, APassThatThrowsEndsItsThreadAndTheEventLoopGoesOn)
{
    Counter counter(100, 10);
    counter.during = [&] {
        if (counter.passTimes.size() == 2) {
            throw std::runtime_error("the movie is gone");
        }
    };
    counter.Run();
    Counter other(3, 10);
    other.Run();
    clock.advance(1000);
    EXPECT_EQ(counter.passTimes.size(), 2u);
    EXPECT_FALSE(counter.isRunning());
    EXPECT_EQ(counter.failure, "the movie is gone");
    EXPECT_EQ(other.passTimes.size(), 3u);
    // A thread that failed starts again.
    counter.during = nullptr;
    counter.Run();
    clock.advance(5);
    EXPECT_EQ(counter.passTimes.size(), 3u);
}

TEST_F(ThreadTest, APassNeverRunsInsideAnother)
{
    // A nested event loop (a modal dialog) inside a pass lets the clock fire; the thread's next
    // pass must wait until the running pass has returned.
    Counter counter(3, 0);
    int depth = 0;
    int deepest = 0;
    counter.during = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (counter.passTimes.size() == 1) {
            counter.Run(); // ignored: running
            clock.advance(50);
        }
        --depth;
    };
    counter.Run();
    clock.advance(100);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(counter.passTimes.size(), 3u);
}

TEST_F(ThreadTest, DeletingAThreadCancelsItsPasses)
{
    // A pass that ran after the delete would write into this log through the thread's hook.
    std::vector<qint64> passes;
    auto counter = std::make_unique<Counter>(100, 10);
    counter->during = [&passes] { passes.push_back(Clock::current().msecs()); };
    counter->Run();
    clock.advance(15);
    ASSERT_EQ(passes, (std::vector<qint64>{0, 10}));
    counter.reset();
    clock.advance(1000);
    EXPECT_EQ(passes, (std::vector<qint64>{0, 10})) << "a pass ran on a deleted thread";
}

TEST_F(ThreadTest, ScriptedModalAnswers)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Easy Setup"));
    dialogs.modals.push_back([](QDialog &d) {
        d.setProperty("answered", true);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(DialogService::current().showModal(dialog), QDialog::Accepted);
    EXPECT_TRUE(dialog.property("answered").toBool());
    // With the script used up, a modal window is cancelled rather than left waiting.
    EXPECT_EQ(DialogService::current().showModal(dialog), QDialog::Rejected);
    EXPECT_EQ(dialogs.prompts, QStringList({"Easy Setup", "Easy Setup"}));
}

// On the real clock, two threads that only give way take turns with socket input: a loopback socket
// whose input waits is served between any two passes, so a long piece of work done a pass at a time
// never holds the relay or the clocks.
TEST_F(ThreadTest, SocketInputIsServedBetweenAnyTwoPassesThatGiveWay)
{
    Clock::setCurrent(nullptr);
    constexpr int kPasses = 200;
    Counter a(kPasses, 0);
    Counter b(kPasses, 0);
    LoopGaps gaps;
    ASSERT_TRUE(gaps.ready());
    long turnsAtPass = 0;
    long passesWithoutInput = 0;
    a.during = [&] {
        passesWithoutInput += gaps.turns() == turnsAtPass ? 1 : 0;
        turnsAtPass = gaps.turns();
    };
    gaps.start();
    a.Run();
    b.Run();
    QElapsedTimer limit;
    limit.start();
    while ((a.isRunning() || b.isRunning()) && limit.elapsed() < 60000) {
        QCoreApplication::processEvents();
    }
    gaps.stop();
    EXPECT_EQ(a.passTimes.size(), std::size_t(kPasses));
    EXPECT_EQ(b.passTimes.size(), std::size_t(kPasses));
    EXPECT_LE(passesWithoutInput, 1) << "only the first pass may come before any input is served";
}
