#include "sync/Automation.h"
#include "tests/core/PlayoutFixture.h"
#include "tests/core/StudioAutomation.h"
#include "tests/support/FakeController.h"
#include "tests/support/RelayHub.h"

#include <QTcpSocket>

#include <algorithm>

using namespace PlaylistColumn;

// Automation events against the frames of the program movie: a device controller on a loopback
// port stamps every line it receives with the position of the moment, the station running frame
// by frame on the manual clock. Every item switches the program bus 2 frames in and turns a logo
// on 37 frames in; the controller does not answer, so each item queues both again.
class AutomationPlayoutTest : public PlayoutFixture
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        ASSERT_NE(m_controller.port(), 0);
        ASSERT_TRUE(StudioAutomation::connect(*w, m_controller));
        QObject::connect(
            w->autosocket, &QIODevice::bytesWritten, [this](qint64 n) { m_sent += n; });
    }

    // A clip row whose item switches to input 2 at 2 frames and turns logo 1 on at 37 frames.
    void addAutomatedClip(const QString &clip)
    {
        addClip(clip);
        w->CSchedList->setCell(w->CSchedList->ListCount() - 1,
                               AutoString,
                               StudioAutomation::itemString(37, QStringLiteral("02"), 1));
    }

    // Runs frames frames of 40 ms; after each, every byte the program wrote reaches the controller
    // before the clock moves on.
    void runFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            run(40);
            ASSERT_TRUE(waitFor([&] {
                return w->autosocket->bytesToWrite() == 0
                       && m_controller.received().size() == m_sent;
            }));
            const qsizetype end = m_controller.received().lastIndexOf('\n') + 1;
            const QList<QByteArray> lines =
                m_controller.received().mid(m_read, end - m_read).split('\n');
            m_read = std::max(m_read, end);
            for (const QByteArray &line : lines) {
                const QList<QByteArray> f = line.split('\t');
                if (f.size() == 4 && (f[1] == "S" || f[1] == "L")) {
                    m_stamped
                        << QStringLiteral("%1@%2").arg(QString::fromUtf8(f[1])).arg(position());
                }
            }
        }
    }

    // The frames at which each item went on air, in order.
    QList<qint64> itemStarts() const
    {
        QList<qint64> starts;
        for (const QString &change : changes()) {
            starts << change.section(QLatin1Char('@'), 1).toLongLong();
        }
        return starts;
    }

    // The lines of one letter, as the frames they arrived at.
    QList<qint64> arrivals(const QString &letter) const
    {
        QList<qint64> frames;
        for (const QString &s : m_stamped) {
            if (s.startsWith(letter + QLatin1Char('@'))) {
                frames << s.section(QLatin1Char('@'), 1).toLongLong();
            }
        }
        return frames;
    }

    FakeController m_controller;
    QStringList m_stamped;

private:
    qint64 m_sent = 0;
    qsizetype m_read = 0;
};

// A looping list: the last item's late events fire though the list has gone round meanwhile (its
// first item is appended, and its events queued, two seconds before the last item ends).
TEST_F(AutomationPlayoutTest, EveryItemOfALoopingListFiresItsEventsAtTheirFrames)
{
    addAutomatedClip(QStringLiteral("c2.dv")); // 100 frames
    addAutomatedClip(QStringLiteral("c1.dv")); // 75 frames: its logo is due after the restart
    w->Loop_bt->setChecked(true);
    w->dostartplay(false);
    runFrames(2 * 175 + 120);

    const QList<qint64> starts = itemStarts();
    ASSERT_GE(starts.size(), 5) << changes().join(QLatin1Char(' ')).toStdString();
    const QList<qint64> switches = arrivals(QStringLiteral("S"));
    const QList<qint64> logos = arrivals(QStringLiteral("L"));
    const QString seen = m_stamped.join(QLatin1Char(' '));
    // Every item whose logo is due before the run's end: items 2 and 4 are the last of the list.
    for (int i = 0; i < starts.size() && starts[i] + 38 < position(); ++i) {
        SCOPED_TRACE(changes().at(i).toStdString() + " " + seen.toStdString());
        ASSERT_GT(logos.size(), i);
        EXPECT_NEAR(logos[i], starts[i] + 37, 1);
        ASSERT_GT(switches.size(), i);
        if (i > 0) { // the first one: see below
            EXPECT_NEAR(switches[i], starts[i] + 2, 1);
        }
    }
}

// After a start the program movie begins again at its first frames: the events that prepare the
// first item (the keyers, the GPIs kept) are due at frame 10, after the item's switch, and the
// queue fires its events in the order they were queued, so the switch goes with them.
TEST_F(AutomationPlayoutTest, AfterAStartTheFirstSwitchWaitsForTheEventsQueuedBeforeIt)
{
    addAutomatedClip(QStringLiteral("c1.dv"));
    addAutomatedClip(QStringLiteral("c2.dv"));
    w->dostartplay(false);
    runFrames(120);

    const QList<qint64> starts = itemStarts();
    ASSERT_EQ(starts.size(), 2);
    const QList<qint64> switches = arrivals(QStringLiteral("S"));
    const QList<qint64> logos = arrivals(QStringLiteral("L"));
    ASSERT_EQ(switches.size(), 2);
    ASSERT_EQ(logos.size(), 2);
    EXPECT_NEAR(switches[0], 10, 1);
    EXPECT_NEAR(switches[1], starts[1] + 2, 1);
    EXPECT_NEAR(logos[0], starts[0] + 37, 1);
    EXPECT_NEAR(logos[1], starts[1] + 37, 1);
}

// An item's events count from its own first frame, however it was appended: the first item of a
// start, an item the engine appends, and the first item of a looped list appended while a short
// item still lies between the item on air and the end of the program movie.
TEST_F(AutomationPlayoutTest, EveryItemsEventsCountFromItsOwnFirstFrame)
{
    addAutomatedClip(QStringLiteral("c2.dv")); // 100 frames
    addAutomatedClip(QStringLiteral("c3.dv")); // 50 frames
    addClip(QStringLiteral("c1.dv"), 0, 1.0);  // 25 frames, no switch and no logo
    w->Loop_bt->setChecked(true);
    w->dostartplay(false);
    runFrames(400);

    QList<qint64> automated;
    for (const QString &change : changes()) {
        if (!change.startsWith(QStringLiteral("c1.dv@"))) {
            automated << change.section(QLatin1Char('@'), 1).toLongLong();
        }
    }
    const QString seen = changes().join(u' ') + QStringLiteral(" | ") + m_stamped.join(u' ');
    ASSERT_GE(automated.size(), 5) << seen.toStdString();
    const QList<qint64> switches = arrivals(QStringLiteral("S"));
    const QList<qint64> logos = arrivals(QStringLiteral("L"));
    ASSERT_GE(logos.size(), 5) << seen.toStdString();
    ASSERT_GE(switches.size(), 5) << seen.toStdString();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(logos[i], automated[i] + 37) << seen.toStdString();
        // The first switch waits behind the events that prepare the item, due at frame 10.
        if (i > 0) {
            EXPECT_EQ(switches[i], automated[i] + 2) << seen.toStdString();
        }
    }
}

// The list's end is reached two seconds before its last item ends: that item's events still fire
// at their frames while the list plays out.
TEST_F(AutomationPlayoutTest, TheLastItemsEventsFireWhileTheListPlaysOut)
{
    addAutomatedClip(QStringLiteral("c1.dv")); // 75 frames
    addAutomatedClip(QStringLiteral("c3.dv")); // 50 frames: the list's end is reached at once
    w->dostartplay(false);
    runFrames(140);

    ASSERT_EQ(itemStarts(), (QList<qint64>{1, 76}));
    // The first switch goes out behind the events due at frame 10, within that frame.
    EXPECT_EQ(arrivals(QStringLiteral("S")), (QList<qint64>{10, 78}));
    EXPECT_EQ(arrivals(QStringLiteral("L")), (QList<qint64>{38, 113}));
}

// A start whose first row cannot be played: that row never airs, so its switch and logo never
// go out; the row after it goes on air in its place with its own events at its own frames.
TEST_F(AutomationPlayoutTest, ARowThatCannotBePlayedQueuesNoEvents)
{
    addMissing();
    w->CSchedList->setCell(0, AutoString, StudioAutomation::itemString(5, QStringLiteral("07"), 2));
    addAutomatedClip(QStringLiteral("c3.dv"));
    w->dostartplay(false);
    runFrames(60);

    ASSERT_EQ(itemStarts(), QList<qint64>{1});
    EXPECT_EQ(m_stamped, (QStringList{"S@10", "L@38"}));
    EXPECT_FALSE(m_controller.received().contains("\tS\t07\t"));
    EXPECT_FALSE(m_controller.received().contains("\tL\t2\t"));
}
