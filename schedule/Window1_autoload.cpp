#include "console/Window1.h"
#include "core/Globals.h"
#include "core/SameText.h"
#include "platform/Clock.h"
#include "schedule/CustomCellListbox.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {
enum class NoSchedule { KeepPlayingCurrent = 0, ReloadCurrentSched = 1, LoadHourBefore = 2 };

// The day folder of the day offset days from today: n = weekday (1 Sunday ... 7 Saturday) +
// offset, with 0 the Saturday before and 8 the Sunday after; any other n names no day.
QString dayName(const QDate &today, int offset)
{
    static const char *const kDays[] = {"Saturday",
                                        "Sunday",
                                        "Monday",
                                        "Tuesday",
                                        "Wednesday",
                                        "Thursday",
                                        "Friday",
                                        "Saturday",
                                        "Sunday"};
    const int n = today.dayOfWeek() % 7 + 1 + offset;
    return n >= 0 && n <= 8 ? QString::fromLatin1(kDays[n]) : QString();
}

// The half-hour schedule name: the two-digit hour, then "00" before minute 30 and "30" after.
QString halfHourName(int hour, int minute)
{
    return QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'))
           + (minute < 30 ? QStringLiteral("00") : QStringLiteral("30"));
}

bool isPlaying()
{
    return sameText(Globals::get().videostate, "PLAYING");
}

// The half hour's schedule is missing: the operator's choice in noschedpop decides.
// Day and time of the loaded schedule stay as they were.
void applyNoSchedulePolicy(Window1 &w, const QDateTime &now, const QDir &schedules)
{
    Globals &g = Globals::get();
    const auto goOn = [&w](bool) {
        if (w.CSchedList->ListCount() > 0) {
            w.doplay(-1, !isPlaying(), false);
        }
    };
    switch (static_cast<NoSchedule>(w.noschedpop->currentIndex())) {
    case NoSchedule::KeepPlayingCurrent:
        if (w.CSchedList->ListCount() > 0 && !isPlaying()) {
            w.CSchedList->setListIndex(-1);
            w.dostartplay(false);
        }
        break;
    case NoSchedule::ReloadCurrentSched:
        w.openSchedule(w.cschedfolderitem, goOn);
        break;
    case NoSchedule::LoadHourBefore: {
        const int hour = now.time().hour();
        const QString day = dayName(now.date(), hour == 0 ? -1 : 0);
        const QString name = halfHourName(hour == 0 ? 23 : hour - 1, now.time().minute());
        if (!QFileInfo(schedules.filePath(day)).isDir()) {
            g.dodiserror(QStringLiteral("Error autoloading next schedule ") + day
                         + QStringLiteral(" folder does not exist."));
            break;
        }
        const QString file = schedules.filePath(day + QLatin1Char('/') + name);
        if (QFileInfo(file).isFile()) {
            w.openSchedule(file, goOn);
        } else {
            goOn(false);
        }
        break;
    }
    }
}

// Loads the half hour's schedule as the one of day and name, then runs then with whether it was
// read; when the file is missing or cannot be read, the list on air stays the schedule of its own
// day and time.
void loadHalfHour(Window1 &w,
                  const QString &file,
                  const QString &day,
                  const QString &name,
                  std::function<void(bool loaded)> then)
{
    Globals &g = Globals::get();
    if (!QFileInfo(file).isFile()) {
        then(false);
        return;
    }
    g.debugconsole(QStringLiteral("Schedule file exists"));
    const QString previousDay = std::exchange(g.curschedday, day);
    const QString previousTime = std::exchange(g.curschedtime, name);
    g.debugconsole(QStringLiteral("Attempting load file"));
    w.openSchedule(file, [previousDay, previousTime, then = std::move(then)](bool loaded) {
        Globals &g = Globals::get();
        g.debugconsole(QStringLiteral("Post load file"));
        if (!loaded) {
            g.curschedday = previousDay;
            g.curschedtime = previousTime;
        }
        then(loaded);
    });
}

// Starts the playlist just loaded from its first row, whatever playout was doing.
void startFromTheTop(Window1 &w)
{
    Globals &g = Globals::get();
    if (w.CSchedList->ListCount() == 0) {
        return;
    }
    const bool playing = isPlaying();
    g.debugconsole(playing ? QStringLiteral("Currently Playing")
                           : QStringLiteral("Currently not playing"));
    w.CSchedList->setListIndex(-1);
    g.debugconsole(playing ? QStringLiteral("Attempting restart during play")
                           : QStringLiteral("Attempting restart from stop"));
    w.dostartplay(false);
}
} // namespace

void Window1::autoload()
{
    Globals &g = Globals::get();
    const QDateTime now = Clock::current().now();
    const QString day = dayName(now.date(), 0);
    g.autoloading = true;
    const QString name = halfHourName(now.time().hour(), now.time().minute());
    g.debugconsole(QStringLiteral("Attempting to autoload schedule ") + day + QLatin1Char(' ')
                   + name.left(2));
    if (g.mybasepath.isEmpty()) {
        g.autoloading = false;
        g.dodiserror(QStringLiteral("Error autoloading next schedule ") + day);
        return;
    }
    const QDir schedules(g.mybasepath + QStringLiteral("/Schedules"));
    if (!QFileInfo(schedules.filePath(day)).isDir()) {
        g.dodiserror(QStringLiteral("Error autoloading next schedule ") + day
                     + QStringLiteral(" folder does not exist."));
    } else {
        g.debugconsole(QStringLiteral("Schedule path (day) is valid"));
        const QString file = schedules.filePath(day + QLatin1Char('/') + name);
        g.debugconsole(QStringLiteral("Schedule path (all) is valid"));
        // A long schedule is read over later passes while the engine plays on; the rest of the run
        // follows once it is in.
        loadHalfHour(*this, file, day, name, [this, now, schedules](bool loaded) {
            Globals &g = Globals::get();
            g.autoloading = true;
            if (loaded) {
                startFromTheTop(*this);
            } else {
                g.debugconsole(QStringLiteral("No schedule... what do do?"));
                applyNoSchedulePolicy(*this, now, schedules);
            }
            g.autoloading = false;
            Showclipcount();
        });
        g.autoloading = false;
        return;
    }
    g.autoloading = false;
    Showclipcount();
}

QString Window1::whatdayisit(int offset)
{
    return dayName(Clock::current().now().date(), offset);
}
