#include "info/SplashWin.h"

#include "core/App.h"
#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>

#include <utime.h>

class SplashWinTest : public TavroTest
{
};

TEST_F(SplashWinTest, ShowsTheVersionAndTheProgramsBuildDate)
{
    // The data folder changes whenever the program writes into it (the editor's scratch movie);
    // the date shown is the program's own, from when it was built.
    const QString data = Folders::application();
    QDir().mkpath(data);
    const QDateTime past(QDate(2001, 2, 3), QTime(4, 5));
    const utimbuf times{past.toSecsSinceEpoch(), past.toSecsSinceEpoch()};
    ASSERT_EQ(utime(QFile::encodeName(data).constData(), &times), 0);

    SplashWin &splash = SplashWin::get();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(
        splash.StaticText2->text(),
        QString("v%1.%2.%3").arg(App::MajorVersion).arg(App::MinorVersion).arg(App::BugVersion));
    const QDate built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date();
    EXPECT_EQ(splash.StaticText1->text(), QLocale().toString(built, QLocale::ShortFormat));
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
