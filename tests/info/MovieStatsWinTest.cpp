/*
 * Tests MovieStatsWin's three lists. TList holds the active program movie's tracks, MList the
 * sample descriptions of the track chosen there, and DList the fields of the description chosen in
 * MList. Choosing a row in one list fills the next. The lists are filled when the single window is
 * made or when BevelButton1 refreshes them. Closing the window only schedules its deletion, so the
 * tests flush deferred deletes before checking exists(). The clips are made with ffmpeg once for
 * the suite and shared by every test.
 */
#include "info/MovieStatsWin.h"

#include "core/Globals.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/QTTextSampleDescriptionMBS.h"
#include "tests/media/DvFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Clips made once for the suite: 50 frames of PAL DV in a QuickTime movie, 30 of NTSC raw DV.
class MovieStatsWinTest : public TavroTest
{
protected:
    // A clip that ffmpeg cannot make leaves its path empty. SetUp then fails every test of the
    // suite on that path.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_pal = DvFixture::make(s_dir->path(), QStringLiteral("pal.mov"), true, 50);
        s_ntsc = DvFixture::make(s_dir->path(), QStringLiteral("ntsc.dv"), false, 30);
        // A second of PAL DV with one subtitle: a timed-text track.
        QFile srt(s_dir->filePath(QStringLiteral("line.srt")));
        // If the subtitle file cannot be written, ffmpeg has no input to read and fails. The path
        // is then cleared below.
        if (srt.open(QIODevice::WriteOnly)) {
            srt.write("1\n00:00:00,000 --> 00:00:01,000\nOn air\n");
            srt.close();
        }
        s_subtitled = s_dir->filePath(QStringLiteral("subtitled.mov"));
        if (!DvFixture::run({QStringLiteral("-f"),
                             QStringLiteral("lavfi"),
                             QStringLiteral("-i"),
                             QStringLiteral("testsrc=size=720x576:rate=25:duration=0.98"),
                             QStringLiteral("-i"),
                             srt.fileName(),
                             QStringLiteral("-c:v"),
                             QStringLiteral("dvvideo"),
                             QStringLiteral("-pix_fmt"),
                             QStringLiteral("yuv420p"),
                             QStringLiteral("-c:s"),
                             QStringLiteral("mov_text"),
                             s_subtitled})) {
            // An empty path marks the subtitled clip as missing, for SetUp's check.
            s_subtitled.clear();
        }
    }

    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        TavroTest::SetUp();
        ASSERT_FALSE(s_pal.isEmpty());
        ASSERT_FALSE(s_ntsc.isEmpty());
        ASSERT_FALSE(s_subtitled.isEmpty());
    }

    void TearDown() override
    {
        // Windows closed during the test are deleted here, before the base fixture's teardown
        // runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TavroTest::TearDown();
    }

    // A program movie of the standard holding the clip times times over.
    std::shared_ptr<EditableMovie> program(const QString &clipPath, bool pal, int times = 1)
    {
        // m_made gives each program movie of a test its own file, for example program1.mov and
        // then program2.mov.
        auto movie = EditableMovie::create(home() + QStringLiteral("/program%1.mov").arg(++m_made),
                                           pal ? FrameRate::pal() : FrameRate::ntsc());
        EXPECT_TRUE(movie);
        // The time scale matches the frame rate, so durations come out in frames. For example, 50
        // PAL frames at 25 read as 2.0s.
        movie->setTimeScale(pal ? 25 : 30);
        const auto clip = Movie::open(clipPath);
        EXPECT_TRUE(clip);
        // The whole clip is appended times times. Two copies of the 50-frame PAL clip give the
        // 4.0s that the refresh test expects.
        for (int i = 0; i < times; ++i) {
            EXPECT_TRUE(movie->AppendMovieSegment(*clip, 0, clip->DurationMBS()));
        }
        return movie;
    }

    // Reads one column of the top-level rows in order. Column 1 of TList holds the hidden track
    // number.
    static QStringList rows(const QTreeWidget *list, int column = 0)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            texts << list->topLevelItem(i)->text(column);
        }
        return texts;
    }

    // The operator chooses a row.
    static void choose(QTreeWidget *list, int row)
    {
        // No mouse event is sent here. The window must fill the next list from the change of
        // current item alone.
        list->setCurrentItem(list->topLevelItem(row));
    }

    // These members are shared by the whole suite. Deleting s_dir in TearDownTestSuite removes the
    // clips with their folder.
    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_pal;
    static inline QString s_ntsc;
    static inline QString s_subtitled;
    // Starts at 0 in every test, because each test gets a new fixture.
    int m_made = 0;
};

TEST_F(MovieStatsWinTest, ListsTheProgramMoviesTracksTheirDescriptionsAndTheirFields)
{
    // The movie is set before get() makes the window, so TList is filled when the window is built.
    Globals::get().activemovie = program(s_pal, true);
    MovieStatsWin &w = MovieStatsWin::get();
    EXPECT_FALSE(w.isVisible()); // the menu shows it
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Movie Stats"));
    // 50 frames at 25 per second give 2.0s for each track.
    EXPECT_EQ(rows(w.TList), (QStringList{"vide, 2.0s", "soun, 2.0s"}));
    EXPECT_EQ(rows(w.TList, 1), (QStringList{"1", "2"}));
    EXPECT_TRUE(w.TList->isColumnHidden(1));
    // MList and DList stay empty until a row above them is chosen.
    EXPECT_TRUE(w.MList->topLevelItemCount() == 0 && w.DList->topLevelItemCount() == 0);

    choose(w.TList, 0);
    EXPECT_EQ(rows(w.MList), QStringList{QStringLiteral("dvcp")});
    choose(w.MList, 0);
    // The twelve video fields of the QuickTime DV description, in the order the window lists them.
    EXPECT_EQ(rows(w.DList),
              (QStringList{"CodecType: dvcp",
                           "CodecVendor: FFMP",
                           "CodecName: DV (Digital Video)",
                           "Depth: 24",
                           "FrameCount: 1",
                           "Height: 576",
                           "Width: 720",
                           "SpatialQuality: 0",
                           "TemporalQuality: 0",
                           "HorizontalResolution: 72",
                           "VerticalResolution: 72",
                           "Size: 86"}));

    // Another track: its descriptions; the fields stay until the description list changes.
    choose(w.TList, 1);
    // Only MList is refilled here: DList still holds the twelve video fields until a description
    // is chosen.
    EXPECT_EQ(rows(w.MList), QStringList{QStringLiteral("sowt")});
    EXPECT_EQ(w.DList->topLevelItemCount(), 12);
    choose(w.MList, 0);
    // A sound description lists five fields, against twelve for video.
    EXPECT_EQ(rows(w.DList),
              (QStringList{"CodecType: sowt",
                           "CodecVendor: ?",
                           "ChannelCount: 2",
                           "SampleRate: 48000",
                           "SampleSize: 16"}));
}

TEST_F(MovieStatsWinTest, ARawNtscCodeKeepsItsBlank)
{
    Globals::get().activemovie = program(s_ntsc, false);
    MovieStatsWin &w = MovieStatsWin::get();
    // 30 NTSC frames at a time scale of 30 give 1.0s.
    EXPECT_EQ(rows(w.TList), (QStringList{"vide, 1.0s", "soun, 1.0s"}));
    choose(w.TList, 0);
    EXPECT_EQ(rows(w.MList), QStringList{QStringLiteral("dvc ")});
    choose(w.MList, 0);
    // The four-character code keeps its trailing space. Height and Width sit at rows 5 and 6, as
    // they do in the PAL list.
    EXPECT_EQ(rows(w.DList).mid(0, 2), (QStringList{"CodecType: dvc ", "CodecVendor: ?"}));
    EXPECT_EQ(rows(w.DList).mid(5, 2), (QStringList{"Height: 480", "Width: 720"}));
}

TEST_F(MovieStatsWinTest, TheListsStayWithTheirMovieUntilRefresh)
{
    Globals &g = Globals::get();
    g.activemovie = program(s_pal, true);
    MovieStatsWin &w = MovieStatsWin::get();
    w.show();
    // The window already exists and keeps listing the first movie until BevelButton1 is pressed.
    g.activemovie = program(s_pal, true, 2); // a new program movie, after a new output set-up

    // "Show Movie Stats" again only shows the window.
    EXPECT_EQ(&MovieStatsWin::get(), &w);
    EXPECT_EQ(rows(w.TList), (QStringList{"vide, 2.0s", "soun, 2.0s"}));
    choose(w.TList, 1);
    EXPECT_EQ(rows(w.MList), QStringList{QStringLiteral("sowt")});

    w.BevelButton1->click();
    // The refresh lists the two-copy movie at 4.0s and clears the selection.
    EXPECT_EQ(rows(w.TList), (QStringList{"vide, 4.0s", "soun, 4.0s"}));
    EXPECT_TRUE(w.TList->selectedItems().isEmpty());
    choose(w.TList, 0);
    EXPECT_EQ(rows(w.MList), QStringList{QStringLiteral("dvcp")});

    // Closing discards the window; the next opening lists anew.
    w.close();
    // close() only schedules the deletion; flushing it here lets exists() turn false.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(MovieStatsWin::exists());
    g.activemovie.reset();
    // A new window with no program movie lists no tracks.
    EXPECT_EQ(MovieStatsWin::get().TList->topLevelItemCount(), 0); // no program movie: no rows
    auto empty = EditableMovie::create(home() + QStringLiteral("/empty.mov"), FrameRate::pal());
    g.activemovie = empty;
    MovieStatsWin::get().BevelButton1->click();
    // A refresh with a movie that has no tracks also leaves TList empty.
    EXPECT_EQ(MovieStatsWin::get().TList->topLevelItemCount(), 0); // a movie without tracks
}

TEST_F(MovieStatsWinTest, ATimedTextTrackListsItsStyle)
{
    Globals::get().activemovie = program(s_subtitled, true);
    MovieStatsWin &w = MovieStatsWin::get();
    ASSERT_EQ(w.TList->topLevelItemCount(), 2);
    EXPECT_TRUE(w.TList->topLevelItem(1)->text(0).startsWith(QStringLiteral("text, ")));
    choose(w.TList, 1);
    EXPECT_EQ(rows(w.MList), QStringList{QStringLiteral("text")});
    choose(w.MList, 0);
    const QStringList fields = rows(w.DList);
    // A timed-text description lists 23 fields. Its colours appear twice: as "TextColor: r g b" at
    // row 8, and at rows 21 and 22, where the name and the numbers are joined without ": ".
    ASSERT_EQ(fields.size(), 23);
    EXPECT_EQ(fields.at(0), QStringLiteral("CodecType: text"));
    EXPECT_EQ(fields.at(6), QStringLiteral("DefaultFontName: Arial"));
    EXPECT_EQ(fields.at(8), QStringLiteral("TextColor: 255 255 255"));
    EXPECT_EQ(fields.at(21), QStringLiteral("BackgroundColor0 0 0"));
    EXPECT_EQ(fields.at(22), QStringLiteral("TextColor255 255 255"));
}

TEST_F(MovieStatsWinTest, TextAndOtherDescriptionsListTheirOwnFields)
{
    QTTextSampleDescriptionMBS text;
    text.CodecType = QStringLiteral("tx3g");
    text.Left = 5;
    text.Top = -2;
    text.Width = 320;
    text.Height = 40;
    // Listed in decimal: 0x20000 is 131072.
    text.DisplayFlags = 0x20000;
    text.TextAscent = 9;
    text.TextColor = QColor(255, 127, 0);
    // The face bits add up to 1 + 4 + 64 = 69. Bold, Underline and Extend read true and the other
    // four style rows read false.
    text.TextFace = 1 | 4 | 64; // bold, underline, extend
    text.TextFontID = 3;
    text.TextHeight = 14;
    // Negative values are listed as they are, with their sign.
    text.TextJustification = -1;
    text.TextSize = 18;
    text.BackgroundColor = QColor(0, 0, 255);

    MovieStatsWin &w = MovieStatsWin::get();
    w.listdata(text);
    EXPECT_EQ(rows(w.DList),
              (QStringList{"CodecType: tx3g",
                           "Left: 5",
                           "Top: -2",
                           "Width: 320",
                           "Height: 40",
                           "DisplayFlags: 131072",
                           "DefaultFontName: ?",
                           "TextAscent: 9",
                           "TextColor: 255 127 0",
                           "TextFace: 69",
                           "TextFontID: 3",
                           "TextHeight: 14",
                           "TextJustification: -1",
                           "TextSize: 18",
                           "Bold: true",
                           "Italic: false",
                           "Underline: true",
                           "Extend: true",
                           "Condense: false",
                           "Outline: false",
                           "Shadow: false",
                           "BackgroundColor0 0 255",
                           "TextColor255 127 0"}));

    // listdata only appends: its caller empties the list.
    QTSampleDescriptionMBS timecode;
    // A generic description lists only its CodecType. An empty one shows "?".
    timecode.CodecType = QStringLiteral("tmcd");
    w.listdata(timecode);
    w.listdata(QTSampleDescriptionMBS{});
    // The 23 text rows come first, so the two new rows start at index 23.
    EXPECT_EQ(rows(w.DList).mid(23), (QStringList{"CodecType: tmcd", "CodecType: ?"}));

    // cs returns the four-character code unchanged. col writes a colour as its red, green and blue
    // values separated by spaces.
    EXPECT_EQ(MovieStatsWin::cs(QStringLiteral("dvcp")), QStringLiteral("dvcp"));
    EXPECT_EQ(MovieStatsWin::col(Qt::black), QStringLiteral("0 0 0"));
    EXPECT_EQ(MovieStatsWin::boolText(false), QStringLiteral("false"));
}

} // namespace
