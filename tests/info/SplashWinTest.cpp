#include "info/SplashWin.h"

#include "core/App.h"
#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

class SplashWinTest : public TavroTest
{
};

namespace {
// Sets a file's modification time for the life of the object, then puts the old one back exactly.
class FileTimeSet
{
public:
    FileTimeSet(const QString &path, const QDateTime &time)
        : m_path(QFile::encodeName(path))
    {
        m_set = ::stat(m_path.constData(), &m_old) == 0;
        const timespec times[2] = {{time.toSecsSinceEpoch(), 0}, {time.toSecsSinceEpoch(), 0}};
        m_set = m_set && ::utimensat(AT_FDCWD, m_path.constData(), times, 0) == 0;
    }

    ~FileTimeSet()
    {
        if (m_set) {
            const timespec times[2] = {m_old.st_atim, m_old.st_mtim};
            ::utimensat(AT_FDCWD, m_path.constData(), times, 0);
        }
    }

    bool set() const { return m_set; }

private:
    QByteArray m_path;
    struct stat m_old = {};
    bool m_set = false;
};
} // namespace

TEST_F(SplashWinTest, ShowsTheVersionAndTheDayTheProgramWasBuilt)
{
    // The data folder changes whenever the program writes into it (the editor's scratch movie),
    // the program's file when it is copied or touched: neither date is the build's.
    const QString data = Folders::application();
    QDir().mkpath(data);
    const QString program = QCoreApplication::applicationFilePath();
    // The program's file is this test binary's, which another run of this test may date back at
    // the same time (the window-manager group runs it beside the offscreen one): one at a time,
    // each putting back the time it found.
    QLockFile others(program + QStringLiteral(".times.lock"));
    ASSERT_TRUE(others.lock());
    const QDate linked = QFileInfo(program).lastModified().toUTC().date();
    const QDateTime past(QDate(2001, 2, 3), QTime(4, 5));
    const FileTimeSet dataTime(data, past);
    const FileTimeSet programTime(program, past);
    ASSERT_TRUE(dataTime.set() && programTime.set());

    SplashWin &splash = SplashWin::get();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(
        splash.StaticText2->text(),
        QString("v%1.%2.%3").arg(App::MajorVersion).arg(App::MinorVersion).arg(App::BugVersion));
    // The build that linked this program ran on that day, or began the day before.
    const QString shown = splash.StaticText1->text();
    EXPECT_TRUE(shown == QLocale().toString(linked, QLocale::ShortFormat)
                || shown == QLocale().toString(linked.addDays(-1), QLocale::ShortFormat))
        << shown.toStdString() << ", linked on " << linked.toString(Qt::ISODate).toStdString();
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
