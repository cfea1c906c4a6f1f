#pragma once

#include "platform/ListBoxModel.h"
#include "schedule/ScheduleFile.h"

#include <QDate>
#include <QFile>

#include <functional>
#include <memory>
#include <optional>

// Reads a schedule for the playlist: the file's item lines in order, each sub-schedule entry
// (location "Schedule") replaced by the item lines of its sub-schedule file. Sub-schedules lie at
// <clip root>/SubSchedules/<folder>/<date>.<time>.<channel>.<name>; folder and name come from the
// entry's clip name (first and last word) and must be plain names. One level of expansion: an
// entry inside a sub-schedule stays an item. Nothing here touches a widget.
//
// A schedule is read in slices (start, then step until it answers true), so that a long one never
// holds the event loop however slow the machine: a slice reads and parses a piece at a time, at
// least kLeastSliceBytes (unless the reading ends) and at most kSliceBytes, stopping in between
// once the pass's few milliseconds are spent (PassBudget). A file that does not read as a schedule,
// or a list of more than ScheduleFile::kMaxRows rows, is refused whole; a sub-schedule that cannot
// be read leaves its entry as a row and is reported.
class ScheduleReader
{
public:
    struct Loaded
    {
        // The schedule's own settings line; a sub-schedule's never replaces it.
        QString settings;
        // Each with the fields of its line, as many as the line holds.
        QVector<ListBoxModel::Row> rows;
        // Operator reports, in order: sub-schedule entries that could not be expanded, text that
        // was not UTF-8.
        QStringList reports;
    };

    // Bytes read and parsed in one slice at most: about 400 rows made ready for the playlist.
    static constexpr qint64 kSliceBytes = 64 * 1024;
    // Bytes a slice reads and parses whatever the time: about 100 rows, well under a millisecond;
    // a half hour's file is read in one slice.
    static constexpr qint64 kLeastSliceBytes = 16 * 1024;
    // Bytes read or parsed between two looks at the time.
    static constexpr qint64 kPieceBytes = 4 * 1024;

    // date: the day whose sub-schedules are read, taken once for the whole load; time: the
    // half-hour schedule name; channel: this station's channel id.
    ScheduleReader(QString clipRoot, QDate date, QString time, QString channel);
    ScheduleReader(ScheduleReader &&) noexcept;
    ScheduleReader &operator=(ScheduleReader &&) noexcept;
    ~ScheduleReader();

    // Has each row, as it is read, dressed for the list that takes it (the playlist gives its rows
    // their automation cells and running times), so that the list need not do it all at once.
    // before: the row above it in the list, none for the first.
    using Dress = std::function<void(ListBoxModel::Row &row, const ListBoxModel::Row *before)>;
    void dressRows(Dress dress);

    // Reads path whole in one call; nothing and the reason when it is refused.
    [[nodiscard]] std::optional<Loaded> load(const QString &path, QString *error);

    // Begins reading path; the reading is done by the steps.
    void start(const QString &path);
    // Reads and parses one slice more; true once the reading has ended (read or refused).
    bool step();
    // Once the reading has ended: the schedule, or nothing and the reason, phrased to follow the
    // file's path ("is not a schedule (...)").
    [[nodiscard]] std::optional<Loaded> take(QString *error);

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
    // One file being read: its bytes first, then its lines.
    struct Source
    {
        QString path;
        std::unique_ptr<QFile> file;
        qint64 size = 0; // at the open
        QByteArray bytes;
        bool complete = false; // every byte read
        char end = '\r';
        qsizetype pos = 0;
        int line = 0;
        bool utf8 = true;
        QStringList before; // the fields of the line read last
        // For a sub-schedule: its entry and the first row its items take.
        QStringList entry;
        qsizetype firstRow = 0;
    };

    // Each answers false when source has ended: read whole, or with the fault that ended it.
    [[nodiscard]] bool open(Source &source, QString *fault) const;
    [[nodiscard]] bool readSome(Source &source, qint64 *budget, QString *fault);
    [[nodiscard]] bool parseSome(Source &source, qint64 *budget, QString *fault);
    // Adds a row unless the list is full, which refuses the whole schedule.
    bool addRow(QStringList fields);
    void beginSub(const QStringList &entry);
    // A sub-schedule that cannot be read: its rows go and its entry stays, reported.
    void dropSub(const QString &why);
    void refuse(const QString &why);

    QString m_clipRoot;
    QDate m_date;
    QString m_time;
    QString m_channel;

    Source m_main;
    std::optional<Source> m_sub;
    Dress m_dress;
    Loaded m_loaded;
    bool m_done = false;
    QString m_error;
};
