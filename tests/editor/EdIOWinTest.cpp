#include "editor/EdIOWin.h"

#include "console/SuperMovSlider.h"
#include "console/Window1.h"
#include "console/audiometer.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "platform/Folders.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/ProgramTimeline.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowTimes.h"
#include "sync/Automation.h"
#include "tests/media/FramePattern.h"
#include "tests/media/ToneClips.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Witness.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {
using namespace PlaylistColumn;

// A PAL station with a clip root holding News/clip.dv: 50 frames (2 s) whose pictures name
// themselves (clip 1), with a 1 kHz tone. The clip is made once for the suite.
class EdIOWinTest : public TavroTest
{
protected:
    static void SetUpTestSuite()
    {
        s_media = new QTemporaryDir;
        const QString path = s_media->filePath(QStringLiteral("clip.dv"));
        s_clip = FramePattern::writeClipWithTone(path, 1, 50, true) ? path : QString();
    }

    static void TearDownTestSuite()
    {
        delete s_media;
        s_media = nullptr;
    }

    void SetUp() override
    {
        TavroTest::SetUp();
        ASSERT_FALSE(s_clip.isEmpty());
        Globals &g = Globals::get();
        g.mytimescale = 25;
        g.fhour = 1500;
        g.fps = 25;
        g.mybasepath = home() + QStringLiteral("/Clips");
        ASSERT_TRUE(QDir().mkpath(g.mybasepath + QStringLiteral("/News")));
        ASSERT_TRUE(QFile::copy(s_clip, g.mybasepath + QStringLiteral("/News/clip.dv")));
        // Three rows: a live row, the clip and another live row, with ids and running times.
        addRow({"Live", "Live Event Timed", "10"}, "I1");
        addRow({"News", "clip.dv", "2"}, "I2");
        addRow({"Live", "Live Event Hold", "0"}, "I3");
        w().additup(0);
    }

    static Window1 &w() { return Window1::get(); }

    static CustomCellListbox &grid() { return *Window1::get().CSchedList; }

    static void addRow(const QStringList &columns, const QString &id)
    {
        const int row = grid().ListCount();
        grid().AddRow();
        for (int c = 0; c < columns.size(); ++c) {
            grid().setCell(row, c + 1, columns[c]);
        }
        grid().setCell(row, ItemId, id);
        grid().setCell(row, AutoString, QString(38, QLatin1Char('0')));
    }

    // Opens the editor on row as the edit button does.
    EdIOWin &edit(int row)
    {
        grid().setListIndex(row);
        w().cschededitio_MouseDown(0, 0);
        EXPECT_TRUE(EdIOWin::exists());
        return EdIOWin::get();
    }

    QStringList cells(int row, const QList<int> &columns)
    {
        QStringList texts;
        for (int c : columns) {
            texts << grid().Cell(row, c);
        }
        return texts;
    }

    static inline QTemporaryDir *s_media = nullptr;
    static inline QString s_clip;
};

TEST_F(EdIOWinTest, LoadsAClipAndWritesItBack)
{
    grid().setCell(1, InPoint, "0.4");
    grid().setCell(1, OutPoint, "1.6");
    grid().setCell(1, Level, "300");
    EdIOWin &e = edit(1);
    EXPECT_EQ(e.edittype, "Clip");
    EXPECT_EQ(e.PagePanel1->currentIndex(), 0);
    ASSERT_TRUE(e.myedmovie);
    EXPECT_EQ(e.myedmovie->TimeDuration(), 50);
    EXPECT_EQ(e.MyController->Maximum, 50);
    EXPECT_DOUBLE_EQ(e.inpoint, 10);
    EXPECT_DOUBLE_EQ(e.outpoint, 40);
    EXPECT_EQ(e.myedmovie->SelectionStartFramesMBS(), 10);
    EXPECT_EQ(e.myedmovie->SelectionLengthFramesMBS(), 30);
    EXPECT_EQ(e.preview.TimeValue(), 10);
    EXPECT_EQ(e.inpoint_dis->text(), "00:00.4");
    EXPECT_EQ(e.outpoint_dis->text(), "00:01.6");
    EXPECT_EQ(e.eddur_dis->text(), "00:01.2");
    EXPECT_EQ(e.volscroll->value(), 212);
    EXPECT_EQ(e.vol_dis->text(), "Lev:300");
    EXPECT_TRUE(QFileInfo::exists(QDir(Folders::application()).filePath("TAVRODVEditTemp.mov")));

    e.EdIOOK_bt_Action();
    EXPECT_FALSE(EdIOWin::exists());
    EXPECT_EQ(cells(1, {InPoint, OutPoint, Level, Duration, DurationText}),
              QStringList({"0.4", "1.6", "300", "1.2", "00:01.2"}));
    EXPECT_EQ(cells(1, {RunningEnd}), QStringList({"11.2"}));
    EXPECT_EQ(cells(2, {RunningEnd}), QStringList({"11.2"}));
    EXPECT_EQ(cells(1, {Location, Name, ItemId}), QStringList({"News", "clip.dv", "I2"}));
}

TEST_F(EdIOWinTest, WholeClipPointsAndWholeFrames)
{
    // "0" and empty points are the whole clip; OK then writes its length.
    grid().setCell(1, InPoint, "0");
    grid().setCell(1, OutPoint, "");
    EdIOWin &e = edit(1);
    EXPECT_DOUBLE_EQ(e.outpoint, 50);
    EXPECT_EQ(e.vol_dis->text(), "Lev:256"); // an empty level is unity
    e.EdIOOK_bt_Action();
    EXPECT_EQ(cells(1, {InPoint, OutPoint, Level, Duration}), QStringList({"0", "2", "256", "2"}));

    // Seconds become the nearest frame, the one the program movie airs (1.16 s x 25 is
    // 28.999...: frame 29); OK writes seconds that read back to the same frames, so an item
    // opened and closed with OK again and again keeps its points.
    const struct
    {
        const char *in;
        const char *out;
        qint64 inFrame;
        qint64 outFrame;
    } cases[] = {
        {"1.16", "1.88", 29, 47},
        {"0.28", "1.72", 7, 43},
        {"0.039", "1.961", 1, 49},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        grid().setCell(1, InPoint, c.in);
        grid().setCell(1, OutPoint, c.out);
        for (int opened = 0; opened < 3; ++opened) {
            EdIOWin &again = edit(1);
            EXPECT_EQ(again.myedmovie->SelectionStartFramesMBS(), c.inFrame);
            EXPECT_EQ(again.preview.TimeValue(), c.inFrame);
            EXPECT_EQ(again.myedmovie->SelectionStartFramesMBS()
                          + again.myedmovie->SelectionLengthFramesMBS(),
                      c.outFrame);
            QTest::mouseClick(again.EdIOOK_bt, Qt::LeftButton);
            ASSERT_FALSE(EdIOWin::exists());
            EXPECT_EQ(std::llround(RowTimes::decimalValue(grid().Cell(1, InPoint)) * 25),
                      c.inFrame);
            EXPECT_EQ(std::llround(RowTimes::decimalValue(grid().Cell(1, OutPoint)) * 25),
                      c.outFrame);
        }
    }
}

TEST_F(EdIOWinTest, PreviewPointsAndLevel)
{
    EdIOWin &e = edit(1);
    e.MyController->value = 20;
    e.MyController_ValueChanged();
    EXPECT_EQ(e.preview.TimeValue(), 20);
    EXPECT_EQ(e.edcur_dis->text(), "00:00.8");
    e.BevelButton1_Action(); // Set In
    e.BevelButton8_Action(); // one frame on
    e.BevelButton8_Action();
    EXPECT_EQ(e.edcur_dis->text(), "00:00.8"); // 22 frames, 0.88 s: cut, as the list shows it
    EXPECT_EQ(e.preview.TimeValue(), 22);
    e.BevelButton2_Action(); // Set Out
    EXPECT_DOUBLE_EQ(e.inpoint, 20);
    EXPECT_DOUBLE_EQ(e.outpoint, 22);
    EXPECT_DOUBLE_EQ(e.MyController->inpoint, 20);
    EXPECT_EQ(e.eddur_dis->text(), "00:00.0"); // 0.08 s
    e.BevelButton7_Action();
    EXPECT_EQ(e.preview.TimeValue(), 21);
    e.BevelButton3_Action(); // Go In: the thumb follows, the time display does not
    EXPECT_EQ(e.preview.TimeValue(), 20);
    EXPECT_EQ(e.MyController->value, 20);

    e.volscroll->setValue(512);
    EXPECT_EQ(e.vol_dis->text(), "Lev:0");
    e.BevelButton5_Action();
    EXPECT_EQ(e.volscroll->value(), 256);
    EXPECT_EQ(e.vol_dis->text(), "Lev:256");
    ASSERT_TRUE(e.iometer->myeqtrack);
    EXPECT_EQ(e.iometer->myeqtrack->TrackVolume(), 256);

    // Play, then the clip's end stops the preview: the time display catches up, the meter stops.
    e.BevelButton6_Action();
    EXPECT_GT(e.MoviePlayer1->Rate, 0);
    clock.advance(2000);
    EXPECT_EQ(e.MoviePlayer1->Rate, 0);
    EXPECT_EQ(e.edcur_dis->text(), "00:02.0");
    EXPECT_EQ(e.updateeq.mode(), Timer::ModeOff);

    // Cancel leaves the row as it was.
    const QStringList before = cells(1, {InPoint, OutPoint, Level, Duration, AutoString});
    e.EdIOCancel_bt_Action();
    EXPECT_FALSE(EdIOWin::exists());
    EXPECT_EQ(cells(1, {InPoint, OutPoint, Level, Duration, AutoString}), before);
}

// The preview's picture stands in its box (8, 12, 320 x 216), over none of the controls around
// it, in PAL (720 x 576: 327 x 261 at its natural size over 2.2, the box's height bounds it) as in
// NTSC (720 x 480: 327 x 218, bounded by the box's width), its shape kept.
TEST_F(EdIOWinTest, ThePreviewPictureStandsInItsBox)
{
    const struct
    {
        const char *standard;
        bool pal;
        QSize natural; // over 2.2
    } cases[] = {{"PAL", true, {327, 261}}, {"NTSC", false, {327, 218}}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.standard);
        Globals &g = Globals::get();
        g.mytimescale = c.pal ? 25 : 30;
        g.fps = g.mytimescale;
        g.fhour = 60 * int(g.mytimescale);
        const QString name = QStringLiteral("%1.dv").arg(QLatin1String(c.standard));
        ASSERT_TRUE(FramePattern::writeClipWithTone(
            g.mybasepath + QStringLiteral("/News/") + name, 2, 10, c.pal));
        grid().setCell(1, Name, name);
        EdIOWin &e = edit(1);
        ASSERT_TRUE(e.myedmovie);
        const QWidget *page = e.MoviePlayer1->parentWidget();
        const QRect picture(e.MoviePlayer1->mapTo(&e, QPoint(0, 0)), e.MoviePlayer1->size());
        EXPECT_TRUE(QRect(8, 12, 320, 216).contains(picture))
            << picture.x() << "," << picture.y() << " " << picture.width() << "x"
            << picture.height();
        EXPECT_NEAR(double(picture.width()) / picture.height(),
                    double(c.natural.width()) / c.natural.height(),
                    0.01);
        EXPECT_TRUE(picture.width() == 320 || picture.height() == 216) << "as large as it fits";
        for (const QWidget *control : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (control != e.MoviePlayer1 && control->isVisible()) {
                EXPECT_FALSE(control->geometry().intersects(e.MoviePlayer1->geometry()))
                    << "over " << control->metaObject()->className();
            }
        }
        e.EdIOCancel_bt_Action();
        ASSERT_FALSE(EdIOWin::exists());
    }
}

// The picture follows the slider, the step buttons and "Go In"; Set In and Set Out take the frame
// on screen; the level is what is heard and metered. All through the mouse and the keyboard.
TEST_F(EdIOWinTest, ThePreviewShowsPlaysAndMetersTheClip)
{
    EdIOWin &e = edit(1);
    auto shown = [&e] {
        EXPECT_TRUE(e.preview.settle());
        return FramePattern::codeOf(e.MoviePlayer1->currentFrame());
    };
    auto click = [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); };
    auto showsPause = [&e] {
        const QPixmap pause = Pictures::pauseicon();
        return e.BevelButton6->icon().pixmap(pause.size()).toImage() == pause.toImage();
    };
    auto playFor = [this, &e](int ms) {
        for (int t = 0; t < ms; t += 10) {
            clock.advance(10);
            ASSERT_TRUE(e.preview.settle());
        }
    };
    EXPECT_EQ(shown(), FramePattern::code(1, 0));

    SuperMovSlider &slider = *e.MyController;
    const auto at = [&slider](int frame) {
        return QPoint(7 + (slider.width() - 14) * frame / slider.Maximum, slider.height() / 2);
    };
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(10));
    EXPECT_EQ(shown(), FramePattern::code(1, 10));
    QTest::mouseMove(&slider, at(20));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(20));
    EXPECT_EQ(shown(), FramePattern::code(1, 20));
    EXPECT_EQ(e.edcur_dis->text(), "00:00.8");
    click(e.BevelButton1); // Set In
    click(e.BevelButton8); // ">" twice: the picture moves, the thumb stays
    click(e.BevelButton8);
    EXPECT_EQ(shown(), FramePattern::code(1, 22));
    EXPECT_EQ(e.edcur_dis->text(), "00:00.8");
    EXPECT_EQ(slider.value, 20);
    click(e.BevelButton2); // Set Out
    EXPECT_DOUBLE_EQ(e.inpoint, 20);
    EXPECT_DOUBLE_EQ(e.outpoint, 22);
    click(e.BevelButton7); // "<"
    EXPECT_EQ(shown(), FramePattern::code(1, 21));
    click(e.BevelButton3); // Go In
    EXPECT_EQ(shown(), FramePattern::code(1, 20));
    click(e.BevelButton4); // Go Out
    EXPECT_EQ(shown(), FramePattern::code(1, 22));
    EXPECT_EQ(slider.value, 22);

    // Level 128 (the bar six pages and eight lines down from unity) is heard at half the
    // amplitude of unity ("R"), and the meter reads what is heard.
    auto heard = [&e] { return e.preview.levels().left; };
    click(e.BevelButton6);
    EXPECT_TRUE(showsPause());
    playFor(130);
    const double unity = heard();
    EXPECT_GT(unity, 0.05);
    EXPECT_EQ(e.iometer->l, std::lround(unity * 255));
    EXPECT_EQ(e.iometer->r, std::lround(e.preview.levels().right * 255));
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(e.volscroll, Qt::Key_PageDown);
    }
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(e.volscroll, Qt::Key_Down);
    }
    EXPECT_EQ(e.vol_dis->text(), "Lev:128");
    playFor(130);
    EXPECT_NEAR(heard(), unity / 2, 0.002);
    EXPECT_EQ(e.iometer->l, std::lround(heard() * 255));
    click(e.BevelButton5); // "R"
    EXPECT_EQ(e.vol_dis->text(), "Lev:256");
    playFor(130);
    EXPECT_NEAR(heard(), unity, 0.002);
    EXPECT_EQ(shown(), FramePattern::code(1, 31)); // 390 ms of play from frame 22

    // Played to the end: the last frame stays, the time shows the end, the meter stops, the
    // button keeps its pause icon.
    playFor(2000);
    EXPECT_EQ(e.preview.Rate(), 0);
    EXPECT_EQ(shown(), FramePattern::code(1, 49));
    EXPECT_EQ(e.edcur_dis->text(), "00:02.0");
    EXPECT_EQ(e.updateeq.mode(), Timer::ModeOff);
    EXPECT_TRUE(showsPause());

    // Closing the editor closes its decoder.
    const int decoders = PreviewPlayer::liveDecoders();
    e.close();
    EXPECT_EQ(PreviewPlayer::liveDecoders(), decoders - 1);
}

TEST_F(EdIOWinTest, LiveDurations)
{
    const std::pair<const char *, const char *> loads[] = {
        {"3725", "01:02:05"}, {"300.7", "00:05:00"}, {"0", "00:00:00"}};
    for (const auto &[seconds, text] : loads) {
        SCOPED_TRACE(seconds);
        grid().setCell(0, Location, "lIvE");
        grid().setCell(0, Duration, seconds);
        EdIOWin &e = edit(0);
        EXPECT_EQ(e.edittype, "Live");
        EXPECT_EQ(e.PagePanel1->currentIndex(), 1);
        EXPECT_EQ(e.livedur_ed->text(), text);
        e.EdIOCancel_bt_Action();
    }
    EdIOWin &e = edit(0);
    e.livedur_ed->setText("01:02:05");
    e.EdIOOK_bt_Action();
    EXPECT_EQ(cells(0, {Duration, DurationText, RunningEnd}),
              QStringList({"3725", "62:05.0", "3725"}));
    EXPECT_EQ(cells(2, {RunningEnd}), QStringList({"3727"}));
}

TEST_F(EdIOWinTest, AMissingClipIsReportedAndOnlyTheAutomationIsWritten)
{
    grid().setCell(1, Name, "gone.dv");
    grid().setCell(1, InPoint, "1");
    EdIOWin &e = edit(1);
    EXPECT_EQ(
        dialogs.messages,
        QStringList({"Error: File not found " + Globals::get().mybasepath + "/News/gone.dv"}));
    e.DSKKeyOnOFF->click();
    e.EdIOOK_bt_Action();
    EXPECT_EQ(cells(1, {InPoint, Duration}), QStringList({"1", "2"}));
    EXPECT_EQ(grid().Cell(1, AutoString), "00000025" + QString("0000") + "1" + QString(25, '0'));

    // "Schedule" rows never find their clip.
    dialogs.messages.clear();
    grid().setCell(1, Location, "Schedule");
    edit(1);
    EXPECT_EQ(dialogs.messages,
              QStringList({"Error: File not found " + Globals::get().mybasepath
                           + "/I know this will fail"}));
}

TEST_F(EdIOWinTest, OkFollowsTheItemWhenThePlaylistChanged)
{
    EdIOWin &e = edit(0);
    e.livedur_ed->setText("00:00:30");
    grid().InsertRow(0);
    grid().setCell(0, ItemId, "I0");
    e.EdIOOK_bt_Action();
    EXPECT_EQ(cells(1, {ItemId, Duration}), QStringList({"I1", "30"}));
    EXPECT_EQ(cells(0, {Duration}), QStringList({""}));

    EdIOWin &gone = edit(1);
    grid().RemoveRow(1);
    const QStringList rows = {grid().Cell(0, Duration), grid().Cell(1, Duration)};
    gone.EdIOOK_bt_Action();
    EXPECT_EQ(QStringList({grid().Cell(0, Duration), grid().Cell(1, Duration)}), rows);
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(EdIOWinTest, AutomationSettings)
{
    struct Case
    {
        QString stored;
        QString delayField;
        QString copy;
    };

    const QString zeros30(30, '0');
    const Case cases[] = {
        {QString(38, '0'), "025", "00000025" + zeros30},
        {"00000040" + zeros30, "040", "00000040" + zeros30},
        {"00001500" + zeros30, "500", "00000500" + zeros30},
        {"", "025", "00000025" + zeros30},
        // Twenty characters are filled on the left; forty lose their first two.
        {"00000010" + QString(12, '1'),
         "025",
         "00000025" + QString(16, '0') + "10" + QString(12, '1')},
        {"11" + QString("00000033") + zeros30, "033", "00000033" + zeros30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        grid().setCell(0, AutoString, c.stored);
        EdIOWin &e = edit(0);
        EXPECT_EQ(e.autodelayed->text(), c.delayField);
        EXPECT_EQ(e.autostring, c.copy);
        EXPECT_EQ(e.autostringdis->text(), c.copy);
        e.EdIOCancel_bt_Action();
        EXPECT_EQ(grid().Cell(0, AutoString), c.stored);
    }

    QString row(38, '0');
    row[8] = '0';
    row[9] = '3';
    row[13] = '1'; // logo key
    row[15] = '1'; // logo 2
    row[21] = '1'; // logo 8
    grid().setCell(0, AutoString, row);
    EdIOWin &e = edit(0);
    EXPECT_EQ(e.sourceed->currentIndex(), 3);
    EXPECT_TRUE(e.LogoKeyOnOff->isChecked());
    EXPECT_TRUE(e.LogoCheck[1]->isChecked());
    e.LogoKeyOnOff->click(); // off: every logo goes
    EXPECT_EQ(e.autostring.mid(13, 11), QString(11, '0'));
    EXPECT_FALSE(e.LogoCheck[1]->isChecked());
    e.LogoCheck[2]->click(); // a logo turns the key on
    EXPECT_EQ(e.autostring.mid(13, 4), "1001");
    EXPECT_TRUE(e.LogoKeyOnOff->isChecked());
    e.LogoCheck[2]->click(); // the only logo off leaves the key on
    EXPECT_EQ(e.autostring.mid(13, 4), "1000");
    e.GPICheck[0]->click();
    e.GPICheck[7]->click();
    EXPECT_EQ(e.autostring.mid(26, 8), "10000001");
    e.sourceed->setCurrentIndex(10);
    e.sourceed_Change();
    e.autodelayed->setText("");
    e.autodelayed_TextChange();
    const QString shown = e.autostringdis->text();
    e.EdIOOK_bt_Action();
    EXPECT_EQ(grid().Cell(0, AutoString), shown);
    EXPECT_EQ(shown,
              "00000000" + QString("10") + "00" + "0" + "1" + QString(10, '0') + "00" + "10000001"
                  + "0000");
}

// A box stores what it shows once the click is over: a press released off the box changes
// neither; a click and the space bar change both.
TEST_F(EdIOWinTest, CheckBoxesStoreWhatTheyShowAfterTheClick)
{
    Automation::get().automationon = true;
    EdIOWin &e = edit(0);

    const struct
    {
        const char *name;
        CheckBox *box;
        int pos;
    } cases[] = {{"DSK", e.DSKKeyOnOFF, 13},
                 {"logo key", e.LogoKeyOnOff, 14},
                 {"logo 3", e.LogoCheck[2], 17},
                 {"GPI 5", e.GPICheck[4], 31}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = [&e, &c] { return e.autostring.mid(c.pos - 1, 1); };
        const QString before = e.autostring;
        const QPoint on = c.box->rect().center();
        QTest::mousePress(c.box, Qt::LeftButton, {}, on);
        QTest::mouseMove(c.box, on + QPoint(0, 40));
        QTest::mouseRelease(c.box, Qt::LeftButton, {}, on + QPoint(0, 40));
        EXPECT_FALSE(c.box->isChecked());
        EXPECT_EQ(e.autostring, before);

        QTest::mouseClick(c.box, Qt::LeftButton, {}, on);
        EXPECT_TRUE(c.box->isChecked());
        EXPECT_EQ(stored(), "1");
        EXPECT_EQ(e.autostringdis->text(), e.autostring);

        QTest::keyClick(c.box, Qt::Key_Space);
        EXPECT_FALSE(c.box->isChecked());
        EXPECT_EQ(stored(), "0");
    }
    QTest::mouseClick(e.GPICheck[4], Qt::LeftButton, {}, e.GPICheck[4]->rect().center());
    const QString shown = e.autostringdis->text();
    QTest::mouseClick(e.EdIOOK_bt, Qt::LeftButton);
    EXPECT_EQ(grid().Cell(0, AutoString), shown);
    EXPECT_EQ(shown.mid(26, 8), "00001000");
}

// An in point at or after the out point would give the item a negative or empty length: OK
// refuses it, says why and writes nothing; the editor stays open to set the points again.
TEST_F(EdIOWinTest, OkRefusesAnInPointAtOrAfterTheOutPoint)
{
    const QList<int> written = {
        InPoint, OutPoint, Level, Duration, DurationText, RunningEnd, AutoString};
    const QStringList before = cells(1, written);
    const QStringList after = cells(2, {RunningEnd});
    EdIOWin &e = edit(1);
    auto setPoints = [&e](int in, int out) {
        e.MyController->value = in;
        e.MyController_ValueChanged();
        QTest::mouseClick(e.BevelButton1, Qt::LeftButton); // Set In
        e.MyController->value = out;
        e.MyController_ValueChanged();
        QTest::mouseClick(e.BevelButton2, Qt::LeftButton); // Set Out
    };
    const std::pair<int, int> refused[] = {{40, 10}, {25, 25}, {50, 0}};
    for (const auto &[in, out] : refused) {
        SCOPED_TRACE(testing::Message() << in << " to " << out);
        setPoints(in, out);
        e.DSKKeyOnOFF->click();
        dialogs.messages.clear();
        QTest::mouseClick(e.EdIOOK_bt, Qt::LeftButton);
        ASSERT_TRUE(EdIOWin::exists());
        EXPECT_EQ(dialogs.messages,
                  QStringList({"The In point must be before the Out point. Set them again, or "
                               "Cancel."}));
        EXPECT_EQ(cells(1, written), before);
        EXPECT_EQ(cells(2, {RunningEnd}), after);
    }
    setPoints(10, 40);
    QTest::mouseClick(e.EdIOOK_bt, Qt::LeftButton);
    EXPECT_FALSE(EdIOWin::exists());
    EXPECT_EQ(cells(1, {InPoint, OutPoint, Duration}), QStringList({"0.4", "1.6", "1.2"}));
}

TEST_F(EdIOWinTest, OpeningAndTheLayoutWithoutAutomation)
{
    grid().setListIndex(-1);
    EXPECT_FALSE(w().cschededitio_MouseDown(0, 0));
    EXPECT_EQ(dialogs.messages,
              QStringList({"Please select a clip before trying to edit In/Out Points"}));
    EXPECT_FALSE(EdIOWin::exists());

    EdIOWin &off = edit(0);
    EXPECT_EQ(off.windowTitle(), "Item Settings");
    EXPECT_EQ(off.height(), 430);
    EXPECT_TRUE(off.autogroup->isHidden());
    EXPECT_EQ(off.EdIOOK_bt->y(), 387);
    off.EdIOCancel_bt_Action();

    Automation::get().automationon = true;
    EdIOWin &on = edit(0);
    EXPECT_EQ(on.height(), 597);
    EXPECT_FALSE(on.autogroup->isHidden());
    EXPECT_EQ(on.EdIOOK_bt->y(), 566);
}
} // namespace

namespace {

// The editor previews the clip at the station's rate: on an NTSC station a PAL clip's 1 kHz tone
// is heard at 1 kHz all the same, recorded from a sound server of the test's own.
TEST_F(EdIOWinTest, ThePreviewSoundsAtTheClipsPitchAtTheStationsRate)
{
    SoundServer server;
    QString why;
    if (!server.startForPreviews(&why)) {
        GTEST_SKIP() << why.toStdString();
    }
    Witness::watch();
    Globals::get().mytimescale = 30;
    EdIOWin &e = edit(1);
    ASSERT_EQ(e.preview.rate(), FrameRate::ntsc());
    ASSERT_TRUE(SoundServer::waitForPreviewSound(e.preview));
    server.startRecording();
    QTest::mouseClick(e.BevelButton6, Qt::LeftButton); // play
    QTest::qWait(1000); // a fixed wait, the scenario's length: a second of tone to measure
    QTest::mouseClick(e.BevelButton6, Qt::LeftButton); // stop
    ASSERT_TRUE(server.waitUntilHeard(media::steadyNowNs())) << "the recording stopped";
    server.stopRecording();
    const std::vector<short> heard = server.recorded();
    for (const int channel : {0, 1}) {
        EXPECT_NEAR(ToneClips::pitchHz(heard, 0, qint64(heard.size() / 2), channel), 1000, 2);
    }
}

} // namespace
