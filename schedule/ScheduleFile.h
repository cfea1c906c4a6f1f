#pragma once

#include "schedule/PlaylistColumns.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>

class ListBoxModel;

// What a schedule file holds: its settings line, kept whole, and the fields of each item line.
struct ScheduleText
{
    QString settings;
    // One entry a line after the settings line; each holds 1 to ScheduleFile::kColumns fields.
    QVector<QStringList> lines;
    // False when the bytes were not all UTF-8: what was not is read as U+FFFD.
    bool utf8 = true;
};

// The schedule-file format that the player shares with the scheduler: UTF-8 text, every line
// ended by CR; line 0 holds the schedule's settings and is carried whole; each further line is one
// playlist item of 20 TAB-separated fields, field i being grid column i-1. No widget is involved,
// so the playlist, the tests and the benchmark all use this one reader and writer.
//
// Line ends: a CR ends a line; an LF right after a CR belongs to that line end (a CR LF file), any
// other LF is text. A file without any CR is read as LF-ended. A last line without its line end is
// read too; what follows the last line end is a line only when it holds something.
class ScheduleFile
{
public:
    static constexpr int kColumns = PlaylistColumn::Count;
    // A day of 5,000 items is well under 1 MiB; anything past this is not a schedule (a movie
    // chosen by mistake) and is refused before it is read into memory.
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    // The longest playlist the player takes, sub-schedules expanded. A half-hour file holds tens
    // of rows and a day a few thousand; a list past this is refused, not read.
    static constexpr int kMaxRows = 20000;

    // Splits file bytes into the settings line and item lines. Fields past the 20th stay,
    // TAB-joined, in the last column, so that writing the line back gives the same bytes.
    static ScheduleText parse(const QByteArray &bytes);

    // ---- Reading a line at a time (the reader takes a long file in slices) ----
    // The byte that ends the lines of bytes: CR, or LF in a file without any CR.
    static char lineEnd(QByteArrayView bytes);
    // The line that begins at *pos, without its line end; *pos moves past its end. False at the end
    // of bytes.
    static bool nextLine(QByteArrayView bytes, char end, qsizetype *pos, QByteArrayView *line);
    // The fields of an item line; *utf8 is cleared when its bytes are not all UTF-8. A field equal
    // to the same field of before (the line read last) shares its text: lines of a schedule
    // repeat most of their fields, and a long list then holds each such text once.
    static QStringList fields(QByteArrayView line, bool *utf8, const QStringList *before = nullptr);
    // Text of a line read whole (the settings line); *utf8 as above.
    static QString text(QByteArrayView line, bool *utf8);
    // Why a line keeps the file from reading as a schedule, for the operator; empty when it is a
    // schedule's line. A schedule is text (no NUL or other control character but TAB) and each
    // item line that holds anything holds TAB-separated fields. number counts lines from 0, the
    // settings line.
    static QString lineFault(QByteArrayView line, int number);
    // Why a file whose lines all read well is no schedule still: it is empty, or it does not end
    // its settings line.
    static QString fileFault(QByteArrayView bytes, char end);

    // Where compose put a blank for a TAB, CR or LF: row -1 is the settings line.
    struct BlankedCell
    {
        int row = 0;
        int column = 0;
    };

    // The bytes of a schedule: the settings line, then each row's first kColumns cells joined by
    // TAB, every line ended by CR, so a file always has one line a row and kColumns fields a
    // line. A TAB, CR or LF inside a cell (a CR or LF in the settings line, whose TABs separate
    // its fields) goes out as a blank; blanked lists those cells.
    static QByteArray compose(const QString &settings,
                              const ListBoxModel &rows,
                              QVector<BlankedCell> *blanked = nullptr);
    // Whether a text can be a cell of a schedule file as it is: it holds no TAB, CR or LF.
    static bool fitsACell(const QString &text);
    // The text with its TAB, CR and LF shown as "[TAB]", "[CR]" and "[LF]", for messages.
    static QString visibleText(const QString &text);
    // Replaces the file at path with bytes, atomically: on failure the old file stays as it was.
    [[nodiscard]] static bool write(const QString &path, const QByteArray &bytes, QString *error);

    // Whether a settings line turns "Loop" on: its first TAB-separated field is "1".
    static bool loopIsOn(const QString &settings);
};
