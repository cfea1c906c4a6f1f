/*
 * Runs the half-hour auto-load end to end: each test writes schedule files under the clip root's
 * Schedules/<day> folder, sets the fake clock near a boundary and runs the event loop with run(),
 * so the clock timer's tick does the load against the real controller and playout engine. The
 * checks read the shared Globals (video state, current schedule time, engine pointer, autoloading
 * flag) and the fixture's clip change log. SetUp therefore has to point the clip root into the
 * fixture's home and switch automatic mode on before any run.
 */
#include "core/VidIdleC.h"
#include "tests/core/PlayoutFixture.h"

#include <QFile>

using namespace PlaylistColumn;

// The half-hour auto-load through the clock timer, against the real controller and engine.
class AutoloadPlayoutTest : public PlayoutFixture
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        Globals::get().mybasepath = home() + QStringLiteral("/clips");
        w->Automode_bt->setChecked(true);
    }

    // A schedule file in the clip root's day folder, of the suite's clips.
    QString writeSchedule(const QString &day, const QString &name, const QStringList &clips)
    {
        // Every line, the leading "0" included, ends in a carriage return, and each row's 20
        // fields are tab-separated.
        QByteArray bytes = "0\r";
        for (const QString &clip : clips) {
            // Twenty empty fields up front keep every PlaylistColumn index used below in range.
            QStringList f(20);
            f[Location] = clipPath(clip);
            f[Name] = clip;
            // c2.dv is the one clip given a duration of 4, so the long schedules below are built
            // from repeats of it.
            f[Duration] =
                clip == QLatin1String("c2.dv") ? QStringLiteral("4") : QStringLiteral("3");
            f[ItemId] = QStringLiteral("I") + name + clip;
            f[AutoString] = QString(38, QLatin1Char('0'));
            bytes += f.join(QLatin1Char('\t')).toUtf8() + '\r';
        }
        const QString folder = Globals::get().mybasepath + QStringLiteral("/Schedules/") + day;
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Puts the clock just before 10:00 on Monday 2026-01-05.
    void beforeTen() { clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(9, 59, 58))); }
};

TEST_F(AutoloadPlayoutTest, AtTenTheSchedulePlaysFromStop)
{
    writeSchedule("Monday", "1000", {"c1.dv", "c3.dv"});
    beforeTen();
    // Playout must still be stopped after this run, which shows that nothing loads ahead of the
    // 10:00 tick.
    run(1000);
    EXPECT_EQ(Globals::get().videostate, "STOPPED");
    run(2000); // the first tick of 10:00
    EXPECT_EQ(Globals::get().videostate, "PLAYING");
    EXPECT_EQ(Globals::get().curschedtime, "1000");
    ASSERT_FALSE(changes().isEmpty());
    EXPECT_TRUE(changes().first().startsWith("c1.dv@"));
    EXPECT_TRUE(Globals::get().mydvidle && Globals::get().mydvidle->isRunning());
    EXPECT_FALSE(Globals::get().autoloading);
}

TEST_F(AutoloadPlayoutTest, AtTenThirtyTheNewScheduleTakesOverWhilePlaying)
{
    writeSchedule("Monday", "1000", {"c2.dv", "c2.dv", "c2.dv", "c2.dv", "c2.dv", "c2.dv"});
    writeSchedule("Monday", "1030", {"c3.dv", "c1.dv"});
    clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0)));
    // Opening 1000 and starting it by hand puts playout in mid-schedule before the clock reaches
    // the 10:30 boundary.
    w->OpenSched(Globals::get().mybasepath + "/Schedules/Monday/1000", true);
    w->dostartplay(false);
    clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 29, 58)));
    run(1000);
    // The engine pointer taken before the boundary lets the test check that the 1030 load reuses
    // it rather than creating another.
    const std::shared_ptr<VidIdleC> engine = Globals::get().mydvidle;
    // Notices from the 1000 playout are dropped, so the changes read after the boundary belong to
    // the 1030 load.
    notices.clear();
    run(2000);
    EXPECT_EQ(Globals::get().videostate, "PLAYING");
    ASSERT_FALSE(changes().isEmpty());
    EXPECT_TRUE(changes().first().startsWith("c3.dv@"));
    EXPECT_EQ(Globals::get().mydvidle, engine); // the running engine carries on
}

TEST_F(AutoloadPlayoutTest, WhilePausedReloadCurrentSchedGoesOnWithOneEngine)
{
    writeSchedule("Monday", "0930", {"c2.dv", "c2.dv", "c2.dv", "c2.dv", "c2.dv", "c2.dv"});
    beforeTen();
    w->OpenSched(Globals::get().mybasepath + "/Schedules/Monday/0930", true);
    w->dostartplay(false);
    run(500);
    w->dopause(true);
    const std::shared_ptr<VidIdleC> engine = Globals::get().mydvidle;
    ASSERT_TRUE(engine && engine->isRunning());
    // With the engine paused and no 1000 file, this policy reads 0930 again.
    w->noschedpop->setCurrentIndex(1); // "Reload Current Sched"; 1000 is missing

    run(2000);
    EXPECT_TRUE(console.contains("No schedule... what do do?"));
    EXPECT_EQ(Globals::get().videostate, "PLAYING");
    // After the reload the same engine is running again, and the list still holds the six rows of
    // 0930.
    EXPECT_EQ(Globals::get().mydvidle, engine);
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(w->CSchedList->ListCount(), 6);
}
