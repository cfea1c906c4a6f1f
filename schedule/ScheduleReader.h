#pragma once

#include "schedule/ScheduleFile.h"

#include <QDate>

// Reads a schedule for the playlist: the file's item lines in order, each sub-schedule entry
// (location "Schedule") replaced by the item lines of its sub-schedule file. Sub-schedules lie at
// <clip root>/SubSchedules/<folder>/<date>.<time>.<channel>.<name>; folder and name come from the
// entry's clip name (first and last word) and must be plain names. One level of expansion: an
// entry inside a sub-schedule stays an item. Nothing here touches a widget.
class ScheduleReader
{
public:
    struct Loaded
    {
        // The schedule's own settings line; a sub-schedule's never replaces it.
        QString settings;
        QVector<QStringList> rows;
        // Operator reports, in order: sub-schedule entries that could not be expanded.
        QStringList reports;
    };

    // date: the day whose sub-schedules are read, taken once for the whole load; time: the
    // half-hour schedule name; channel: this station's channel id.
    ScheduleReader(QString clipRoot, QDate date, QString time, QString channel);

    // Reads path; nothing and the reason when the file cannot be read.
    [[nodiscard]] std::optional<Loaded> load(const QString &path, QString *error) const;

    // The sub-schedule file an entry's clip name names; nothing and the operator's report when the
    // entry names nothing valid or its folder or file is missing.
    [[nodiscard]] std::optional<QString> subSchedulePath(const QString &entry,
                                                         QString *report) const;

    // The date as it appears in sub-schedule file names: yyyy-MM-dd, the same on every system.
    static QString dateText(const QDate &date);
    // Whether name is one plain file name: not empty, not "." or "..", no "/" and no NUL.
    static bool isPlainName(const QString &name);
    // Whether an item line is a sub-schedule entry.
    static bool isSubScheduleEntry(const QStringList &fields);

private:
    void expand(const QStringList &entry, Loaded &loaded) const;

    QString m_clipRoot;
    QDate m_date;
    QString m_time;
    QString m_channel;
};
