#include "console/Window1.h"
#include "core/ClipCheck.h"
#include "core/Globals.h"
#include "core/SameText.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowCells.h"
#include "schedule/ScheduleFile.h"
#include "schedule/ScheduleReader.h"
#include "schedule/ScheduleReaderQueue.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kSavePrompt = QStringLiteral("Choose a location and name for your schedule.");
// Schedule files have no extension; the plain-text types are offered beside them.
const QString kOpenFilter =
    QStringLiteral("Schedules (*);;Text files (*.txt *.text *.asc *.ascii)");

QString absolutePath(const QString &file)
{
    return QFileInfo(file).absoluteFilePath();
}

// One console line for a save that had to blank TABs, CRs or LFs, naming the first few cells
// (rows and columns counted from 0, as the grid counts them).
void reportblanked(const QString &path, const QVector<ScheduleFile::BlankedCell> &blanked)
{
    constexpr int kNamed = 5;
    QStringList cells;
    for (const ScheduleFile::BlankedCell &cell : blanked.mid(0, kNamed)) {
        cells << (cell.row < 0 ? QStringLiteral("the settings line")
                               : QStringLiteral("row %1 column %2").arg(cell.row).arg(cell.column));
    }
    if (blanked.size() > kNamed) {
        cells << QStringLiteral("%1 more").arg(blanked.size() - kNamed);
    }
    Globals::get().debugconsole(
        QStringLiteral("TAVRO DV: Saving Sched ") + path + QStringLiteral(": a TAB, CR or LF in ")
        + cells.join(QStringLiteral(", "))
        + QStringLiteral(" was saved as a blank, so each row stays one line"));
}

// Replaces the playlist's rows by rows (their automation cells made as they were read) in one step;
// the rows given up are freed over the next passes.
void fillPlaylist(Window1 &w, QVector<ListBoxModel::Row> rows)
{
    QVector<ListBoxModel::Row> old = w.CSchedList->setRows(std::move(rows));
    const bool giveBack = ListBoxModel::worthGivingBack(old.size());
    w.scheduleReads->dispose(std::move(old), giveBack);
    w.CSchedList->setListIndex(0);
    w.CSchedList->setFocus();
}

// Where the playlist becomes a schedule read, or stays as it is, reported, when the file was
// missing or refused. Answers whether it was read.
bool takeSchedule(Window1 &w,
                  const QString &path,
                  std::optional<ScheduleReader::Loaded> loaded,
                  const QString &error)
{
    Globals &g = Globals::get();
    const QFileInfo info(path);
    if (path.isEmpty()) {
        loaded.reset(); // no file at all: nothing changes, nothing is reported
    } else if (!info.isFile()) {
        loaded.reset();
        g.dodiserror(QStringLiteral("Error: OpenSched ") + path
                     + QStringLiteral(" not found; the playlist is unchanged"));
    } else if (!loaded) {
        g.dodiserror(QStringLiteral("Error: OpenSched ") + path + QLatin1Char(' ') + error
                     + QStringLiteral("; the playlist is unchanged"));
    }
    const bool read = loaded.has_value();
    if (loaded) {
        for (const QString &report : std::as_const(loaded->reports)) {
            g.dodiserror(report);
        }
        w.cschedfolderitem = path;
        // The playlist now comes from this file: "Save Schedule" writes back to it.
        g.curfile = path;
        w.curschedule_lbl->setText(info.dir().dirName() + QLatin1Char(' ') + info.fileName());
        g.myschedprefs = loaded->settings;
        if (ScheduleFile::loopIsOn(loaded->settings)) {
            w.Loop_bt->setChecked(true);
        }
        fillPlaylist(w, std::move(loaded->rows));
    }
    // Rows read came with their running times, worked out as they were read: a long list is not
    // gone through again here, only its last row, whose running end is the total shown.
    w.additup(read ? std::max(0, w.CSchedList->ListCount() - 1) : 0);
    w.Showclipcount();
    w.CSchedList->setVisible(true);
    g.debugconsole(QStringLiteral("TAVRO DV: Openschedule end."));
    // Every row at once: a missing clip shows before it can reach air.
    startClipCheck(ClipCheckPace::Prompt);
    return read;
}
} // namespace

void Window1::OpenSched(const QString &file, bool)
{
    openSchedule(file);
}

// Every schedule the playlist takes comes this way: relay "LOAD", the chooser, the auto-load,
// "Open Schedule...", reload. A load never empties the playlist on its own: a file that is missing
// or does not read as a schedule is reported and the rows stay as they are, since the list may be
// on air. The file is read and its sub-schedules expanded before any row changes, so the grid goes
// from the old schedule to the new one in one step.
void Window1::openSchedule(const QString &file, std::function<void(bool read)> then)
{
    Globals &g = Globals::get();
    g.debugconsole(QStringLiteral("TAVRO DV: Openschedule start."));
    if (!scheduleReads) {
        scheduleReads = std::make_shared<ScheduleReaderQueue>();
    }
    const QString path = file.isEmpty() ? QString() : absolutePath(file);
    ScheduleReader reader(g.mybasepath, Clock::current().now().date(), g.curschedtime, g.channelid);
    reader.dressRows([grid = CSchedList](ListBoxModel::Row &row, const ListBoxModel::Row *before) {
        makeautomationcells(row, *grid);
        makerunningend(row, before);
    });
    scheduleReads->read(
        path,
        std::move(reader),
        [this, path, then = std::move(then)](std::optional<ScheduleReader::Loaded> loaded,
                                             const QString &error) {
            const bool read = takeSchedule(*this, path, std::move(loaded), error);
            if (then) {
                then(read);
            }
            // Playing, the engine counts the new list down; stopped (and not started by then),
            // the clocks show it at once.
            if (read && sameText(Globals::get().videostate, "STOPPED") && !loadinflight()) {
                showstoppedclocks();
            }
        });
}

bool Window1::scheduleReading() const
{
    return scheduleReads && scheduleReads->busy();
}

void Window1::SaveSched()
{
    const QString file = Globals::get().curfile;
    if (file.isEmpty()) {
        saveschedas();
    } else {
        writesched(file);
    }
}

void Window1::saveschedas()
{
    // The dialog starts beside the playlist's schedule; with none, in the schedule root's
    // "Schedules" folder, where the chooser lists them.
    const Globals &g = Globals::get();
    QString start = g.curfile.isEmpty() ? QString() : QFileInfo(g.curfile).absolutePath();
    if (!QFileInfo(start).isDir()) {
        const QString schedules = QDir(g.schedbasepath).filePath(QStringLiteral("Schedules"));
        start = !g.schedbasepath.isEmpty() && QFileInfo(schedules).isDir() ? schedules
                                                                           : g.schedbasepath;
    }
    writesched(DialogService::current().saveFile(kSavePrompt, QStringLiteral("Save"), start, this));
}

void Window1::writesched(const QString &file)
{
    if (file.isEmpty()) {
        return;
    }
    Globals &g = Globals::get();
    const QString path = absolutePath(file);
    g.curfile = path;
    QString error;
    QVector<ScheduleFile::BlankedCell> blanked;
    const QByteArray bytes = ScheduleFile::compose(g.myschedprefs, CSchedList->model(), &blanked);
    if (!blanked.isEmpty()) {
        reportblanked(path, blanked);
    }
    if (!ScheduleFile::write(path, bytes, &error)) {
        g.dodiserror(QStringLiteral("Error: Saving Sched ") + path + QStringLiteral(": ") + error);
    }
}

void Window1::setschedprefs() {}

void Window1::manopensched()
{
    Globals &g = Globals::get();
    const QString schedules = g.mybasepath + QStringLiteral("/Schedules");
    const QString start =
        !g.mybasepath.isEmpty() && QFileInfo(schedules).isDir() ? schedules : QString();
    const QString file = DialogService::current().openFile(
        QStringLiteral("Select a Shedule file"), kOpenFilter, start);
    if (file.isEmpty()) {
        return;
    }
    if (QFileInfo::exists(file)) {
        OpenSched(file, true);
    }
}
