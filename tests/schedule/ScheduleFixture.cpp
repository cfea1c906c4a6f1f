/*
 * Fixture helpers for the schedule tests, built on TavroTest. SetUp makes the Schedules and
 * SubSchedules folders and points Globals at them with channel "3", workstation "ws1" and video
 * state STOPPED. Other helpers write and read files, build twenty-field item lines and CR-ended
 * schedules, and fill and read the main window's CSchedList grid. errors() drops LoadFile reports.
 */
#include "tests/schedule/ScheduleFixture.h"

#include "console/Window1.h"
#include "core/Globals.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/PopupCell.h"
#include "schedule/StateCell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTreeWidget>

void ScheduleTest::SetUp()
{
    TavroTest::SetUp();
    QDir().mkpath(clipRoot() + QStringLiteral("/Schedules"));
    QDir().mkpath(clipRoot() + QStringLiteral("/SubSchedules"));
    QDir().mkpath(schedRoot() + QStringLiteral("/Schedules"));
    Globals &g = Globals::get();
    g.mybasepath = clipRoot();
    g.schedbasepath = schedRoot();
    g.channelid = QStringLiteral("3");
    g.mymac = QStringLiteral("ws1");
    g.videostate = QStringLiteral("STOPPED");
}

QString
ScheduleTest::writeFile(const QString &root, const QString &relative, const QByteArray &bytes)
{
    const QString path = root + QLatin1Char('/') + relative;
    // Parent folders are made first, so a test can name a nested path such as
    // "Schedules/Monday/1000".
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

QByteArray ScheduleTest::readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Twenty fields with the name in column 2, the location in 1, "I" plus the name in 9, and a
// 38-character automation string in 13.
QByteArray ScheduleTest::itemLine(const QString &name, const QString &location)
{
    QStringList fields(20);
    fields[1] = location;
    fields[2] = name;
    fields[3] = QStringLiteral("30");
    fields[5] = QStringLiteral("00:30.0");
    fields[7] = QStringLiteral("1");
    fields[9] = QStringLiteral("I") + name;
    fields[10] = QStringLiteral("0");
    fields[11] = QStringLiteral("0");
    fields[13] = QStringLiteral("00000000030000100000000000000000000000");
    return fields.join(QLatin1Char('\t')).toUtf8();
}

QByteArray ScheduleTest::schedule(const QByteArray &settings, const QList<QByteArray> &lines)
{
    // Each line, the settings line included, ends with CR.
    QByteArray bytes = settings + '\r';
    for (const QByteArray &line : lines) {
        bytes += line + '\r';
    }
    return bytes;
}

// Fills column 2 with the name and column 9 with "I" plus the name, the same columns itemLine
// sets.
void ScheduleTest::setRows(const QStringList &names)
{
    CustomCellListbox &grid = *w().CSchedList;
    grid.DeleteAllRows();
    for (const QString &name : names) {
        grid.AddRow();
        grid.setCell(grid.ListCount() - 1, 2, name);
        grid.setCell(grid.ListCount() - 1, 9, QStringLiteral("I") + name);
    }
}

QStringList ScheduleTest::column(int c) const
{
    QStringList texts;
    const CustomCellListbox &grid = *Window1::get().CSchedList;
    for (int r = 0; r < grid.ListCount(); ++r) {
        texts << grid.Cell(r, c);
    }
    return texts;
}

QStringList ScheduleTest::errors() const
{
    // The schedules name clips the tests do not make: playout skips each row and says so.
    QStringList errors = reportedErrors();
    errors.removeIf(
        [](const QString &e) { return e.startsWith(QLatin1String("Error: LoadFile ")); });
    return errors;
}

Window1 &ScheduleTest::w()
{
    return Window1::get();
}

// Gives the source popup's text before its first '-', then the rating of cells 16 to 18 ("?" where
// a cell is not a StateCell), joined by '|'. Empty when the row has no PopupCell source.
QString ScheduleTest::automationCells(int row)
{
    CustomCellListbox &grid = *w().CSchedList;
    const auto source =
        std::dynamic_pointer_cast<PopupCell>(grid.customCell(row, PlaylistColumn::SourceCell));
    if (!source) {
        return {};
    }
    QStringList shown{source->SelectedItem.section(QLatin1Char('-'), 0, 0)};
    for (int column = 16; column <= 18; ++column) {
        const auto cell = std::dynamic_pointer_cast<StateCell>(grid.customCell(row, column));
        shown << (cell ? cell->rating : QStringLiteral("?"));
    }
    return shown.join(QLatin1Char('|'));
}
