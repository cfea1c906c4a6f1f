#include "core/Globals.h"
#include "core/Menubar2.h"
#include "editor/EdIOWin.h"
#include "info/SplashWin.h"
#include "platform/WindowPlacement.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/SCHED_WIN.h"
#include "settings/EasySetupWin.h"
#include "settings/Window2.h"
#include "settings/prefs_win.h"
#include "tests/support/WindowWait.h"
#include "tests/windows/StationFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <functional>

namespace {
// Each window with an OK and a Cancel: opened as the operator opens it, given an edit, then
// Return or Escape pressed where the keyboard focus is. Return keeps the edit and closes the
// window; Escape drops it and closes the window.
class DialogKeysTest : public StationFixture
{
};

struct Case
{
    const char *title;
    std::function<QWidget *()> open;
    std::function<void(QWidget *)> edit;
    std::function<bool()> kept;
};

TEST_F(DialogKeysTest, ReturnIsOkAndEscapeIsCancel)
{
    const Case cases[] = {
        {"Preferences",
         [] {
             Menubar2::get().choose(QStringLiteral("MenuPrefs"));
             return shownWindow<prefs_win>();
         },
         [](QWidget *window) {
             auto *prefs = static_cast<prefs_win *>(window);
             prefs->TabPanel1->setCurrentIndex(3);
             prefs->workstationed->setFocus();
             prefs->workstationed->selectAll();
             QTest::keyClicks(prefs->workstationed, QStringLiteral("ws9"));
         },
         [] { return Globals::get().mymac == QStringLiteral("ws9"); }},
        {"Video Output Component Settings",
         [] {
             Menubar2::get().choose(QStringLiteral("MenuSetOutput"));
             return shownWindow<Window2>();
         },
         [](QWidget *window) {
             auto *output = static_cast<Window2 *>(window);
             output->PopupMenu2->setFocus();
             QTest::keyClick(output->PopupMenu2, Qt::Key_Up); // the NTSC mode, above PAL
         },
         [] { return Globals::get().outdeviceformat == QStringLiteral("Apple Firewire NTSC"); }},
        {"Item Settings",
         [] {
             Window1 &w = Window1::get();
             w.CSchedList->setListIndex(0);
             QTest::mouseClick(w.cschededitio, Qt::LeftButton);
             return shownWindow<EdIOWin>();
         },
         [](QWidget *window) {
             auto *editor = static_cast<EdIOWin *>(window);
             editor->livedur_ed->setFocus();
             editor->livedur_ed->selectAll();
             QTest::keyClicks(editor->livedur_ed, QStringLiteral("000020"));
         },
         [] { return Window1::get().CSchedList->Cell(0, PlaylistColumn::Duration) == "20"; }},
        {"Schedules", // its pair is Load and Cancel
         [] {
             Menubar2::get().choose(QStringLiteral("MenuChSched"));
             return shownWindow<SCHED_WIN>();
         },
         [](QWidget *window) {
             auto *chooser = static_cast<SCHED_WIN *>(window);
             chooser->DayList->setCurrentItem(chooser->DayList->findItems("Monday", {}).value(0));
             QListWidgetItem *first = chooser->timelist->item(0); // "1000"
             ASSERT_NE(first, nullptr);
             QTest::mouseClick(chooser->timelist->viewport(),
                               Qt::LeftButton,
                               {},
                               chooser->timelist->visualItemRect(first).center());
         },
         [] { return Window1::get().cschedfolderitem.endsWith(QStringLiteral("/Monday/1000")); }},
        {"Easy Setup",
         [] {
             EasySetupWin &setup = EasySetupWin::get();
             setup.show();
             return &setup;
         },
         [](QWidget *window) {
             auto *setup = static_cast<EasySetupWin *>(window);
             Globals::get().videostandard.clear();
             setup->EasyFormatRB[1]->setFocus();
             setup->EasyFormatRB[1]->setChecked(true);
         },
         [] { return Globals::get().videostandard == QStringLiteral("NTSC"); }},
    };

    startUp();
    const QString monday = clipRoot() + QStringLiteral("/Schedules/Monday");
    QDir().mkpath(monday);
    QFile schedule(monday + QStringLiteral("/1000"));
    ASSERT_TRUE(schedule.open(QIODevice::WriteOnly));
    schedule.write("S\r");
    schedule.close();
    addRow({QStringLiteral("Live"), QStringLiteral("Live Event Timed"), QStringLiteral("10")});
    for (const Case &c : cases) {
        for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
            SCOPED_TRACE(std::string(c.title) + (key == Qt::Key_Return ? ", Return" : ", Escape"));
            QWidget *window = c.open();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.title));
            c.edit(window);
            const QPointer<QWidget> open = window; // a window may go with its closing
            press(window, key);
            EXPECT_EQ(c.kept(), key == Qt::Key_Return);
            EXPECT_TRUE(!open || !open->isVisible());
        }
    }
    EasySetupWin::destroy();
}

// About, chosen with the main window in front: it bears the program's title in the window
// manager's lists, opens over the main window (centred on it, as far as the screen allows) and
// closes on Escape and on Return, as a dialog does.
TEST_F(DialogKeysTest, AboutOpensOverTheMainWindowAndClosesOnEscapeOrReturn)
{
    Window1 &w = startUp();
    ASSERT_TRUE(waitUntilPlaced(&w));
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Escape");
        w.raise();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        Menubar2::get().choose(QStringLiteral("menuabout"));
        SplashWin *about = shownWindow<SplashWin>();
        ASSERT_NE(about, nullptr);
        ASSERT_TRUE(waitUntilPlaced(about));
        EXPECT_EQ(about->windowTitle(), "TAVRO DV");
        // About has no frame: it is its own frame. Its frameGeometry() is not read, because on a
        // busy machine the platform can keep frame margins it worked out while the window manager
        // was still making the (empty) frame, and About's then reads 1 x 1 at its place.
        QRect centred(QPoint(), about->size());
        centred.moveCenter(w.frameGeometry().center());
        const QPoint expected = fitInto(centred, w.screen()->availableGeometry()).topLeft();
        const QPoint at = about->geometry().topLeft();
        EXPECT_LE((at - expected).manhattanLength(), 2)
            << "at " << at.x() << "," << at.y() << ", over the main window at " << expected.x()
            << "," << expected.y();
        ASSERT_TRUE(QTest::qWaitForWindowActive(about)) << "the keys go to About";
        const QPointer<QWidget> open = about;
        QWidget *keyboard = QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : QApplication::activeWindow();
        QTest::keyClick(keyboard, Qt::Key(key));
        settle();
        EXPECT_TRUE(!open || !open->isVisible());
    }
}
} // namespace
