// Renders the main window offscreen with a few playlist rows, with automation off and on, into
// PNG files, and once more as it looks on air: tavrodv_console_screenshot <folder>.
#include "console/Colorbar.h"
#include "console/Window1.h"
#include "console/audiometer.h"
#include "core/Globals.h"
#include "schedule/ButtonsOptCell.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PopupCell.h"
#include "schedule/blockcolorcell.h"
#include "sync/Automation.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

namespace {
// One playlist row: text cells plus a 38-character automation string that fill slices by position
// into the custom cells.
struct Row
{
    const char *path;
    const char *name;
    const char *duration;
    const char *trt;
    const char *status;
    const char *automation;
};

const Row kRows[] = {
    {"/clips/Promos/station-id.dv",
     "station-id.dv",
     "00:30.0",
     "00:30.0",
     "1",
     "00000000030000101000000000100000000000"},
    {"/clips/Packages/news.dv",
     "news.dv",
     "12:04.2",
     "12:34.2",
     "1",
     "00000000010010000000000000011000000000"},
    {"Live",
     "Live Event Timed",
     "05:00.0",
     "17:34.2",
     "3",
     "00000000050000000000000000000000000000"},
    {"/clips/Commercials/spot-17.dv",
     "spot-17.dv",
     "00:30.0",
     "18:04.2",
     "0",
     "00000000000011100000000000000001000000"},
    {"/clips/Promos/weather.dv",
     "weather.dv",
     "02:15.5",
     "20:19.7",
     "2",
     "00000000000000000000000000000000000000"},
};

// The grid is cleared first, so repeated shots never stack rows.
void fill(Window1 &window)
{
    CustomCellListbox &grid = *window.CSchedList;
    grid.DeleteAllRows();
    for (const Row &row : kRows) {
        // The count taken before AddRow is the index of the new row.
        const int r = grid.ListCount();
        grid.AddRow();
        grid.setCell(r, 1, QString::fromUtf8(row.path));
        grid.setCell(r, 2, QString::fromUtf8(row.name));
        grid.setCell(r, 5, QString::fromUtf8(row.duration));
        grid.setCell(r, 6, QString::fromUtf8(row.trt));
        grid.setCell(r, 7, QString::fromUtf8(row.status));
        const QString a = QString::fromUtf8(row.automation);
        grid.setCell(r, 13, a);
        // The custom cells take slices of the automation string: characters 8 to 9, 12 to 13, 14
        // to 23 and 26 to 33. For the first row, "03" becomes PopupCell(3).
        grid.setCustomCell(r, 15, std::make_shared<PopupCell>(a.mid(8, 2).toInt()));
        grid.setCustomCell(r, 16, std::make_shared<blockcolorcell>(a.mid(12, 2), 13));
        grid.setCustomCell(r, 17, std::make_shared<ButtonsOptCell>(a.mid(14, 10), 15));
        grid.setCustomCell(r, 18, std::make_shared<blockcolorcell>(a.mid(26, 8), 27));
    }
    // Rows 0 and 1 get marks in column 0; row 1 gets the mark that playout puts on the current
    // row, and row 2 is selected.
    grid.setCell(0, 0, QStringLiteral("✔"));
    grid.setCell(1, 0, QStringLiteral("➤"));
    grid.setListIndex(2);
    window.Showclipcount();
    window.curschedule_lbl->setText(QStringLiteral("Monday 1830"));
    window.TotalSchedTime->setText(QStringLiteral("00:20:19"));
    window.current_lbl->setText(QStringLiteral("news.dv"));
    window.playprogress->value = 62;
    // The meter gets an empty track list before its levels are set; update() then repaints it with
    // 120 and 40.
    window.audiometerdis->initeq(QVector<std::shared_ptr<MeterTrack>>());
    window.audiometerdis->l = 120;
    window.audiometerdis->r = 40;
    window.audiometerdis->update();
}

// The controls playout shows and fills while an item is on air.
void onAir(Window1 &window)
{
    for (QWidget *shown : std::initializer_list<QWidget *>{window.PAUSE_BT,
                                                           window.STOP_BT,
                                                           window.Pauseend_bt,
                                                           window.ctime_lbl,
                                                           window.dtime_lbl,
                                                           window.mtime_lbl}) {
        shown->show();
    }
    window.ctime_lbl->setText(QStringLiteral("00:03.4"));
    window.dtime_lbl->setText(QStringLiteral("08:35.2"));
    window.mtime_lbl->setText(QStringLiteral("12:04.2"));
    window.backtime_lbl->setText(QStringLiteral("00:19:02"));
    window.Showends_lbl->setText(QStringLiteral("21:10:19 UTC"));
    window.Loop_bt->setChecked(true);
}

// Rebuilds everything for one shot: both singletons are reset and the window is destroyed, so
// Window1::get() builds a fresh window under the chosen automation setting.
bool shoot(const QString &folder, const QString &name, bool automation, bool playing = false)
{
    Globals::reset();
    Automation::reset();
    Globals::get().gridfontsize = 12;
    // Thirteen switch labels: Server, then Input #1 to Input #12.
    QStringList labels{QStringLiteral("Server")};
    for (int i = 1; i <= 12; ++i) {
        labels.append(QStringLiteral("Input #") + QString::number(i));
    }
    Automation::get().switchlabels = labels;
    Automation::get().automationon = automation;
    Window1::destroy();
    Window1 &window = Window1::get();
    if (!automation) {
        // Twenty widths; the third is 750 - 125 = 625, so the visible columns sum to 25 + 625 + 75
        // + 75 = 800.
        window.CSchedList->setColumnWidths(
            QStringLiteral("25,0,%1,0,0,75,75,0,0,0,0,0,0,0,0,0,0,0,0,0").arg(750 - 125));
    } else {
        // With automation on, columns 15 to 18 get headings and widths, and the window is widened
        // to 950 to hold them.
        const char *headings[] = {"Source", "K", "Logos", "GPIs"};
        const int widths[] = {100, 35, 290, 110};
        for (int i = 0; i < 4; ++i) {
            window.CSchedList->setHeading(15 + i, QString::fromUtf8(headings[i]));
            window.CSchedList->setColumnWidthActual(15 + i, widths[i]);
        }
        window.resize(950, window.height());
    }
    window.sizecolumns();
    fill(window);
    if (playing) {
        onAir(window);
    }
    window.show();
    // Lets pending layout and paint events run so the grab shows the finished window.
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name);
    // If the save fails, the path is reported on stderr and the shot returns false.
    if (!window.grab().save(path)) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, because the platform plugin is chosen during that
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    // && stops at the first failed shot, so the later files are not written and the exit code is
    // 1.
    const bool ok = shoot(folder, QStringLiteral("main-window.png"), false)
                    && shoot(folder, QStringLiteral("main-window-automation.png"), true)
                    && shoot(folder, QStringLiteral("playing.png"), false, true);
    // The window is destroyed while the QApplication still exists.
    Window1::destroy();
    return ok ? 0 : 1;
}
