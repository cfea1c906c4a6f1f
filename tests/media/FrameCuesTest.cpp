#include "platform/media/FrameCues.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

using media::FrameCues;

namespace {

// A connected pair of local sockets: the cues write one end, the test reads the other.
struct Link
{
    Link()
    {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        cues = ends[0];
        peer = ends[1];
    }

    ~Link() { ::close(peer); }

    // Everything written so far.
    QByteArray read() const
    {
        QByteArray all;
        char buffer[65536];
        ssize_t n;
        while ((n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            all.append(buffer, n);
        }
        return all;
    }

    int cues = -1;
    int peer = -1;
};

std::vector<quint64> serials(const std::vector<FrameCues::Fired> &fired)
{
    std::vector<quint64> s;
    for (const FrameCues::Fired &f : fired) {
        s.push_back(f.serial);
    }
    return s;
}

} // namespace

// Cues go out in their order once their frame is presented in their play or a later one, each
// once however often they are handed again, and lines written at once keep their place among them.
TEST(FrameCuesTest, CuesGoOutAtTheirFramesOnceAndInOrderWithLinesWrittenAtOnce)
{
    Link link;
    FrameCues cues(64 * 1024);
    cues.attach(link.cues);
    const std::vector<FrameCues::Cue> list = {{1, 5, "A\n"}, {2, 5, "B\n"}, {3, 8, "C\n"}};
    cues.replace(list, 3);

    cues.presented(9, 2); // a frame of the play before: its numbers say nothing of this one
    EXPECT_EQ(link.read(), "");
    EXPECT_EQ(cues.writeNow("M\n"), FrameCues::Outcome::Written);
    cues.presented(4, 3);
    EXPECT_EQ(link.read(), "M\n");
    cues.presented(5, 3);
    EXPECT_EQ(link.read(), "A\nB\n");
    EXPECT_EQ(serials(cues.takeFired()), (std::vector<quint64>{1, 2}));

    cues.replace(list, 4); // handed again, for the next play: A and B went out already
    cues.presented(7, 4);
    EXPECT_EQ(link.read(), "");
    cues.presented(8, 4);
    EXPECT_EQ(link.read(), "C\n");
    EXPECT_EQ(serials(cues.takeFired()), (std::vector<quint64>{3}));

    cues.attach(-1); // the link went down: a cue due then is lost, and said so
    cues.replace({{4, 9, "D\n"}}, 4);
    cues.presented(9, 4);
    const std::vector<FrameCues::Fired> fired = cues.takeFired();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].outcome, FrameCues::Outcome::LinkDown);
    EXPECT_EQ(link.read(), "");
}

// A peer that stops reading gets whole lines up to the bound, then none; once it reads again the
// lines that waited go out first, in order, and new ones follow.
TEST(FrameCuesTest, APeerThatStopsReadingLosesWholeLinesPastTheBound)
{
    Link link;
    FrameCues cues(4096);
    cues.attach(link.cues);
    const QByteArray line = QByteArray(99, 'x') + '\n';
    int written = 0;
    while (cues.writeNow(line) == FrameCues::Outcome::Written) {
        ASSERT_LT(++written, 100000) << "the bound never held";
    }
    EXPECT_EQ(cues.writeNow(line), FrameCues::Outcome::Backlog);

    QByteArray received = link.read();
    cues.replace({{1, 0, "last\n"}}, 1);
    cues.presented(0, 1); // the waiting lines go out before the cue
    received += link.read();
    EXPECT_EQ(received, line.repeated(written) + "last\n");
}
