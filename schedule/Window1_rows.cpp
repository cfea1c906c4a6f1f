#include "console/Window1.h"
#include "core/Globals.h"
#include "platform/DialogService.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/RowCells.h"
#include "schedule/RowTimes.h"
#include "schedule/ScheduleFile.h"

#include <QFileInfo>

using namespace PlaylistColumn;

namespace {
// The clip chooser of the row builders; empty when the operator cancels.
QString askforclip()
{
    return DialogService::current().openFile(
        QStringLiteral("Choose a DV clip..."),
        QStringLiteral("DV and QuickTime movies (*.dv *.dif *.mov *.qt *.moov)"),
        Globals::get().mybasepath);
}

// A file name in a message, its TAB, CR and LF shown rather than obeyed.
QString shown(const QString &file)
{
    return ScheduleFile::visibleText(QFileInfo(file).absoluteFilePath());
}
} // namespace

// The row keeps what it held until a whole new item is there to replace it.
void Window1::dosetfile(int row, const QString &file)
{
    if (row < 0) {
        return;
    }
    const QString path = file.isEmpty() ? askforclip() : file;
    if (path.isEmpty()) {
        return;
    }
    QString error;
    const std::optional<NewItem> item = clipitem(path, &error);
    if (!item) {
        Globals::get().dodiserror(QStringLiteral("dosetfile error ") + shown(path)
                                  + QStringLiteral(": ") + error);
        return;
    }
    fillnewitem(*CSchedList, row, *item);
    additup(row);
}

void Window1::insertitem(int row, const NewItem &item)
{
    CustomCellListbox &grid = *CSchedList;
    grid.InsertRow(row);
    fillnewitem(grid, row, item);
    grid.setListIndex(row);
    additup(row);
    Showclipcount();
}

bool Window1::insertclip(int row, const QString &file)
{
    const QString path = file.isEmpty() ? askforclip() : file;
    if (path.isEmpty()) {
        return false;
    }
    QString error;
    const std::optional<NewItem> item = clipitem(path, &error);
    if (!item) {
        Globals::get().dodiserror(QStringLiteral("Error Inserting row ") + shown(path)
                                  + QStringLiteral(": ") + error);
        return false;
    }
    insertitem(row, *item);
    return true;
}

void Window1::additup(int fromRow)
{
    CustomCellListbox &grid = *CSchedList;
    const int start = std::max(fromRow, 0);
    double total = start == 0 ? 0 : RowTimes::decimalValue(grid.Cell(start - 1, RunningEnd));
    RowTimes::ShortText lastText;
    // Written through the rows and redrawn once: a long list is recomputed from an early row. A
    // text already right (a schedule read back as it was saved) is left as it is.
    ListBoxModel &rows = grid.model();
    const auto write = [&rows](int row, int column, const RowTimes::ShortText &text) {
        if (rows.Cell(row, column) != text.view()) {
            rows.setCell(row, column, text.view());
        }
    };
    for (int i = start; i < rows.ListCount(); ++i) {
        const RowTimes::RunningEnd end = RowTimes::runningEnd(total, rows.Cell(i, Duration));
        total = end.seconds;
        lastText = end.display;
        write(i, RunningEnd, end.decimal);
        write(i, RunningEndText, end.display);
    }
    grid.viewport()->update();
    TotalSchedTime->setText(lastText.view().left(std::max<qsizetype>(lastText.size - 2, 0)));
    Globals::get().mytotaltrt = total;
    // At rest, the clocks show the list as it now stands, as they do for a list loaded.
    if (playoutatrest()) {
        showstoppedclocks();
    }
}

void Window1::shiftup(int row)
{
    if (row <= 0 || row >= CSchedList->ListCount()) {
        return;
    }
    moveplaylistrow(row, row - 1);
    if (currow == row) {
        currow = row - 1;
    } else if (currow == row - 1) {
        currow = row;
    }
    additup(row - 1);
}

void Window1::shiftdown(int row)
{
    if (row < 0 || row >= CSchedList->ListCount() - 1) {
        return;
    }
    moveplaylistrow(row, row + 1);
    if (currow == row) {
        currow = row + 1;
    } else if (currow == row + 1) {
        currow = row;
    }
    additup(row);
}

void Window1::moveplaylistrow(int from, int to)
{
    // One step, so the engine never reads the current or next row half moved. The moved row's
    // cells are built anew from its automation string; column 13 keeps its text.
    CSchedList->model().MoveRow(from, to);
    makeautomationcells(*CSchedList, to, CSchedList->Cell(to, AutoString));
    CSchedList->setListIndex(to);
    CSchedList->viewport()->update();
}

QString Window1::getfilelength(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile()) {
        return {};
    }
    // The pattern "##.00": two decimals, no leading zero before the point.
    QString text = QString::number(static_cast<double>(info.size()) / 3000.0, 'f', 2);
    if (text.startsWith(QLatin1String("0."))) {
        text.remove(0, 1);
    }
    return text;
}

QString Window1::framestotc(double frames)
{
    const qint64 perSecond = static_cast<qint64>(Globals::get().fps);
    if (videodatarate <= 0 || perSecond <= 0) {
        Globals::get().dodiserror(QStringLiteral("Error Framestotc"));
        return {};
    }
    const qint64 n = static_cast<qint64>(frames / videodatarate);
    return QStringLiteral("%1:%2:%3")
        .arg(n / 1800, 2, 10, QLatin1Char('0'))
        .arg((n % 1800) / perSecond, 2, 10, QLatin1Char('0'))
        .arg(n % perSecond, 2, 10, QLatin1Char('0'));
}
