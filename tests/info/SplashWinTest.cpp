#include "info/SplashWin.h"

#include "core/App.h"
#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <QFileInfo>
#include <QLocale>
#include <QTest>

class SplashWinTest : public TavroTest
{
};

TEST_F(SplashWinTest, ShowsTheVersionAndTheApplicationFolderDate)
{
    SplashWin &splash = SplashWin::get();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(
        splash.StaticText2->text(),
        QString("v%1.%2.%3").arg(App::MajorVersion).arg(App::MinorVersion).arg(App::BugVersion));
    const QDate modified = QFileInfo(Folders::application()).lastModified().date();
    EXPECT_EQ(splash.StaticText1->text(), QLocale().toString(modified, QLocale::ShortFormat));
}

TEST_F(SplashWinTest, AClickClosesItAndTheNextRequestMakesANewOne)
{
    SplashWin &first = SplashWin::get();
    first.show();
    QTest::mouseClick(&first, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_FALSE(SplashWin::exists());
    // Start-up's close after a click closes a new, hidden instance: nothing shows.
    SplashWin::get().close();
    EXPECT_FALSE(SplashWin::exists());
}
