#pragma once

#include "console/Window1.h"
#include "core/Globals.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/FrameRate.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "tests/media/DvFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QTemporaryDir>

// Playout on the manual clock through the real controller, loader and engine against the media
// layer's program movie. Clips are PAL DV made by ffmpeg once for the suite: c1 3 s (75 frames),
// c2 4 s (100 frames), c3 2 s (50 frames). The live filler and the countdown are black and grey
// pictures of 60 s and 10 s at a small size, so the suite stays light.
class PlayoutFixture : public TavroTest
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A clip row; in and out points in seconds.
    void addClip(const QString &clip, double in = 0, double out = 0);
    // A live row: timed for 1 s and more, held below.
    void addLive(double seconds);
    // Whether the station is PAL, and its rate.
    static bool isPal();
    static FrameRate rate();

    // A row playing frames firstFrame.. of the clip at path (frames of the station's standard).
    void addRow(const QString &path, int firstFrame, int frames);
    // A row whose clip file does not exist.
    void addMissing();
    // Makes the station NTSC (30000/1001), its program movie beginning with one frame of bars,
    // with a row for each clip path (frames at 30000/1001; seconds are the rows' durations).
    void useNtsc(const QStringList &paths, const QStringList &seconds);
    // Starts the live filler and countdown as the output set-up would.
    void openSupportClips();

    // A fresh station for the next case of a table.
    void restart()
    {
        TearDown();
        SetUp();
    }

    // Runs the event loop on the manual clock for ms.
    void run(qint64 ms) { clock.advance(ms); }

    // The relay "CLIPNAME" notices, each with the program movie's position when it went out:
    // the item changes as "name@frame".
    QStringList changes() const;
    // The column 0 marks, one character a row ("." for none).
    QString marks() const;
    qint64 position() const;

    static QString clipPath(const QString &name);

    Window1 *w = nullptr;
    QStringList notices;

private:
    static inline QTemporaryDir *s_dir = nullptr;
    int m_rows = 0;
};
