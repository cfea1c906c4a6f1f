#pragma once

#include "core/Globals.h"
#include "core/VidIdleC.h"
#include "platform/Clock.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "schedule/RowTimes.h"
#include "tests/core/PlayoutFixture.h"
#include "tests/media/FramePattern.h"
#include "tests/media/LateFrames.h"
#include "tests/support/Witness.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

// Playout in real time through the controller, the loader and the engine to the DV stream output,
// read back from the stream. A PAL station, or NTSC after useNtsc.
class RealTimePlayout : public PlayoutFixture
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        Witness::watch();
    }

    // Makes the station NTSC, its program movie headed by the first frame of the NTSC clip bars.
    void useNtsc(const QString &bars)
    {
        Globals &g = Globals::get();
        g.videostandard = QStringLiteral("NTSC");
        g.mytimescale = 30;
        g.fps = 30;
        g.fhour = 1800;
        g.activemovie =
            EditableMovie::create(home() + QStringLiteral("/ntsc.mov"), FrameRate::ntsc());
        auto head = Movie::open(bars);
        ASSERT_TRUE(g.activemovie && head);
        ASSERT_TRUE(
            g.activemovie->AppendMovieSegment(*head, 0, FrameRate::ntsc().secondsFromFrames(1)));
        g.starttrackcount = g.activemovie->TrackCount();
    }

    static int height() { return isPal() ? 576 : 480; }

    // The DV stream output of the station's standard, writing to sink, pacing the program movie
    // on the wall clock.
    static std::unique_ptr<VideoOut> startOutput(const QString &sink)
    {
        Clock::setCurrent(nullptr);
        VideoOutComponent component;
        component.UseDefault(0, isPal() ? 1 : 0);
        auto out = std::make_unique<VideoOut>(component, QStringLiteral("TAVRO DV VideoOut"));
        out->setSinkPath(sink);
        QString error;
        if (!out->Open(&error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        out->setMovie(Globals::get().activemovie);
        if (!out->Commence(&error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        return out;
    }

    // Plays the list from the top on air through the DV stream output writing to sink, to its end
    // and the frame held after it sent a few times more. whole is false where the output was late
    // (frames skipped or sent again to keep time, each told to the witness as a miss): then the
    // stream lacks frames.
    void playListOnAir(const QString &sink, bool *whole)
    {
        LateFrames late;
        const std::unique_ptr<VideoOut> out = startOutput(sink);
        ASSERT_TRUE(out);
        Globals &g = Globals::get();
        w->dostartplay(false);
        waitUntil([&] { return g.mydvidle && !g.mydvidle->isRunning(); });
        waitForFramesSent(*out, 5);
        out->Cease();
        ASSERT_FALSE(g.mydvidle->isRunning());
        *whole = late.reportMisses() == 0;
    }

    // Runs the event loop until the output has sent frames more: the frame held at the end of a
    // list goes out again and again.
    static void waitForFramesSent(const VideoOut &out, qint64 frames)
    {
        const qint64 sent = out.framesSent();
        waitUntil([&] { return out.framesSent() >= sent + frames; }, 5000);
    }

    // Runs the event loop until done() holds or ms have passed, in steps of 2 ms: the controller's
    // passes run on this thread, and QTest::qWaitFor would hold them up to 10 ms between its own.
    template <typename Done> static void waitUntil(Done done, qint64 ms = 15000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < ms) {
            QTest::qWait(2); // a poll step
        }
    }

    // The items changed to, in order (their frames are checked in the stream; the position read
    // as the notice goes out may be a frame or two on).
    QStringList changedTo() const
    {
        QStringList names;
        for (const QString &change : changes()) {
            names << change.section(u'@', 0, 0);
        }
        return names;
    }

    // The item changes, each "name@frame" as expected: the names in turn, and each position, read
    // as the change's notice goes out, at its first frame or a frame or two on (the engine's first
    // pass on the frame may come after it on a busy machine).
    void expectChangesAt(const QStringList &expected) const
    {
        const QStringList got = changes();
        ASSERT_EQ(got.size(), expected.size()) << got.join(u' ').toStdString();
        for (qsizetype i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(got.join(u' ').toStdString());
            EXPECT_EQ(got[i].section(u'@', 0, 0), expected[i].section(u'@', 0, 0));
            const int at = got[i].section(u'@', 1).toInt();
            const int first = expected[i].section(u'@', 1).toInt();
            EXPECT_TRUE(at >= first && at <= first + 2) << got[i].toStdString();
        }
    }

    // The as-run records queued, as "name status length" (the Base format).
    static QStringList booked()
    {
        QStringList records;
        for (const QString &record :
             QString::fromUtf8(Globals::get().asrunbuffer).split(u'\r', Qt::SkipEmptyParts)) {
            const QStringList fields = record.split(u'\t');
            records << (fields.size() == 5 ? fields[3] + u' ' + fields[2] + u' ' + fields[4]
                                           : record);
        }
        return records;
    }

    // The stream sent, decoded strictly, from the first frame of clip on.
    static std::vector<int> sentFrom(const QString &sink, int clip)
    {
        const std::vector<int> sent = FramePattern::read(sink, height());
        const auto first = std::find_if(
            sent.begin(), sent.end(), [clip](int code) { return code / 2048 == clip; });
        return {first, sent.end()};
    }

    // The same, the list's first frame counted once where it went out more than once as the play
    // began: loaded while the station is still stopped, it is on air as a still until the main
    // thread starts the play from it.
    static std::vector<int> playedFrom(const QString &sink, int clip)
    {
        std::vector<int> sent = sentFrom(sink, clip);
        if (!sent.empty()) {
            sent.erase(sent.begin() + 1,
                       std::find_if(sent.begin(), sent.end(), [cued = sent[0]](int code) {
                           return code != cued;
                       }));
        }
        return sent;
    }
};
