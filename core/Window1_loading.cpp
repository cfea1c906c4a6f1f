#include "console/Window1.h"
#include "core/Globals.h"
#include "core/PlayoutMedia.h"
#include "core/SameText.h"
#include "core/VidIdleC.h"
#include "core/myappend.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowTimes.h"
#include "sync/Automation.h"

#include <QDir>
#include <QFileInfo>

using namespace PlaylistColumn;

namespace {

// Seconds of the live filler a piece, and of the countdown that closes a timed live event.
constexpr int kFillerPieceSeconds = 60;
constexpr int kCountdownSeconds = 10;

// A held live event: a live row of less than a second, which appends nothing.
bool isheld(const CustomCellListbox &grid, int row)
{
    const QString location = grid.Cell(row, Location);
    return (sameText(location, "Live") || sameText(location, "Live Hold"))
           && static_cast<int>(RowTimes::decimalValue(grid.Cell(row, Duration))) < 1;
}

} // namespace

void Window1::getnextfile()
{
    Globals &g = Globals::get();
    CustomCellListbox &grid = *CSchedList;
    // Find the current row again by its item id: rows may have moved above it.
    currow = findrow(curid, currow, currow);
    // The row left is marked when its item leaves the air (at the next item change), not now,
    // seconds before its end.
    const int last = grid.ListCount() - 1;
    if (currow >= last) {
        nextfile.clear();
        curid.clear();
        isgoing = false;
        return;
    }
    currow = std::max(currow, -1) + 1;
    const QString location = grid.Cell(currow, Location);
    if (sameText(location, "Live") || sameText(location, "Live Hold")) {
        g.nextthingtype = QStringLiteral("Live");
        nextfile = QStringLiteral("Live");
        curid = grid.Cell(currow, ItemId);
        curiddis->setText(curid);
        updateshowend(secondsleft());
        return;
    }
    g.nextthingtype = QStringLiteral("Clip");
    QString path;
    if (location.startsWith(QLatin1Char('/'))) {
        path = location;
    } else if (sameText(location, "Schedule")) {
        // A sub-schedule entry that was not expanded: nothing plays it.
        path = QDir(g.mybasepath).absoluteFilePath(QStringLiteral("I know this will fail"));
    } else {
        path = QDir(g.mybasepath)
                   .absoluteFilePath(location + QLatin1Char('/') + grid.Cell(currow, Name));
    }
    updateshowend(secondsleft());
    nextfile = path;
    nextfilename = grid.Cell(currow, Name);
    curid = grid.Cell(currow, ItemId);
    curiddis->setText(curid);
}

int Window1::findrow(const QString &itemId, int row, int notFound) const
{
    const CustomCellListbox &grid = *CSchedList;
    if (itemId.trimmed().isEmpty()) {
        return row >= 0 && row < grid.ListCount() ? row : notFound;
    }
    for (int r = 0; r < grid.ListCount(); ++r) {
        if (grid.Cell(r, ItemId).compare(itemId, Qt::CaseInsensitive) == 0) {
            return r;
        }
    }
    return notFound;
}

void Window1::queueautomation(int row, LoadResult result)
{
    Automation &a = Automation::get();
    if (!a.automationon || result == LoadResult::Cancelled) {
        return;
    }
    double base = 0;
    if (result == LoadResult::Loaded) {
        base = Globals::get().nextmoviebase;
    } else if (isheld(*CSchedList, row)) {
        base = static_cast<double>(PlayoutMedia::length());
    } else {
        return;
    }
    a.setautomation(CSchedList->Cell(row, AutoString), base);
    VidIdleC::wakerunning(); // its first event may come before the engine's next pass
}

bool Window1::loadinflight() const
{
    const auto &append = Globals::get().anappend;
    return append && append->isRunning();
}

void Window1::cancelload()
{
    Globals &g = Globals::get();
    if (loadinflight()) {
        // Keep the thread alive while it tells its caller.
        const std::shared_ptr<myappend> inFlight = g.anappend;
        inFlight->cancel();
    }
}

void Window1::asrunbookkeeping(double lengthSeconds)
{
    // The newest appended item; it becomes the item whose record is written when it goes on air
    // (the engine's item change), so an item appended that never airs is never booked.
    Globals &g = Globals::get();
    g.log_cdt = Clock::current().now();
    g.log_cdur = lengthSeconds;
    g.log_cname = g.nextmoviename;
}

void Window1::bookitemonair(const QString &status, const QDateTime &end)
{
    Globals &g = Globals::get();
    if (!g.log_lname.isEmpty()) {
        const QDateTime until = end.isValid() ? end : Clock::current().now();
        g.genasrun(g.log_ldt, Globals::asrunseconds(g.log_ldt, until), g.log_lname, status);
    }
    g.log_lname.clear();
}

void Window1::bookcutoff()
{
    if (engineRunning()) {
        Globals::get().mydvidle->catchup();
    }
    bookitemonair(QStringLiteral("ERR"));
}

void Window1::loadfile(const QString &file,
                       const QString &name,
                       double inPoint,
                       double outPoint,
                       bool isLive,
                       int liveSeconds,
                       LoadDone done)
{
    Globals &g = Globals::get();
    cancelload();
    // Every load that appends nothing counts towards a list in which nothing can be played, and
    // its row's time leaves what the list has to play.
    const qint64 rowFrames = rowframes(currow);
    done = [this, rowFrames, done = std::move(done)](LoadResult result) {
        if (result == LoadResult::Loaded) {
            failedloads = 0;
        } else if (result == LoadResult::NotLoaded) {
            ++failedloads;
            passover(Globals::get().programitems.skip(rowFrames));
        }
        done(result);
    };
    ProgramItem item{0, 0, QString(), QString(), curid, currow};
    item.listFrames = rowFrames;
    if (isLive) {
        item.kind = QStringLiteral("Live");
        done(loadlive(file, liveSeconds, std::move(item)) ? LoadResult::Loaded
                                                          : LoadResult::NotLoaded);
        return;
    }
    // The clip is the file named name in the folder of file.
    const QString folder = QFileInfo(file).absolutePath();
    const QString clip = Folders::findNoCase(folder, name);
    if (name.isEmpty() || !QFileInfo(clip).isFile()) {
        // Missing, or a folder where the clip should be: the row is passed over, and said so.
        g.debugconsole(QStringLiteral("TAVRO DV: Cannot play ") + file
                       + QStringLiteral(": no such clip file"));
        g.dodiserror(QStringLiteral("Error: LoadFile ") + file);
        done(LoadResult::NotLoaded);
        return;
    }
    myappend::Request request{clip, file, inPoint, outPoint};
    item.kind = QStringLiteral("Clip");
    auto finish = [this, clip, done, item](myappend::Outcome outcome) mutable {
        if (outcome == myappend::Outcome::Cancelled) {
            done(LoadResult::Cancelled);
            return;
        }
        if (outcome == myappend::Outcome::Failed) {
            done(LoadResult::NotLoaded);
            return;
        }
        Globals &g = Globals::get();
        numtracks->setText(QString::number(PlayoutMedia::trackCount()));
        g.nextmoviename = QFileInfo(clip).fileName();
        asrunbookkeeping(g.apoutpoint - g.apinpoint);
        item.name = g.nextmoviename;
        item.start = static_cast<qint64>(g.nextmoviebase);
        item.end = PlayoutMedia::length();
        g.programitems.add(std::move(item));
        done(LoadResult::Loaded);
    };
    g.anappend = std::make_shared<myappend>(std::move(request), std::move(finish));
    g.anappend->Run();
}

bool Window1::loadlive(const QString &file, int liveSeconds, ProgramItem item)
{
    Globals &g = Globals::get();
    const Automation &a = Automation::get();
    const QString source = QString::number(a.curprogram + 1);
    if (liveSeconds < 1) {
        // A held event appends nothing: playout pauses at the end of the item before it.
        g.nextmoviename = QStringLiteral("Live Source Hold ") + source;
        // Playout pauses at the end of the item before the hold: the one on air, or one still to
        // come when short items lie ahead.
        if (!g.programitems.holdAfterLast()) {
            g.pauseatend = true;
        }
        // A negative length from a bad row is a hold of 0 s too, so it never gets a record.
        asrunbookkeeping(0);
        return false;
    }
    const bool countdown = liveSeconds > kCountdownSeconds && a.usevidcountdown;
    const int fillSeconds = countdown ? liveSeconds - kCountdownSeconds : liveSeconds;
    if (!g.blackblock || (countdown && !g.countdown)) {
        g.debugconsole(QStringLiteral("TAVRO DV: the live filler or the countdown is not open"));
        g.dodiserror(QStringLiteral("Error: LoadFile ") + file);
        return false;
    }
    std::vector<std::pair<const Movie *, int>> pieces;
    for (int i = 0; i < fillSeconds / kFillerPieceSeconds; ++i) {
        pieces.emplace_back(g.blackblock.get(), kFillerPieceSeconds);
    }
    if (fillSeconds % kFillerPieceSeconds > 0) {
        pieces.emplace_back(g.blackblock.get(), fillSeconds % kFillerPieceSeconds);
    }
    if (countdown) {
        pieces.emplace_back(g.countdown.get(), kCountdownSeconds);
    }
    g.nextmoviebase = static_cast<double>(PlayoutMedia::length());
    for (const auto &[movie, seconds] : pieces) {
        QString error;
        if (!PlayoutMedia::appendSegment(*movie, 0, seconds, &error)) {
            g.debugconsole(QStringLiteral("TAVRO DV: live fill: ") + error);
            g.dodiserror(QStringLiteral("Error: LoadFile ") + file);
            return false;
        }
    }
    g.nextmoviename = QStringLiteral("Live Source ") + source;
    asrunbookkeeping(fillSeconds);
    item.name = g.nextmoviename;
    item.start = static_cast<qint64>(g.nextmoviebase);
    item.end = PlayoutMedia::length();
    g.programitems.add(std::move(item));
    return true;
}
