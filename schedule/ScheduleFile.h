#pragma once

#include "schedule/PlaylistColumns.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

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
class ScheduleFile
{
public:
    static constexpr int kColumns = PlaylistColumn::Count;
    // A day of 5,000 items is well under 1 MiB; anything past this is not a schedule (a movie
    // chosen by mistake) and is refused before it is read into memory.
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

    // Splits file bytes into the settings line and item lines. A CR ends a line; an LF right after
    // a CR belongs to that line end (a CR LF file), any other LF is text. A file without any CR is
    // read as LF-ended. A last line without its line end is read too. Fields past the 20th stay,
    // TAB-joined, in the last column, so that writing the line back gives the same bytes.
    static ScheduleText parse(const QByteArray &bytes);
    // Reads and parses a file; nothing and the reason when it cannot be read or is too large.
    [[nodiscard]] static std::optional<ScheduleText> read(const QString &path, QString *error);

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
