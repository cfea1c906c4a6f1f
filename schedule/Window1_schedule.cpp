#include "console/Window1.h"
#include "core/ClipCheck.h"
#include "core/Globals.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowCells.h"
#include "schedule/ScheduleFile.h"
#include "schedule/ScheduleReader.h"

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

// Replaces the playlist's rows by rows; a row whose line reaches the automation string gets its
// four automation cells.
void fillPlaylist(Window1 &w, const QVector<QStringList> &rows)
{
    CustomCellListbox &grid = *w.CSchedList;
    grid.DeleteAllRows();
    for (const QStringList &fields : rows) {
        const int row = grid.ListCount();
        grid.AddRow(fields.first());
        for (int c = 1; c < fields.size(); ++c) {
            grid.setCell(row, c, fields[c]);
        }
        if (fields.size() > PlaylistColumn::AutoString) {
            makeautomationcells(grid, row, fields[PlaylistColumn::AutoString]);
        }
    }
    grid.setListIndex(0);
    grid.setFocus();
}
} // namespace

// A load never empties the playlist on its own: a file that is missing or cannot be read is
// reported and the rows stay as they are, since the list may be on air (a relay "LOAD" or a reload
// of a file that has gone). The file is read and its sub-schedules expanded before any row changes,
// so the grid goes from the old schedule to the new one in one step.
void Window1::OpenSched(const QString &file, bool)
{
    openSchedule(file);
}

bool Window1::openSchedule(const QString &file)
{
    Globals &g = Globals::get();
    g.debugconsole(QStringLiteral("TAVRO DV: Openschedule start."));
    bool read = false;
    if (!file.isEmpty()) {
        const QString path = absolutePath(file);
        if (!QFileInfo(path).isFile()) {
            g.dodiserror(QStringLiteral("Error: OpenSched ") + path
                         + QStringLiteral(" not found; the playlist is unchanged"));
        } else {
            const ScheduleReader reader(
                g.mybasepath, Clock::current().now().date(), g.curschedtime, g.channelid);
            QString error;
            std::optional<ScheduleReader::Loaded> loaded = reader.load(path, &error);
            if (!loaded) {
                g.dodiserror(QStringLiteral("Error: OpenSched ") + path
                             + QStringLiteral(" openfile: ") + error);
                return false;
            }
            for (const QString &report : std::as_const(loaded->reports)) {
                g.dodiserror(report);
            }
            const QFileInfo info(path);
            cschedfolderitem = path;
            // The playlist now comes from this file: "Save Schedule" writes back to it.
            g.curfile = path;
            curschedule_lbl->setText(info.dir().dirName() + QLatin1Char(' ') + info.fileName());
            g.myschedprefs = loaded->settings;
            if (ScheduleFile::loopIsOn(loaded->settings)) {
                Loop_bt->setChecked(true);
            }
            fillPlaylist(*this, loaded->rows);
            read = true;
        }
    }
    additup(0);
    Showclipcount();
    CSchedList->setVisible(true);
    g.debugconsole(QStringLiteral("TAVRO DV: Openschedule end."));
    startClipCheck();
    return read;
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
