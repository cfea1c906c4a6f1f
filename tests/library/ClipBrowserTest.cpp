#include "console/CGridSort.h"
#include "console/SuperMovSlider.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "library/ClipFolders.h"
#include "library/LiveDuration.h"
#include "library/clipselect.h"
#include "platform/media/Movie.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/PreviewPlayer.h"
#include "platform/media/ProgramTimeline.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/ScheduleFile.h"
#include "sync/Automation.h"
#include "tests/media/DvFixture.h"
#include "tests/media/FramePattern.h"
#include "tests/media/ToneClips.h"
#include "tests/support/Hover.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowWait.h"
#include "tests/support/Witness.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

namespace {
using namespace PlaylistColumn;

const QString kPal = QStringLiteral("DV PAL 16bit 48000k");
const QString kNtsc = QStringLiteral("DV/PRO NTSC 16bit 48000k");

bool writeFile(const QString &path, const QByteArray &bytes = "text")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A clip root with two source folders: News holds two PAL clips (10 frames), an NTSC clip, a text
// file, a hidden file and a sub-folder; Sport is empty. The clips are made once for the suite.
class ClipBrowserTest : public TavroTest
{
protected:
    static void SetUpTestSuite()
    {
        s_media = new QTemporaryDir;
        s_pal = DvFixture::make(s_media->path(), QStringLiteral("pal.dv"), true, 10);
        s_ntsc = DvFixture::make(s_media->path(), QStringLiteral("ntsc.dv"), false, 10);
        // A second of other kinds of file, with a tone: sound alone, MPEG-2, H.264.
        const QDir dir(s_media->path());
        const QStringList picture = {
            "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=1"};
        const QStringList tone = {
            "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=1", "-ac", "2"};
        s_others =
            DvFixture::run(tone + QStringList{"-c:a", "pcm_s16le", dir.filePath("sound.wav")})
            && DvFixture::run(
                picture + tone
                + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", dir.filePath("mpeg2.mpg")})
            && DvFixture::run(
                picture + tone
                + QStringList{"-c:v", "libx264", "-c:a", "aac", dir.filePath("h264.mp4")});
    }

    static void TearDownTestSuite()
    {
        delete s_media;
        s_media = nullptr;
    }

    void SetUp() override
    {
        TavroTest::SetUp();
        ASSERT_FALSE(s_pal.isEmpty());
        ASSERT_FALSE(s_ntsc.isEmpty());
        root = home() + QStringLiteral("/Clips");
        news = root + QStringLiteral("/News");
        QDir().mkpath(news + QStringLiteral("/old"));
        QDir().mkpath(root + QStringLiteral("/Sport"));
        ASSERT_TRUE(QFile::copy(s_pal, news + QStringLiteral("/b.dv")));
        ASSERT_TRUE(QFile::copy(s_pal, news + QStringLiteral("/A.dv")));
        ASSERT_TRUE(QFile::copy(s_ntsc, news + QStringLiteral("/c-ntsc.dv")));
        ASSERT_TRUE(writeFile(news + QStringLiteral("/notes.txt")));
        ASSERT_TRUE(writeFile(news + QStringLiteral("/.hidden.dv")));
        ASSERT_TRUE(writeFile(news + QStringLiteral("/.A.dv.tavrodv-save-kTbQ9W"))); // half a save
        ASSERT_TRUE(writeFile(root + QStringLiteral("/readme.txt")));
        Globals::get().mybasepath = root;
        Globals::get().vidformat = kPal;
    }

    clipselect &browser() { return clipselect::get(); }

    CustomCellListbox &playlist() { return *Window1::get().CSchedList; }

    QStringList popupRows()
    {
        QStringList rows;
        for (int i = 0; i < browser().sourcefolderpop->count(); ++i) {
            rows << browser().sourcefolderpop->itemText(i);
        }
        return rows;
    }

    QStringList listedNames()
    {
        QStringList names;
        for (int row = 1; row <= browser().filelist->Rows(); ++row) {
            names << browser().filelist->CellText(1, row);
        }
        return names;
    }

    // Lists News in the browser.
    void showNews()
    {
        browser().scanbase();
        browser().sourcefolderpop->setCurrentIndex(popupRows().indexOf(QStringLiteral("News")));
        ASSERT_EQ(listedNames(), QStringList({"A.dv", "b.dv", "c-ntsc.dv", "notes.txt"}));
    }

    // Adds files of the given names to News and opens the browser on it with the main window's
    // add button, both windows shown and placed.
    void openOnNews(const QStringList &names)
    {
        for (const QString &name : names) {
            ASSERT_TRUE(writeFile(news + "/" + name));
        }
        Window1 &window = Window1::get();
        window.show();
        ASSERT_TRUE(waitUntilPlaced(&window));
        QTest::mouseClick(window.cschedadd, Qt::LeftButton);
        ASSERT_TRUE(waitUntilPlaced(&browser()));
        ASSERT_EQ(browser().sourcefolderpop->currentText(), "News");
    }

    void selectFile(const QString &name)
    {
        browser().filelist->clearSelection();
        browser().filelist->selectRow(int(listedNames().indexOf(name)));
    }

    QStringList playlistNames()
    {
        QStringList names;
        for (int row = 0; row < playlist().ListCount(); ++row) {
            names << playlist().Cell(row, Name);
        }
        return names;
    }

    void fillPlaylist(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            playlist().AddRow();
            playlist().setCell(i, Name, QStringLiteral("r%1").arg(i));
        }
    }

    bool insertButtonsEnabled()
    {
        clipselect &b = browser();
        const bool all = b.BevelButton1->isEnabled() && b.BevelButton3->isEnabled()
                         && b.PushButton1->isEnabled() && b.PushButton2->isEnabled();
        const bool none = !b.BevelButton1->isEnabled() && !b.BevelButton3->isEnabled()
                          && !b.PushButton1->isEnabled() && !b.PushButton2->isEnabled();
        EXPECT_TRUE(all || none);
        return all;
    }

    static inline QTemporaryDir *s_media = nullptr;
    static inline QString s_pal;
    static inline QString s_ntsc;
    static inline bool s_others = false;
    QString root;
    QString news;
};

TEST_F(ClipBrowserTest, SourceFoldersAndListing)
{
    // The program's own folders beside the source folders are no sources.
    for (const char *own : {"Schedules", "SubSchedules", "Logs", "logs"}) {
        QDir().mkpath(root + "/" + own);
    }
    QDir().mkpath(root + "/archive");
    browser().scanbase();
    // The source folders only, by name, the first one selected and listed.
    EXPECT_EQ(popupRows(), ClipFolders::sourceFolders(root));
    EXPECT_EQ(popupRows(), QStringList({"archive", "News", "Sport"}));
    EXPECT_EQ(browser().sourcefolderpop->currentIndex(), 0);
    EXPECT_EQ(browser().currentdirectory, root + "/" + popupRows().first());

    showNews();
    const qint64 size = QFileInfo(news + "/b.dv").size();
    EXPECT_EQ(browser().filelist->CellText(3, 2), ClipFolders::sizeText(size));
    EXPECT_FALSE(browser().filelist->CellText(2, 2).isEmpty());
    EXPECT_EQ(browser().filelist->horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(browser().filelist->horizontalHeaderItem(2)->text(), "Size");

    // Refresh lists files added since; a folder that has gone lists nothing and does not fail.
    ASSERT_TRUE(writeFile(news + "/0-new.txt"));
    browser().BevelButton4_Action();
    EXPECT_EQ(listedNames().first(), "0-new.txt");
    ASSERT_TRUE(QDir(news).removeRecursively());
    browser().BevelButton4_Action();
    EXPECT_TRUE(listedNames().isEmpty());

    // No clip root: nothing offered, nothing listed, no message.
    Globals::get().mybasepath.clear();
    browser().scanbase();
    browser().refreshdirectory();
    EXPECT_TRUE(popupRows().isEmpty());
    EXPECT_TRUE(listedNames().isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ClipBrowserTest, SizeText)
{
    const std::pair<qint64, const char *> cases[] = {{0, "0k"},
                                                     {7999, "0k"},
                                                     {8000, "1k"},
                                                     {15999, "1k"},
                                                     {7999999, "999k"},
                                                     {8000000, "1,000k"},
                                                     {16000000, "2,000k"},
                                                     {1234567890, "154,320k"}};
    for (const auto &[bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(ClipFolders::sizeText(bytes), text);
    }
}

TEST_F(ClipBrowserTest, SelectFromRunningIgnoresLetterCase)
{
    browser().selectfromrunning("nEWS", "B.DV");
    EXPECT_EQ(browser().sourcefolderpop->currentText(), "News");
    const QModelIndexList selected = browser().filelist->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(browser().filelist->CellText(1, selected.first().row() + 1), "b.dv");
    EXPECT_EQ(browser().currentfile, news + "/b.dv");

    // An absolute location matches no folder: the first folder is listed.
    browser().selectfromrunning(news + "/b.dv", "b.dv");
    EXPECT_EQ(browser().sourcefolderpop->currentIndex(), 0);

    // The main window's Option-click does the same and shows the browser.
    clipselect::destroy();
    playlist().AddRow();
    playlist().setCell(0, Location, "news");
    playlist().setCell(0, Name, "a.dv");
    Window1::get().showrowinbrowser(0);
    EXPECT_TRUE(browser().isVisible());
    EXPECT_EQ(browser().sourcefolderpop->currentText(), "News");
    EXPECT_EQ(browser().currentfile, news + "/A.dv");
}

TEST_F(ClipBrowserTest, OpeningAndClosing)
{
    Window1::get().setGeometry(100, 120, 800, 600);
    Window1::get().cschedadd_Action();
    EXPECT_TRUE(browser().isVisible());
    // Too wide for the two side by side on this screen: whole on it, over the main window where it
    // spares the transport (the desk's tests place it on stations' screens).
    EXPECT_TRUE(browser().screen()->availableGeometry().contains(browser().frameGeometry()));
    EXPECT_FALSE(browser().frameGeometry().intersects(
        QRect(Window1::get().PLay_bt->mapToGlobal(QPoint(0, 0)), Window1::get().PLay_bt->size())));
    EXPECT_EQ(browser().height(), 550);
    // Automation off: the live page cannot be reached.
    EXPECT_TRUE(browser().Live_bt->isHidden());
    EXPECT_EQ(browser().clips_bt->width(), 110);
    EXPECT_EQ(browser().TabPanel1->currentIndex(), 0);

    const int sport = int(popupRows().indexOf("Sport"));
    browser().sourcefolderpop->setCurrentIndex(sport);
    browser().Canvas2_MouseDown(0, 0);
    EXPECT_FALSE(clipselect::exists());
    EXPECT_EQ(Globals::get().lastbrowserpop, sport);

    Automation::get().automationon = true;
    Window1::get().cschedadd_Action();
    EXPECT_EQ(browser().sourcefolderpop->currentText(), "Sport");
    EXPECT_FALSE(browser().Live_bt->isHidden());
    EXPECT_EQ(browser().clips_bt->width(), 55);
    browser().Live_bt_Action();
    EXPECT_EQ(browser().TabPanel1->currentIndex(), 1);

    // A remembered folder beyond the folders now there: the first one is listed.
    browser().sourcefolderpop->setCurrentIndex(1);
    browser().Canvas2_MouseDown(0, 0);
    ASSERT_TRUE(QDir(root + "/Sport").removeRecursively());
    Window1::get().cschedadd_Action();
    EXPECT_EQ(browser().sourcefolderpop->currentText(), "News");
    EXPECT_EQ(listedNames(), QStringList({"A.dv", "b.dv", "c-ntsc.dv", "notes.txt"}));
}

// Opened with its button, the browser says what it is, opens on the first source folder and
// shows every column of the list whole, without a sideways scroll bar.
TEST_F(ClipBrowserTest, TheBrowserShowsItsColumnsWhole)
{
    QDir().mkpath(root + "/SubSchedules/Promos");
    ASSERT_TRUE(writeFile(news + "/big.dv", QByteArray(13000000, 'x'))); // "1,625k"
    Window1 &window = Window1::get();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.cschedadd, Qt::LeftButton);
    clipselect &b = browser();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    EXPECT_EQ(b.windowTitle(), "Clip Browser");
    EXPECT_EQ(b.sourcefolderpop->currentText(), "News");
    const CGridSort &list = *b.filelist;
    const int row = int(listedNames().indexOf("big.dv"));
    ASSERT_GE(row, 0);
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    int total = 0;
    for (int column = 0; column < 3; ++column) {
        total += list.columnWidth(column);
    }
    EXPECT_LE(total, list.viewport()->width());
    for (const int column : {1, 2}) {
        SCOPED_TRACE(column);
        const QString text = list.CellText(column + 1, row + 1);
        const int needs = list.fontMetrics().horizontalAdvance(text);
        EXPECT_GE(list.columnWidth(column), needs) << text.toStdString();
        EXPECT_GE(list.columnWidth(column), list.horizontalHeader()->sectionSizeHint(column));
    }
    EXPECT_EQ(list.CellText(3, row + 1), "1,625k");
}

// Names as a station gives them, two of them alike but for their ends: the browser opens as wide
// as they need, every name whole in its column, and stays beside the main window where the screen
// has room for it there.
TEST_F(ClipBrowserTest, TheBrowserOpensWideEnoughForItsNames)
{
    const QStringList names = {"NTSC Bars.dv", "NTSC Count.dv", "holiday-sale-spot-17-30s.dv"};
    ASSERT_NO_FATAL_FAILURE(openOnNews(names));
    clipselect &b = browser();
    const Window1 &window = Window1::get();
    const CGridSort &list = *b.filelist;
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_GE(list.columnWidth(0), list.fontMetrics().horizontalAdvance(name) + margins);
    }
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    const QRect screen = b.screen()->availableGeometry();
    const QRect main = window.frameGeometry();
    if (std::max(main.left() - screen.left(), screen.right() - main.right())
        >= b.frameGeometry().width()) {
        EXPECT_FALSE(b.frameGeometry().intersects(main)) << "beside the main window";
    }
}

// Names longer than the widest browser: each is cut in its middle where it still differs from
// the other (its end kept), and resting the pointer on a cut name shows it whole; a name shown
// whole has no tip. The keyboard is back in the playlist meanwhile (Escape in the browser: it is
// not the active window under a window manager), as the operator goes on in the playlist.
TEST_F(ClipBrowserTest, ANameCutShowsWholeUnderThePointer)
{
    const QString middle(120, QLatin1Char('x'));
    const QStringList names = {"NTSC " + middle + " Bars.dv", "NTSC " + middle + " Count.dv"};
    ASSERT_NO_FATAL_FAILURE(openOnNews(names));
    clipselect &b = browser();
    CGridSort &list = *b.filelist;
    QTest::keyClick(&list, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == &playlist(); }));
    EXPECT_LE(b.width(), b.maximumWidth());
    for (const QString &name : {names[0], names[1], QStringLiteral("A.dv")}) {
        SCOPED_TRACE(name.toStdString());
        const int row = int(listedNames().indexOf(name));
        ASSERT_GE(row, 0);
        restPointerAt(list.viewport(), list.visualRect(list.model()->index(row, 0)).center());
        if (name == "A.dv") {
            EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
            continue;
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&name] { return QToolTip::isVisible() && QToolTip::text() == name; }, 5000))
            << "tip: " << QToolTip::text().toStdString();
    }
}

TEST_F(ClipBrowserTest, PlusOpensTheBrowserAndScansTheFoldersOncePerClick)
{
    Window1 &window = Window1::get();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy scans(browser().sourcefolderpop->model(), &QAbstractItemModel::rowsInserted);
    QTest::mouseClick(window.cschedadd, Qt::LeftButton);
    EXPECT_TRUE(browser().isVisible());
    EXPECT_EQ(scans.count(), 1);
}

// A movie with a given description, for the format text of unusual track lists.
class DescribedMovie : public Movie
{
public:
    explicit DescribedMovie(std::vector<std::shared_ptr<QTTrack>> tracks)
    {
        setDescription(
            QStringLiteral("described.mov"), FrameRate::pal(), std::move(tracks), 720, 576);
    }
};

std::shared_ptr<QTTrack> video(const QString &codec)
{
    auto track = std::make_shared<QTTrack>();
    track->MediaType = QStringLiteral("vide");
    track->VideoSampleDescription.CodecType = codec;
    return track;
}

std::shared_ptr<QTTrack> sound(int bits, double rate)
{
    auto track = std::make_shared<QTTrack>();
    track->MediaType = QStringLiteral("SOUN");
    track->SoundSampleDescription.SampleSize = bits;
    track->SoundSampleDescription.SampleRate = rate;
    return track;
}

std::shared_ptr<QTTrack> other(const char *type)
{
    auto track = std::make_shared<QTTrack>();
    track->MediaType = QString::fromLatin1(type);
    return track;
}

TEST_F(ClipBrowserTest, FormatTextOfTrackLists)
{
    using Tracks = std::vector<std::shared_ptr<QTTrack>>;
    const std::pair<Tracks, const char *> cases[] = {
        {{video("dvcp"), sound(16, 48000)}, "DV PAL 16bit 48000k"},
        {{video("dvc "), sound(16, 32000)}, "DV/PRO NTSC 16bit 32000k"},
        {{video("DVPP"), sound(12, 44100.5)}, "DVCPRO PAL 12bit 44100.5k"},
        {{video("avc1"), sound(16, 48000)}, "NON DV 16bit 48000k"},
        {{video("dvcp")}, "DV PAL "},
        {{sound(16, 48000)}, " 16bit 48000k"},
        {{}, " "},
        {{video("dvcp"), video("dvc ")}, "DV/PRO NTSC "},
        {{video("dvcp"), video("")}, "Video Error "},
        {{video("dvcp"), sound(16, 0)}, "DV PAL Sound Error"},
        {{other("tmcd"), video("dvcp"), other("text"), sound(16, 48000)}, "DV PAL 16bit 48000k"},
    };
    for (const auto &[tracks, text] : cases) {
        SCOPED_TRACE(text);
        const DescribedMovie movie(tracks);
        EXPECT_EQ(Globals::getinfo(&movie), text);
    }
    EXPECT_EQ(Globals::getinfo(nullptr), "");
}

TEST_F(ClipBrowserTest, SelectionDescribesAndChecksTheClip)
{
    Globals::get().valformat = true;
    showNews();
    selectFile("b.dv");
    EXPECT_EQ(browser().codecinfo->text(), kPal);
    EXPECT_TRUE(dialogs.prompts.isEmpty());
    EXPECT_TRUE(insertButtonsEnabled());
    // A quarter of 720 x 576; the slider runs over the clip's frames.
    EXPECT_EQ(browser().clippreview->size(), QSize(180, 144));
    EXPECT_EQ(browser().previewcontrol->Maximum, 10);

    QString explanation;
    dialogs.modals.push_back([&explanation](QDialog &dialog) {
        explanation = static_cast<QMessageBox &>(dialog).informativeText();
        return int(QMessageBox::Ok);
    });
    selectFile("c-ntsc.dv");
    EXPECT_EQ(browser().codecinfo->text(), kNtsc);
    EXPECT_EQ(dialogs.prompts, QStringList({"Incorrect Clip Format"}));
    EXPECT_EQ(explanation,
              "TAVRODV is currently set to only allow only " + kPal
                  + " formatted clips into a show schedule... the clip you have selected "
                    "(c-ntsc.dv) is a "
                  + kNtsc + " formatted clip");
    EXPECT_FALSE(insertButtonsEnabled());

    // With the check off the buttons keep their state; letter case does not matter.
    Globals::get().valformat = false;
    selectFile("b.dv");
    EXPECT_FALSE(insertButtonsEnabled());
    Globals::get().valformat = true;
    Globals::get().vidformat = kPal.toLower();
    selectFile("A.dv");
    EXPECT_TRUE(insertButtonsEnabled());

    // Several rows: the first selected one is taken. A text file does not open as a clip.
    browser().filelist->selectAll();
    EXPECT_EQ(browser().currentfile, news + "/A.dv");
    selectFile("notes.txt");
    EXPECT_EQ(browser().codecinfo->text(), "Unable to open clip.");
    EXPECT_EQ(browser().clippreview->movie(), nullptr);
    EXPECT_EQ(dialogs.prompts.size(), 1);
}

// Opened again with the main window's button, after its title bar's close box or while it is
// open, the browser lists its folder with no clip chosen, as it did when it first opened: black,
// and no description of the clip chosen before.
TEST_F(ClipBrowserTest, AReopenedBrowserDescribesNoClipUntilOneIsChosen)
{
    ASSERT_NO_FATAL_FAILURE(openOnNews({}));
    clipselect &b = browser();
    auto nothingChosen = [&b] {
        EXPECT_TRUE(b.filelist->selectionModel()->selectedRows().isEmpty());
        EXPECT_EQ(b.preview.movie(), nullptr);
        EXPECT_EQ(b.clippreview->currentFrame(), QImage());
        EXPECT_EQ(b.codecinfo->text(), "");
    };
    auto clickClip = [this, &b](const QString &name) {
        const int row = int(listedNames().indexOf(name));
        const QRect cell = b.filelist->visualRect(b.filelist->model()->index(row, 0));
        QTest::mouseClick(b.filelist->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(b.codecinfo->text(), kPal);
        EXPECT_TRUE(b.preview.settle());
        EXPECT_FALSE(b.clippreview->currentFrame().isNull());
    };
    nothingChosen();

    const std::function<void()> closings[] = {
        [&b] { b.close(); }, // the title bar's close box: hidden, kept
        [] {},               // still open
    };
    for (const auto &close : closings) {
        clickClip(QStringLiteral("b.dv"));
        close();
        QTest::mouseClick(Window1::get().cschedadd, Qt::LeftButton);
        ASSERT_TRUE(b.isVisible());
        ASSERT_EQ(b.sourcefolderpop->currentText(), "News");
        nothingChosen();
    }
}

TEST_F(ClipBrowserTest, FormatCheckOfEachKindOfFile)
{
    ASSERT_TRUE(s_others);
    Globals::get().valformat = true;
    showNews();
    for (const char *name : {"sound.wav", "mpeg2.mpg", "h264.mp4"}) {
        ASSERT_TRUE(QFile::copy(QDir(s_media->path()).filePath(name), news + "/" + name));
    }
    QByteArray noise(64 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        noise[i] = char((i * 7919) ^ (i >> 3));
    }
    ASSERT_TRUE(writeFile(news + "/broken.dv", noise));
    clipselect &b = browser();
    QTest::mouseClick(b.BevelButton4, Qt::LeftButton); // Refresh

    const struct
    {
        const char *file;
        const char *format;
        bool refused; // the "Incorrect Clip Format" dialog shows
        bool insert;  // the insert buttons are enabled after
        bool picture; // the preview shows a picture
    } cases[] = {
        {"b.dv", "DV PAL 16bit 48000k", false, true, true},
        {"c-ntsc.dv", "DV/PRO NTSC 16bit 48000k", true, false, true},
        {"b.dv", "DV PAL 16bit 48000k", false, true, true},
        {"sound.wav", " 16bit 48000k", true, false, false},
        {"mpeg2.mpg", "NON DV 16bit 48000k", true, false, true},
        {"h264.mp4", "NON DV 16bit 48000k", true, false, true},
        // Not a movie at all: said so, the buttons left as they were.
        {"broken.dv", "Unable to open clip.", false, false, false},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        dialogs.prompts.clear();
        b.filelist->clearSelection();
        selectFile(c.file);
        EXPECT_EQ(b.codecinfo->text(), c.format);
        EXPECT_EQ(dialogs.prompts,
                  c.refused ? QStringList({"Incorrect Clip Format"}) : QStringList());
        EXPECT_EQ(insertButtonsEnabled(), c.insert);
        ASSERT_TRUE(b.preview.settle());
        const QImage frame = b.clippreview->currentFrame();
        EXPECT_EQ(!frame.isNull() && qGray(frame.pixel(frame.width() / 3, frame.height() / 3)) > 40,
                  c.picture);
    }

    // Sound alone previews and plays: a second, counted in 1/25 s.
    selectFile("sound.wav");
    EXPECT_EQ(b.previewcontrol->Maximum, 25);
    QTest::mouseClick(b.Canvas1, Qt::LeftButton, {}, QPoint(8, 8));
    for (int t = 0; t < 200; t += 20) {
        clock.advance(20);
        ASSERT_TRUE(b.preview.settle());
    }
    EXPECT_EQ(b.preview.TimeMBS(), 5);
    EXPECT_GT(b.preview.levels().left, 0.05);
}

TEST_F(ClipBrowserTest, ThePreviewShowsAndPlaysTheClip)
{
    showNews();
    ASSERT_TRUE(FramePattern::writeClip(news + "/pattern.mov", 1, 30, true));
    clipselect &b = browser();
    b.show();
    QTest::mouseClick(b.BevelButton4, Qt::LeftButton); // Refresh
    const int before = PreviewPlayer::liveDecoders();
    selectFile("pattern.mov");
    EXPECT_EQ(PreviewPlayer::liveDecoders(), before + 1);
    // The picture shown, once the preview's decoder has done what it was asked.
    auto shown = [&b] {
        EXPECT_TRUE(b.preview.settle());
        return FramePattern::codeOf(b.clippreview->currentFrame());
    };
    EXPECT_EQ(shown(), FramePattern::code(1, 0));
    EXPECT_EQ(b.clippreview->currentFrame().size(), QSize(180, 144));

    auto click = [&b] { QTest::mouseClick(b.Canvas1, Qt::LeftButton, {}, QPoint(8, 8)); };
    auto playFor = [this, &b](int ms) {
        for (int t = 0; t < ms; t += 20) {
            clock.advance(20);
            ASSERT_TRUE(b.preview.settle());
        }
    };
    click();
    EXPECT_EQ(b.Canvas1->Backdrop().cacheKey(), Pictures::smallpause().cacheKey());
    playFor(200);
    EXPECT_EQ(shown(), FramePattern::code(1, 5));
    EXPECT_EQ(b.previewcontrol->value, 0); // nothing moves the slider while the preview plays
    click();                               // stop: the Stop event moves the slider
    EXPECT_EQ(b.Canvas1->Backdrop().cacheKey(), Pictures::smallplay().cacheKey());
    EXPECT_EQ(b.previewcontrol->value, 5);
    clock.advance(200);
    EXPECT_EQ(shown(), FramePattern::code(1, 5));

    // The slider moves the picture while it is dragged.
    SuperMovSlider &slider = *b.previewcontrol;
    const auto at = [&slider](int value) {
        return QPoint(6 + (slider.width() - 12) * value / slider.Maximum, slider.height() / 2);
    };
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(10));
    EXPECT_EQ(shown(), FramePattern::code(1, slider.value));
    QTest::mouseMove(&slider, at(24));
    EXPECT_EQ(shown(), FramePattern::code(1, slider.value));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(24));
    EXPECT_NEAR(slider.value, 24, 1);
    EXPECT_EQ(b.preview.TimeMBS(), slider.value);

    // Played to its end: stopped there, the slider at the end, the last frame on screen, the
    // button showing play. A click plays it again from its first frame.
    click();
    playFor(400);
    EXPECT_EQ(b.preview.Rate(), 0);
    EXPECT_EQ(b.previewcontrol->value, 30);
    EXPECT_EQ(shown(), FramePattern::code(1, 29));
    EXPECT_EQ(b.Canvas1->Backdrop().cacheKey(), Pictures::smallplay().cacheKey());
    click();
    EXPECT_EQ(b.preview.Rate(), 1);
    EXPECT_EQ(b.Canvas1->Backdrop().cacheKey(), Pictures::smallpause().cacheKey());
    playFor(200);
    EXPECT_EQ(shown(), FramePattern::code(1, 5));
    click();

    // Another clip replaces the decoder. Played to its end and clicked again, its tone is heard.
    selectFile("b.dv");
    EXPECT_EQ(PreviewPlayer::liveDecoders(), before + 1);
    EXPECT_EQ(b.preview.movie()->DurationFramesMBS(), 10);
    click();
    playFor(600);
    EXPECT_EQ(b.Canvas1->Backdrop().cacheKey(), Pictures::smallplay().cacheKey());
    click();
    playFor(100);
    EXPECT_GT(b.preview.levels().left, 0.05);
    click();

    // A file that is no clip, or no file, leaves no decoder, and the button and the slider do
    // nothing.
    selectFile("notes.txt");
    EXPECT_EQ(PreviewPlayer::liveDecoders(), before);
    click();
    QTest::mouseClick(&slider, Qt::LeftButton, {}, at(3));
    EXPECT_EQ(b.preview.Rate(), 0);
    EXPECT_EQ(b.preview.TimeMBS(), 0);
    EXPECT_EQ(b.clippreview->currentFrame(), QImage());

    // Closing the browser closes the decoder at once.
    selectFile("A.dv");
    EXPECT_EQ(PreviewPlayer::liveDecoders(), before + 1);
    QTest::mouseClick(b.Canvas2, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(PreviewPlayer::liveDecoders(), before);
}

TEST_F(ClipBrowserTest, InsertingClips)
{
    showNews();
    fillPlaylist(6);
    playlist().setListIndex(4);
    clipselect &b = browser();
    b.filelist->clearSelection();
    for (int row : {0, 1, 3}) {
        b.filelist->selectionModel()->select(b.filelist->model()->index(row, 0),
                                             QItemSelectionModel::Select
                                                 | QItemSelectionModel::Rows);
    }
    // The text file is no clip: it is reported and adds no row.
    b.BevelButton1_Action();
    EXPECT_EQ(playlistNames(), QStringList({"r0", "r1", "r2", "r3", "r4", "A.dv", "b.dv", "r5"}));
    EXPECT_EQ(playlist().ListIndex(), 6);
    EXPECT_EQ(playlist().Cell(5, Location), news + "/A.dv");
    EXPECT_EQ(playlist().Heading(2), "Clip Name (8 items)");
    ASSERT_EQ(reportedErrors().size(), 1);
    EXPECT_TRUE(
        reportedErrors().first().startsWith("Error Inserting row " + news + "/notes.txt: "));

    // "< Insert at End" with nothing selected adds nothing but still counts the items.
    b.filelist->clearSelection();
    playlist().setHeading(2, "x");
    b.BevelButton3_Action();
    EXPECT_EQ(playlist().ListCount(), 8);
    EXPECT_EQ(playlist().Heading(2), "Clip Name (8 items)");

    // "All" beside it appends every clip in the grid's order, also clips the check rejected.
    playlist().setListIndex(1);
    b.checkinfo("b.dv", "NON DV ");
    b.PushButton2_Action();
    EXPECT_EQ(playlistNames().mid(8), QStringList({"A.dv", "b.dv", "c-ntsc.dv"}));
    EXPECT_EQ(playlist().ListIndex(), 10);
    EXPECT_EQ(playlist().Heading(2), "Clip Name (11 items)");
}

TEST_F(ClipBrowserTest, InsertingIntoAnEmptyListAndDoubleClick)
{
    showNews();
    clipselect &b = browser();
    // A double-click before any clip was chosen asks for one with the open dialog.
    dialogs.paths = {news + "/A.dv"};
    b.filelist_CellDblClick(0, 0, 1, 1);
    EXPECT_EQ(dialogs.prompts, QStringList({"Choose a DV clip..."}));
    EXPECT_EQ(playlistNames(), QStringList({"A.dv"}));

    playlist().DeleteAllRows();
    playlist().setHeading(2, "x");
    b.PushButton1_Action();
    EXPECT_EQ(playlistNames(), QStringList({"A.dv", "b.dv", "c-ntsc.dv"}));

    selectFile("b.dv");
    playlist().setListIndex(0);
    b.filelist_CellDblClick(0, 0, 1, 2);
    EXPECT_EQ(playlistNames(), QStringList({"A.dv", "b.dv", "b.dv", "c-ntsc.dv"}));
    EXPECT_EQ(playlist().Heading(2), "Clip Name (4 items)");
}

// An insert that cannot build its row whole adds no row at all: nothing half-filled is left to
// be saved or to fail at playout. A cancelled chooser says nothing; the others say why.
TEST_F(ClipBrowserTest, AFailedInsertLeavesNoRow)
{
    ASSERT_FALSE(DvFixture::makeSoundOnly(news, "sound only.mov").isEmpty());
    fillPlaylist(3);
    Window1::get().additup(0);
    playlist().setListIndex(1);

    const struct
    {
        const char *name;
        QString file;
        QString error;
    } cases[] = {
        {"cancelled chooser", {}, {}},
        {"sound-only file", "sound only.mov", "Error Inserting row " + news + "/sound only.mov: "},
        {"text file", "notes.txt", "Error Inserting row " + news + "/notes.txt: "},
        {"file gone since the listing",
         "gone.dv",
         "Error Inserting row " + news + "/gone.dv: not found"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clipselect::destroy(); // a new browser: no clip chosen yet
        ASSERT_TRUE(QFile::copy(s_pal, news + "/gone.dv"));
        browser().scanbase();
        browser().sourcefolderpop->setCurrentIndex(popupRows().indexOf(QStringLiteral("News")));
        if (!c.file.isEmpty()) {
            selectFile(c.file);
        }
        QFile::remove(news + "/gone.dv");
        const QString heading = playlist().Heading(2);
        const qsizetype errorsBefore = reportedErrors().size();
        browser().filelist_CellDblClick(0, 0, 1, 1);
        EXPECT_EQ(playlistNames(), QStringList({"r0", "r1", "r2"}));
        EXPECT_EQ(playlist().ListIndex(), 1);
        EXPECT_EQ(playlist().Heading(2), heading);
        const QStringList errors = reportedErrors().mid(errorsBefore);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(errors.isEmpty());
        } else {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors.first().startsWith(c.error)) << errors.first().toStdString();
        }
    }
    EXPECT_EQ(dialogs.prompts, QStringList({"Choose a DV clip..."}));
}

// A clip whose name holds a TAB, CR or LF (Linux allows them) is refused by name: a schedule file
// could not carry it. Every other name, however odd, is inserted, saved and read back as it was.
TEST_F(ClipBrowserTest, NamesAScheduleCannotCarryAreRefusedAndTheRestReadBackAsSaved)
{
    const struct
    {
        QString name;
        bool refused;
    } cases[] = {{"a tab\there.dv", true},
                 {"a cr\rhere.dv", true},
                 {"an lf\nhere.dv", true},
                 {"cr lf\r\n.dv", true},
                 {"trailing tab.dv\t", true},
                 {"b space and \u00fcmlaut.dv", false},
                 {"c semi;colon \"quoted\" 'single'.dv", false},
                 {"d \u27a4 mark \u2714.dv", false},
                 {"e #hash %percent \\backslash.dv", false}};

    const QString folder = root + "/Odd";
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList accepted;
    for (const auto &c : cases) {
        ASSERT_TRUE(QFile::copy(s_pal, folder + "/" + c.name)) << c.name.toStdString();
        if (!c.refused) {
            accepted << c.name;
        }
    }
    browser().scanbase();
    browser().sourcefolderpop->setCurrentIndex(popupRows().indexOf(QStringLiteral("Odd")));
    ASSERT_EQ(listedNames().size(), int(std::size(cases)));
    browser().LiveInsertType_bt[1]->click();
    browser().insertlive(true); // a held live row first, for a row of another kind
    browser().PushButton2_Action();

    EXPECT_EQ(playlistNames().mid(1), accepted);
    QStringList errors = reportedErrors();
    errors.sort();
    QStringList refusals;
    for (const auto &c : cases) {
        if (c.refused) {
            refusals << "Error Inserting row " + ScheduleFile::visibleText(folder + "/" + c.name)
                            + ": its path holds a TAB, CR or LF, which a schedule file cannot "
                              "carry; rename it";
        }
    }
    refusals.sort();
    EXPECT_EQ(errors, refusals);

    // Saved: one line a row, 20 fields a line. Read back: every cell as it was. Saved again: the
    // same bytes.
    QVector<QStringList> rows;
    for (int row = 0; row < playlist().ListCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 20; ++column) {
            cells << playlist().Cell(row, column);
        }
        rows << cells;
    }
    Window1 &w = Window1::get();
    const QString saved = home() + "/saved";
    const QString again = home() + "/again";
    w.writesched(saved);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QList<QByteArray> lines = bytes.split('\r');
    ASSERT_EQ(lines.size(), rows.size() + 2);
    for (const QByteArray &line : lines.mid(1, rows.size())) {
        EXPECT_EQ(line.count('\t'), 19);
        EXPECT_FALSE(line.contains('\n'));
    }
    w.OpenSched(saved, false);
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < 20; ++column) {
            EXPECT_EQ(playlist().Cell(row, column), rows[row][column])
                << "row " << row << " column " << column;
        }
    }
    w.writesched(again);
    QFile second(again);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), bytes);
    EXPECT_TRUE(console.filter("Saving Sched").isEmpty()) << "nothing had to be blanked";
}

// The clip inserted by a double-click is the one highlighted, also after a sort moved it.
TEST_F(ClipBrowserTest, ADoubleClickAfterASortInsertsTheHighlightedClip)
{
    showNews();
    clipselect &b = browser();
    b.ShowWithin(&Window1::get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    CGridSort *grid = b.filelist;
    auto rowCentre = [grid](int row) {
        return grid->visualRect(grid->model()->index(row, 0)).center();
    };
    QHeaderView *header = grid->horizontalHeader();
    const QPoint nameHeading(header->sectionViewportPosition(0) + 20, 5);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(1));
    ASSERT_EQ(b.currentfile, news + "/b.dv");
    for (const char *sort : {"descending", "ascending"}) {
        SCOPED_TRACE(sort);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeading);
        const QModelIndexList highlighted = grid->selectionModel()->selectedRows();
        ASSERT_EQ(highlighted.size(), 1);
        const int row = highlighted.first().row();
        const QString shown = grid->CellText(1, row + 1);
        EXPECT_EQ(shown, "b.dv") << "the highlight stays on the chosen file";
        // A double-click: the first click, then the second press that the system reports.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(row));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(row));
        EXPECT_EQ(playlist().Cell(playlist().ListIndex(), Name), shown);
    }
    EXPECT_EQ(playlistNames(), QStringList({"b.dv", "b.dv"}));
}

TEST_F(ClipBrowserTest, InsertingLiveEvents)
{
    Automation::get().switchlabels[0] = "Server";
    Automation::get().switchlabels[3] = "Camera 3";
    clipselect &b = browser();
    EXPECT_EQ(b.LiveSrc_pop->count(), 13);
    EXPECT_EQ(b.LiveSrc_pop->itemText(0), "0-Server");
    EXPECT_EQ(b.LiveSrc_pop->itemText(3), "3-Camera 3");
    EXPECT_FALSE(b.LiveInsertType_bt[2]->isEnabled());

    struct Case
    {
        int type;
        QString duration;
        int source;
        bool atEnd;
        QString name;
        QString seconds;
        QString sourceDigits;
    };

    const Case cases[] = {
        {0, "00:05:00", 0, false, "Live Event Timed", "300", "00"},
        {0, "00:10:30", 3, true, "Live Event Timed", "630", "03"},
        {0, "01:00:00", 12, false, "Live Event Timed", "3600", "12"},
        {0, "00:00:00", 0, false, "Live Event Timed", "0", "00"},
        {1, "00:05:00", 3, true, "Live Event Hold", "0", "03"},
    };
    fillPlaylist(2);
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + " " + c.duration).toStdString());
        b.LiveInsertType_bt[c.type]->click();
        EXPECT_EQ(b.LiveDur_ed->isHidden(), c.type == 1);
        b.LiveDur_ed->setText(c.duration);
        b.LiveSrc_pop->setCurrentIndex(c.source);
        playlist().setListIndex(0);
        const int expectedRow = c.atEnd ? playlist().ListCount() : 1;
        playlist().setHeading(2, "x");
        if (c.atEnd) {
            b.InsertLiveEnd_BT_Action();
        } else {
            b.InsertLive_BT_Action();
        }
        const int row = playlist().ListIndex();
        EXPECT_EQ(row, expectedRow);
        EXPECT_EQ(playlist().Cell(row, Location), "Live");
        EXPECT_EQ(playlist().Cell(row, Name), c.name);
        EXPECT_EQ(playlist().Cell(row, Duration), c.seconds);
        EXPECT_EQ(playlist().Cell(row, Status), "3");
        EXPECT_EQ(playlist().Cell(row, AutoString).mid(8, 2), c.sourceDigits);
        EXPECT_EQ(playlist().Heading(2),
                  QStringLiteral("Clip Name (%1 items)").arg(playlist().ListCount()));
    }

    const std::pair<const char *, int> durations[] = {
        {"00:05:00", 300}, {"1:2:3", 3723}, {"99:99:99", 362439}, {"", 0}, {"::", 0}, {"7", 25200}};
    for (const auto &[text, seconds] : durations) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LiveDuration::seconds(text), seconds);
    }
    EXPECT_EQ(LiveDuration::text(3725), "01:02:05");
    EXPECT_EQ(LiveDuration::text(300), "00:05:00");
}
} // namespace

namespace {

// The preview plays the clip chosen in the folder listed, as a listener hears it: a sound server
// of the test's own, whose null sink the test records, and clips whose tones have pitches of their
// own. Another folder listed offers no clip until one of its rows is chosen.
TEST_F(ClipBrowserTest, ThePreviewSoundsTheClipChosenInTheFolderListed)
{
    SoundServer server;
    QString why;
    if (!server.startForPreviews(&why)) {
        GTEST_SKIP() << why.toStdString();
    }
    Witness::watch();
    const QString station = home() + QStringLiteral("/Station");
    ToneClips::Kind kind = ToneClips::kinds().front(); // PAL DV
    for (const auto &[folder, hz] : {std::pair{"Commercials", 880}, {"Packages", 1000}}) {
        QDir().mkpath(station + QLatin1Char('/') + folder);
        kind.hz = hz;
        ASSERT_FALSE(ToneClips::make(station + QLatin1Char('/') + folder, kind, 50).isEmpty());
    }
    Globals::get().mybasepath = station;
    clipselect &b = browser();
    b.show();
    b.scanbase();
    const int commercials = int(popupRows().indexOf(QStringLiteral("Commercials")));
    const int packages = int(popupRows().indexOf(QStringLiteral("Packages")));
    ASSERT_GE(commercials, 0);
    ASSERT_GE(packages, 0);

    // Chooses folder in the pop-up by its arrow keys, as an operator would.
    auto chooseFolder = [&b](int folder) {
        b.sourcefolderpop->setFocus();
        while (b.sourcefolderpop->currentIndex() != folder) {
            QTest::keyClick(b.sourcefolderpop,
                            b.sourcefolderpop->currentIndex() < folder ? Qt::Key_Down : Qt::Key_Up);
        }
    };
    auto clickFirstRow = [&b] {
        const QRect cell = b.filelist->visualRect(b.filelist->model()->index(0, 0));
        QTest::mouseClick(b.filelist->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // Plays the preview for a while by its button and gives the pitch heard, 0 for silence.
    auto pitchPlayed = [&b, &server] {
        server.startRecording();
        QTest::mouseClick(b.Canvas1, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::qWait(800); // playing
        QTest::mouseClick(b.Canvas1, Qt::LeftButton, {}, QPoint(8, 8));
        EXPECT_TRUE(server.waitUntilHeard(media::steadyNowNs())) << "the recording stopped";
        server.stopRecording();
        const std::vector<short> heard = server.recorded();
        return ToneClips::pitchHz(heard, 0, qint64(heard.size() / 2), 0);
    };

    chooseFolder(commercials);
    clickFirstRow();
    ASSERT_TRUE(SoundServer::waitForPreviewSound(b.preview));
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("pal48.dv")});
    EXPECT_NEAR(pitchPlayed(), 880, 2);
    chooseFolder(packages);
    EXPECT_EQ(b.preview.movie(), nullptr);
    EXPECT_EQ(pitchPlayed(), 0) << "the clip of the folder listed before";
    clickFirstRow();
    EXPECT_NEAR(pitchPlayed(), 1000, 2);
}

} // namespace
