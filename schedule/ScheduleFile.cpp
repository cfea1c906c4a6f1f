#include "schedule/ScheduleFile.h"

#include "platform/ListBoxModel.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr QChar kCr = QLatin1Char('\r');
constexpr QChar kLf = QLatin1Char('\n');
constexpr QChar kTab = QLatin1Char('\t');

constexpr quint64 kEveryByte = 0x0101010101010101ull;
constexpr quint64 kHighBits = 0x8080808080808080ull;
constexpr quint64 kLowBits = 0x7F7F7F7F7F7F7F7Full;

// The high bit of each byte of word that is 0.
quint64 zeroBytes(quint64 word)
{
    return ~(((word & kLowBits) + kLowBits) | word) & kHighBits;
}

// The high bit of each byte of word below 0x20.
quint64 controlBytes(quint64 word)
{
    return ~(((word & kLowBits) + 0x60 * kEveryByte) | word) & kHighBits;
}

// Bytes that text holds besides the printable ones: TAB between fields, LF as text in a CR-ended
// file. Any other control byte (NUL above all) marks binary data. Eight bytes at a time: a long
// schedule is checked line by line as it is read.
bool holdsBinary(QByteArrayView line)
{
    const char *p = line.data();
    const char *const end = p + line.size();
    for (; end - p >= 8; p += 8) {
        quint64 word;
        memcpy(&word, p, 8);
        if (controlBytes(word) & ~zeroBytes(word ^ ('\t' * kEveryByte))
            & ~zeroBytes(word ^ ('\n' * kEveryByte))) {
            return true;
        }
    }
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20 && *p != '\t' && *p != '\n') {
            return true;
        }
    }
    return false;
}

// The same text in bytes of Latin-1 (ASCII here) and in a QString: a field read against the one
// before it.
bool sameText(const QString &text, QByteArrayView bytes)
{
    if (text.size() != bytes.size()) {
        return false;
    }
    const char16_t *c = reinterpret_cast<const char16_t *>(text.constData());
    for (const char b : bytes) {
        if (*c++ != char16_t(static_cast<unsigned char>(b))) {
            return false;
        }
    }
    return true;
}

bool isAscii(QByteArrayView bytes)
{
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 word;
        memcpy(&word, bytes.data() + i, 8);
        if (word & kHighBits) {
            return false;
        }
    }
    for (; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}
} // namespace

ScheduleText ScheduleFile::parse(const QByteArray &bytes)
{
    ScheduleText schedule;
    const char end = lineEnd(bytes);
    qsizetype pos = 0;
    QByteArrayView line;
    if (!nextLine(bytes, end, &pos, &line)) {
        return schedule;
    }
    schedule.settings = text(line, &schedule.utf8);
    schedule.lines.reserve(bytes.count(end));
    while (nextLine(bytes, end, &pos, &line)) {
        schedule.lines.append(fields(line, &schedule.utf8));
    }
    return schedule;
}

char ScheduleFile::lineEnd(QByteArrayView bytes)
{
    return bytes.contains('\r') ? '\r' : '\n';
}

bool ScheduleFile::nextLine(QByteArrayView bytes, char end, qsizetype *pos, QByteArrayView *line)
{
    const qsizetype start = *pos;
    if (start >= bytes.size()) {
        return false;
    }
    const qsizetype stop = bytes.indexOf(end, start);
    if (stop < 0) {
        *line = bytes.sliced(start);
        *pos = bytes.size();
        return true;
    }
    *line = bytes.sliced(start, stop - start);
    *pos = stop + 1;
    if (end == '\r' && *pos < bytes.size() && bytes[*pos] == '\n') {
        ++*pos;
    }
    return true;
}

QStringList ScheduleFile::fields(QByteArrayView line, bool *utf8, const QStringList *before)
{
    // Made at full width and cut to the fields found: the playlist keeps the row at full width.
    QStringList result(kColumns);
    QString *field = result.data();
    const bool ascii = isAscii(line);
    const qsizetype shared = before && ascii ? before->size() : 0;
    qsizetype start = 0;
    for (int n = 1;; ++n) {
        // The last column takes the rest of the line, TABs and all.
        const void *found =
            n < kColumns ? memchr(line.data() + start, '\t', line.size() - start) : nullptr;
        const qsizetype tab = found ? static_cast<const char *>(found) - line.data() : -1;
        const QByteArrayView bytes = line.sliced(start, (tab < 0 ? line.size() : tab) - start);
        if (n <= shared && sameText(before->at(n - 1), bytes)) {
            *field++ = before->at(n - 1);
        } else {
            *field++ = ascii ? QString::fromLatin1(bytes) : text(bytes, utf8);
        }
        if (tab < 0) {
            result.resize(n);
            return result;
        }
        start = tab + 1;
    }
}

QString ScheduleFile::text(QByteArrayView line, bool *utf8)
{
    if (line.isEmpty()) {
        return QString();
    }
    if (*utf8 && !line.isValidUtf8()) {
        *utf8 = false;
    }
    return QString::fromUtf8(line);
}

QString ScheduleFile::lineFault(QByteArrayView line, int number)
{
    if (holdsBinary(line)) {
        return QStringLiteral("is not a schedule (binary data on line %1)").arg(number + 1);
    }
    if (number > 0 && !line.isEmpty() && !line.contains('\t')) {
        return QStringLiteral("is not a schedule (line %1 holds no TAB-separated fields)")
            .arg(number + 1);
    }
    return {};
}

QString ScheduleFile::fileFault(QByteArrayView bytes, char end)
{
    // A schedule always holds its settings line and its line end; a file of no bytes is a copy
    // still under way or a file cut short, never a list to put on air.
    if (bytes.isEmpty()) {
        return QStringLiteral("is not a schedule (the file is empty)");
    }
    if (bytes.contains(end)) {
        return {};
    }
    const QString binary = lineFault(bytes, 0);
    return binary.isEmpty() ? QStringLiteral("is not a schedule (no line ends)") : binary;
}

QByteArray ScheduleFile::compose(const QString &settings,
                                 const ListBoxModel &rows,
                                 QVector<BlankedCell> *blanked)
{
    QString text;
    text.reserve((rows.ListCount() + 1) * 160);
    // Appends a cell's text with each TAB (unless keepTabs), CR and LF in it turned into a blank.
    auto append = [&text, blanked](const QString &cell, bool keepTabs, int row, int column) {
        auto isBreak = [keepTabs](QChar ch) {
            const char16_t c = ch.unicode();
            return c < u' ' && (c == u'\r' || c == u'\n' || (c == u'\t' && !keepTabs));
        };
        if (std::none_of(cell.cbegin(), cell.cend(), isBreak)) {
            text += cell;
            return;
        }
        QString blank = cell;
        std::replace_if(blank.begin(), blank.end(), isBreak, QLatin1Char(' '));
        text += blank;
        if (blanked) {
            blanked->append({row, column});
        }
    };
    append(settings, true, -1, 0);
    text += kCr;
    const int columns = std::min(rows.ColumnCount(), kColumns);
    for (int r = 0; r < rows.ListCount(); ++r) {
        for (int c = 0; c < kColumns; ++c) {
            if (c > 0) {
                text += kTab;
            }
            if (c < columns) {
                append(rows.Cell(r, c), false, r, c);
            }
        }
        text += kCr;
    }
    return text.toUtf8();
}

bool ScheduleFile::fitsACell(const QString &text)
{
    return !text.contains(kTab) && !text.contains(kCr) && !text.contains(kLf);
}

QString ScheduleFile::visibleText(const QString &text)
{
    QString shown = text;
    shown.replace(kTab, QStringLiteral("[TAB]"));
    shown.replace(kCr, QStringLiteral("[CR]"));
    shown.replace(kLf, QStringLiteral("[LF]"));
    return shown;
}

bool ScheduleFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    return SaveFile::replace(path, bytes, error);
}

bool ScheduleFile::loopIsOn(const QString &settings)
{
    return settings.section(kTab, 0, 0) == QLatin1String("1");
}
