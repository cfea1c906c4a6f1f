#include "console/CGridSort.h"
#include "core/Globals.h"
#include "library/clipselect.h"
#include "platform/QtDialogService.h"
#include "tests/media/DvFixture.h"
#include "tests/support/WindowWait.h"
#include "tests/windows/StationFixture.h"

#include <QApplication>
#include <QDir>
#include <QMargins>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {
// Texts the operator reads whole, on the program as it starts, under the window manager.
class TextsWholeTest : public StationFixture
{
};

// Where the window manager drew a window's title bar (openbox's theme: white letters on the active
// bar, lighter icon and buttons): the room between the title's letters and the icon at the left
// and the buttons at the right, in pixels; -1 where no title was found.
struct TitleRoom
{
    int left = -1;
    int right = -1;
};

// The frame the window manager put round a window (left, top, right and bottom), as it told the
// X server, or none yet: on a busy machine the platform can work out a window's frame margins
// while the frame is still being made, and keep them.
QMargins frameExtents(const QWidget *window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"),
                 QString::number(window->winId()),
                 QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!xprop.waitForFinished(5000)) {
        return {};
    }
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QStringList values =
        QString::fromUtf8(xprop.readAllStandardOutput()).section(u'=', 1).split(u',');
    if (values.size() != 4) {
        return {};
    }
    return QMargins(values[0].trimmed().toInt(),
                    values[2].trimmed().toInt(),
                    values[1].trimmed().toInt(),
                    values[3].trimmed().toInt());
}

TitleRoom titleRoom(const QWidget *window)
{
    const QMargins frame = frameExtents(window);
    const QRect inner = window->geometry();
    const int bar = frame.top();
    const QImage image = window->screen()
                             ->grabWindow(0,
                                          inner.x() - frame.left(),
                                          inner.y() - bar,
                                          inner.width() + frame.left() + frame.right(),
                                          bar)
                             .toImage();
    const auto columnHas = [&image](int x, int least) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::min({c.red(), c.green(), c.blue()}) >= least) {
                return true;
            }
        }
        return false;
    };
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (columnHas(x, 245)) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    if (first < 0) {
        return {};
    }
    int icon = -1;
    for (int x = 0; x < first; ++x) {
        icon = columnHas(x, 200) ? x : icon;
    }
    int buttons = image.width();
    for (int x = image.width() - 1; x > last; --x) {
        buttons = columnHas(x, 200) ? x : buttons;
    }
    return {first - icon - 1, buttons - last - 1};
}

// "Incorrect Clip Format", as a PAL station shows it when an MPEG-2 clip is chosen in the clip
// browser: its title stands whole in the title bar with room to spare, twice the bar's height to
// the icon and to the buttons (it came within a button's width of them). The box is closed with
// its OK button.
TEST_F(TextsWholeTest, TheIncorrectClipFormatBoxHasRoomForItsTitle)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "the title bar is the window manager's";
    }
    Window1 &w = startUp();
    const QString folder = clipRoot() + QStringLiteral("/Promos");
    QDir().mkpath(folder);
    ASSERT_TRUE(DvFixture::run({"-f",
                                "lavfi",
                                "-i",
                                "testsrc=size=720x576:rate=25:duration=1",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=sample_rate=48000:duration=1",
                                "-ac",
                                "2",
                                "-c:v",
                                "mpeg2video",
                                "-c:a",
                                "mp2",
                                folder + "/x.mpg"}));
    QTest::mouseClick(w.cschedadd, Qt::LeftButton);
    clipselect &browser = clipselect::get();
    ASSERT_TRUE(waitUntilPlaced({&w, &browser}));

    QtDialogService shown; // the program's own dialogs, not the test's script
    DialogService::setCurrent(&shown);
    TitleRoom room;
    int bar = 0;
    QString title;
    QObject answering; // gone before what the answer fills in, with any answer not yet given
    QTimer::singleShot(0, &answering, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(waitUntilPlaced(box));
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        EXPECT_TRUE(QTest::qWaitFor([box] { return frameExtents(box).top() > 0; }));
        title = box->windowTitle();
        bar = frameExtents(box).top();
        room = titleRoom(box);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    const QRect row = browser.filelist->visualRect(browser.filelist->model()->index(0, 1));
    QTest::mouseClick(browser.filelist->viewport(), Qt::LeftButton, {}, row.center());
    DialogService::setCurrent(&dialogs);
    EXPECT_EQ(title, "Incorrect Clip Format");
    EXPECT_GE(room.left, 2 * bar) << "the title starts " << room.left << " px after the icon";
    EXPECT_GE(room.right, 2 * bar) << "the title ends " << room.right << " px before the buttons";
}

// The program movie's track count, right of the "When no Schedule" box, stands whole beside the
// box, apart from its frame and inside its panel, for counts of one and of two digits, at the
// size its label draws them (its box ran 7 pixels under the pop-up's).
TEST_F(TextsWholeTest, TheTrackCountStandsWholeBesideTheWhenNoScheduleBox)
{
    Window1 &w = startUp();
    ASSERT_TRUE(waitUntilPlaced(&w));
    const QRect box(w.noschedpop->mapTo(&w, QPoint(0, 0)), w.noschedpop->size());
    const QRect panel(w.Placard1->mapTo(&w, QPoint(0, 0)), w.Placard1->size());
    for (const char *count : {"2", "12"}) {
        SCOPED_TRACE(count);
        w.numtracks->setText(QString::fromLatin1(count));
        const QRect label =
            w.numtracks->contentsRect().translated(w.numtracks->mapTo(&w, QPoint(0, 0)));
        const QRect text = w.numtracks->fontMetrics().boundingRect(
            label, int(w.numtracks->alignment()), w.numtracks->text());
        EXPECT_TRUE(label.contains(text)) << describe(text) << " in " << describe(label);
        EXPECT_TRUE(panel.contains(text)) << describe(text) << " in " << describe(panel);
        EXPECT_GT(text.left(), box.right() + 1)
            << describe(text) << " beside the box at " << describe(box);
    }
}
} // namespace
