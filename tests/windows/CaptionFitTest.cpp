#include "tests/windows/CaptionFit.h"

#include "console/Window1.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "editor/EdIOWin.h"
#include "library/BuildProgressWin.h"
#include "library/clipselect.h"
#include "schedule/CustomCellListbox.h"
#include "settings/EasySetupWin.h"
#include "tests/support/WindowWait.h"
#include "tests/windows/StationFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Layout
{
    bool automation;
    const char *standard;
};

void PrintTo(const Layout &layout, std::ostream *out)
{
    *out << (layout.automation ? "automation on, " : "automation off, ") << layout.standard;
}

// Every window of the program, opened as the operator opens it, in one layout of the station:
// every caption fits its place, and every window stands wholly on the screen (a window larger
// than the screen keeps its title bar at the screen's top left).
class CaptionFitTest : public StationFixture, public ::testing::WithParamInterface<Layout>
{
protected:
    void TearDown() override
    {
        BuildProgressWin::closeShared();
        EasySetupWin::destroy();
        StationFixture::TearDown();
    }

    // Opens every window once and returns the top-level windows shown.
    QList<QWidget *> openEveryWindow()
    {
        Window1 &w = Window1::get();
        // Texts as playout writes them: the longest the locale writes a time of day, a clip name.
        w.updateshowend(12 * 3600 - 1);
        w.current_lbl->setText(QStringLiteral("holiday-sale-spot-17-30s.dv"));
        w.curschedule_lbl->setText(QStringLiteral("Wednesday 2230"));
        addRow({QStringLiteral("Live"), QStringLiteral("Live Event Timed"), QStringLiteral("300")});
        w.CSchedList->setListIndex(0);
        QTest::mouseClick(w.cschededitio, Qt::LeftButton);
        for (const char *item : {"MenuPrefs",
                                 "MenuSetOutput",
                                 "ShowMovieStats",
                                 "menuabout",
                                 "ShowAutoWin",
                                 "MenuChSched"}) {
            Menubar2::get().choose(QString::fromLatin1(item));
        }
        QTest::mouseClick(w.cschedadd, Qt::LeftButton);
        QTest::mouseClick(clipselect::get().Live_bt, Qt::LeftButton);
        // The longest report the loader makes: a clip deep in the clip root.
        Globals::get().dodiserror(QStringLiteral("Error: LoadFile ") + clipRoot()
                                  + QStringLiteral("/Commercials/2026/December/"
                                                   "spot-17-holiday-sale-30s.dv"));
        BuildProgressWin &progress = BuildProgressWin::get();
        progress.StaticText1->setText(QStringLiteral("Building support clips"));
        progress.StaticText2->setText(QStringLiteral("Live filler"));
        progress.show();
        EasySetupWin::get().show();
        settle();

        QList<QWidget *> shown;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                shown << window;
            }
        }
        return shown;
    }

    // The demo station of the standard (scripts/make-demo-station.sh), made once for the suite
    // and taken as the clip root.
    void useDemoStation(const QString &standard)
    {
        static QTemporaryDir demos;
        const QString demo = demos.filePath(standard);
        if (!QFileInfo::exists(demo)) {
            QProcess script;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TAVRODV_DEMO"), demo + QStringLiteral(".part"));
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                               demos.filePath(QStringLiteral("config")));
            script.setProcessEnvironment(environment);
            script.start(QStringLiteral("bash"), {QStringLiteral(TAVRODV_DEMO_SCRIPT), standard});
            ASSERT_TRUE(script.waitForFinished(120000));
            ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
            ASSERT_TRUE(QDir().rename(demo + QStringLiteral(".part"), demo));
        }
        ASSERT_TRUE(QFile::link(demo, clipRoot()));
    }

    // The clip browser's clips page, listing each source folder in turn: every name whole.
    QStringList browserMisfits()
    {
        clipselect &browser = clipselect::get();
        QTest::mouseClick(browser.clips_bt, Qt::LeftButton);
        QStringList faults;
        for (int folder = 0; folder < browser.sourcefolderpop->count(); ++folder) {
            browser.sourcefolderpop->setCurrentIndex(folder);
            // A browser widened for the names is resized by the window manager in its own time.
            EXPECT_TRUE(waitUntilPlaced(&browser));
            browser.grab();
            faults << misfits(&browser);
        }
        faults.removeDuplicates();
        return faults;
    }
};

TEST_P(CaptionFitTest, EveryCaptionFitsAndEveryWindowIsOnScreen)
{
    const Layout layout = GetParam();
    useDemoStation(QString::fromLatin1(layout.standard));
    startUp({QStringLiteral("Automation On"),
             layout.automation ? QStringLiteral("true") : QStringLiteral("false")},
            QString::fromLatin1(layout.standard));
    const QList<QWidget *> windows = openEveryWindow();
    EXPECT_GE(windows.size(), 11);
    // Under a window manager the windows are framed and placed after they are shown.
    ASSERT_TRUE(waitUntilPlaced(windows));

    QStringList faults;
    for (QWidget *window : windows) {
        window->grab(); // captions as they are painted
        faults << misfits(window);
        const QRect frame = window->frameGeometry();
        const QRect screen = window->screen()->availableGeometry();
        const bool fits = frame.width() <= screen.width() && frame.height() <= screen.height();
        if (fits ? !screen.contains(frame) : frame.topLeft() != screen.topLeft()) {
            faults << QStringLiteral("%1: frame %2,%3 %4x%5 off the screen %6x%7")
                          .arg(window->windowTitle())
                          .arg(frame.x())
                          .arg(frame.y())
                          .arg(frame.width())
                          .arg(frame.height())
                          .arg(screen.width())
                          .arg(screen.height());
        }
    }
    faults << browserMisfits();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts,
                         CaptionFitTest,
                         ::testing::Values(Layout{false, "PAL"},
                                           Layout{true, "PAL"},
                                           Layout{false, "NTSC"},
                                           Layout{true, "NTSC"}),
                         [](const ::testing::TestParamInfo<Layout> &info) {
                             return std::string(info.param.automation ? "AutomationOn"
                                                                      : "AutomationOff")
                                    + info.param.standard;
                         });
} // namespace
