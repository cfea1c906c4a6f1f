#pragma once

#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class Window1;

// A station's folders in the test's home: the clip root (with "Schedules" and "SubSchedules") and
// the schedule root, both set in Globals; the main window made; helpers to write schedule files
// and to read the whole playlist back.
class ScheduleTest : public TavroTest
{
protected:
    void SetUp() override;

    QString clipRoot() const { return home() + QStringLiteral("/clips"); }

    QString schedRoot() const { return home() + QStringLiteral("/scheds"); }

    // Writes bytes to root/relative, making its folders.
    static QString writeFile(const QString &root, const QString &relative, const QByteArray &bytes);
    static QByteArray readFile(const QString &path);

    // One item line of 20 fields: clip name and duration, the rest plain.
    static QByteArray itemLine(const QString &name,
                               const QString &location = QStringLiteral("Commercials"));
    // A schedule file: the settings line, then the lines, each ended by CR.
    static QByteArray schedule(const QByteArray &settings, const QList<QByteArray> &lines);

    // Fills the playlist with rows named by their clip names (column 2), item ids "I<name>".
    void setRows(const QStringList &names);
    // Column c of every row.
    QStringList column(int c) const;
    // The errors reported to the operator, in order, but for playout's skips of rows.
    QStringList errors() const;
    // What a row's four automation cells show: "source|keyer|logos|GPIs", empty without cells.
    QString automationCells(int row);

    Window1 &w();
};
