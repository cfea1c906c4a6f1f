/*
 * Reads a schedule file into playlist rows in time-limited slices, and replaces sub-schedule
 * entries with the rows of their own files. start opens the main file. Each step works on the
 * current source, the open sub-schedule or else the main file: readSome pulls its bytes in pieces,
 * then parseSome turns complete bytes into lines and rows. A fault in the main file, or too many
 * rows anywhere, refuses the whole list. A fault in a sub-schedule removes its rows and keeps its
 * entry as an ordinary row, with a report. take hands over the result once step returns true; load
 * does all three in one call.
 */
#include "schedule/ScheduleReader.h"

#include "platform/PassBudget.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cstring>

namespace {
const QString kEntryLocation = QStringLiteral("Schedule");
// Zero-based indexes into a line's fields: the location that marks a sub-schedule entry, and its
// name.
constexpr int kLocationColumn = 1;
constexpr int kNameColumn = 2;

QString notUtf8(const QString &path)
{
    return QStringLiteral("Error: OpenSched ") + path
           + QStringLiteral(" is not UTF-8 text: some characters could not be read");
}

// How often c occurs in bytes: a line end every hundred bytes or so, found with memchr.
qsizetype countOf(const QByteArray &bytes, char c)
{
    qsizetype count = 0;
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    // memchr jumps straight to each occurrence; p then moves one past it, so no byte is counted
    // twice.
    while ((p = static_cast<const char *>(memchr(p, c, end - p))) != nullptr) {
        ++count;
        ++p;
    }
    return count;
}

QString tooManyRows()
{
    // An English locale, so the limit reads "20,000" whatever the system's locale.
    return QStringLiteral("holds more than ")
           + QLocale(QLocale::English).toString(ScheduleFile::kMaxRows)
           + QStringLiteral(" rows, more than a playlist takes");
}
} // namespace

ScheduleReader::ScheduleReader(QString clipRoot, QDate date, QString time, QString channel)
    : m_clipRoot(std::move(clipRoot))
    , m_date(date)
    , m_time(std::move(time))
    , m_channel(std::move(channel))
{}

QString ScheduleReader::dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// A single path component: not empty, not "." or "..", and with no '/' or NUL.
bool ScheduleReader::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool ScheduleReader::isSubScheduleEntry(const QStringList &fields)
{
    // The size test comes first, so most lines are rejected without a case-insensitive compare.
    return fields.size() > kLocationColumn
           && fields[kLocationColumn].size() == kEntryLocation.size()
           && fields[kLocationColumn].compare(kEntryLocation, Qt::CaseInsensitive) == 0;
}

ScheduleReader::ScheduleReader(ScheduleReader &&) noexcept = default;
ScheduleReader &ScheduleReader::operator=(ScheduleReader &&) noexcept = default;
ScheduleReader::~ScheduleReader() = default;

std::optional<ScheduleReader::Loaded> ScheduleReader::load(const QString &path, QString *error)
{
    // start resets all state, so one reader can load one file after another.
    start(path);
    while (!step()) {
    }
    return take(error);
}

void ScheduleReader::start(const QString &path)
{
    m_main = Source();
    m_main.path = path;
    m_sub.reset();
    m_loaded = Loaded();
    m_done = false;
    m_error.clear();
    QString fault;
    // A file that cannot be opened refuses at once; step then returns true without reading.
    if (!open(m_main, &fault)) {
        refuse(fault);
    }
}

bool ScheduleReader::step()
{
    const PassBudget time;
    qint64 done = 0; // bytes read or parsed in this slice
    // A slice stops at kSliceBytes, or sooner once at least kLeastSliceBytes are done and the
    // PassBudget is spent, so each slice makes some progress however slow the machine is.
    while (!m_done && done < kSliceBytes && (done < kLeastSliceBytes || !time.spent())) {
        qint64 budget = kPieceBytes;
        // While a sub-schedule is open, its lines are read and parsed before the main file goes
        // on.
        Source &source = m_sub ? *m_sub : m_main;
        QString fault;
        const bool going = source.complete ? parseSome(source, &budget, &fault)
                                           : readSome(source, &budget, &fault);
        done += kPieceBytes - budget;
        // going means the source has more to do; m_done means refuse has already ended the load.
        if (m_done || going) {
            continue;
        }
        if (!fault.isEmpty()) {
            m_sub ? dropSub(fault) : refuse(fault);
        } else if (m_sub) {
            // A sub-schedule's UTF-8 report follows the reports before it; the main file's goes to
            // the front.
            if (!m_sub->utf8) {
                m_loaded.reports.append(notUtf8(m_sub->path));
            }
            m_sub.reset();
        } else {
            if (!m_main.utf8) {
                m_loaded.reports.prepend(notUtf8(m_main.path));
            }
            // Drops the main file's bytes; the rows are already in m_loaded.
            m_main = Source();
            m_done = true;
        }
    }
    return m_done;
}

std::optional<ScheduleReader::Loaded> ScheduleReader::take(QString *error)
{
    if (!m_error.isEmpty()) {
        if (error) {
            *error = m_error;
        }
        return std::nullopt;
    }
    // m_loaded is moved out, so take gives the rows once for each start.
    return std::move(m_loaded);
}

bool ScheduleReader::open(Source &source, QString *fault) const
{
    // Only a regular file: opening a named pipe or a device could wait for ever.
    source.file = RegularFile::open(source.path, fault);
    if (!source.file) {
        return false;
    }
    const qint64 size = source.file->size();
    // Refused from its size before a single byte is read.
    if (size > ScheduleFile::kMaxBytes) {
        *fault = QStringLiteral("is larger than %1 MiB: not a schedule")
                     .arg(ScheduleFile::kMaxBytes / (1024 * 1024));
        return false;
    }
    source.size = size;
    // One byte more than the size, for the extra byte readSome asks for.
    source.bytes.reserve(size + 1);
    return true;
}

// Reads the next piece of source's bytes; false when it ended in a fault. Once every byte is in,
// a file that holds more lines than the playlist may take refuses the whole list before any line
// is parsed.
bool ScheduleReader::readSome(Source &source, qint64 *budget, QString *fault)
{
    const qsizetype had = source.bytes.size();
    // One byte past the size found at the open tells a file that grew since.
    const qint64 want = std::min(*budget, std::min(source.size, ScheduleFile::kMaxBytes) + 1 - had);
    source.bytes.resize(had + want);
    const qint64 got = source.file->read(source.bytes.data() + had, want);
    source.bytes.resize(had + std::max<qint64>(got, 0));
    *budget -= std::max<qint64>(got, 1);
    if (got < 0) {
        *fault = QStringLiteral("cannot be read: ") + source.file->errorString();
        return false;
    }
    if (source.bytes.size() > ScheduleFile::kMaxBytes) {
        *fault = QStringLiteral("is larger than %1 MiB: not a schedule")
                     .arg(ScheduleFile::kMaxBytes / (1024 * 1024));
        return false;
    }
    // More to read only when the piece came in full and the file has not passed its size.
    if (got == want && source.bytes.size() <= source.size) {
        return true;
    }
    source.file.reset();
    source.complete = true;
    source.end = ScheduleFile::lineEnd(source.bytes);
    *fault = ScheduleFile::fileFault(source.bytes, source.end);
    if (!fault->isEmpty()) {
        return false;
    }
    // Line ends less the settings line, checked against the room left: with 19,990 rows held, a
    // file of 15 line ends (14 items) is refused. A last line without a line end is not counted
    // here, and addRow catches that one.
    const qsizetype items = countOf(source.bytes, source.end) - 1;
    if (items > ScheduleFile::kMaxRows - m_loaded.rows.size()) {
        // Refuses the whole list, even when the source is a sub-schedule.
        refuse(tooManyRows());
    }
    return true;
}

bool ScheduleReader::parseSome(Source &source, qint64 *budget, QString *fault)
{
    const bool main = &source == &m_main;
    QByteArrayView line;
    while (*budget > 0) {
        const qsizetype before = source.pos;
        if (!ScheduleFile::nextLine(source.bytes, source.end, &source.pos, &line)) {
            return false;
        }
        *budget -= std::max<qsizetype>(source.pos - before, 1);
        const int number = source.line++;
        *fault = ScheduleFile::lineFault(line, number);
        if (!fault->isEmpty()) {
            return false;
        }
        // A sub-schedule's settings line is read only for its UTF-8 check, then dropped.
        if (number == 0) {
            QString settings = ScheduleFile::text(line, &source.utf8);
            if (main) {
                m_loaded.settings = std::move(settings);
            }
            continue;
        }
        QStringList fields = ScheduleFile::fields(line, &source.utf8, &source.before);
        source.before = fields;
        // Only entries in the main file are expanded; an entry inside a sub-schedule stays a row.
        if (main && isSubScheduleEntry(fields)) {
            beginSub(fields);
            // Ends this piece, so the next pass of step reads the new sub-schedule.
            return true;
        }
        if (!addRow(std::move(fields))) {
            // addRow has refused the list and set m_done.
            return true;
        }
    }
    return true;
}

bool ScheduleReader::addRow(QStringList fields)
{
    if (m_loaded.rows.size() >= ScheduleFile::kMaxRows) {
        refuse(tooManyRows());
        return false;
    }
    ListBoxModel::Row row;
    row.cells = std::move(fields);
    if (m_dress) {
        // The row before it is passed on, even when it comes from another file; the first row gets
        // null.
        m_dress(row, m_loaded.rows.isEmpty() ? nullptr : &m_loaded.rows.constLast());
    }
    m_loaded.rows.append(std::move(row));
    return true;
}

void ScheduleReader::dressRows(Dress dress)
{
    m_dress = std::move(dress);
}

void ScheduleReader::beginSub(const QStringList &entry)
{
    QString report;
    const std::optional<QString> path = subSchedulePath(entry.value(kNameColumn), &report);
    if (!path) {
        m_loaded.reports.append(report);
        // An entry with no usable file stays in the list as a row.
        addRow(entry);
        return;
    }
    Source sub;
    sub.path = *path;
    sub.entry = entry;
    // Where its rows begin, so dropSub can cut them back off.
    sub.firstRow = m_loaded.rows.size();
    QString fault;
    if (!open(sub, &fault)) {
        // Set before dropSub, which reads the entry and first row from m_sub.
        m_sub = std::move(sub);
        dropSub(fault);
        return;
    }
    m_sub = std::move(sub);
}

void ScheduleReader::dropSub(const QString &why)
{
    m_loaded.reports.append(QStringLiteral("Error: SubSchedule ") + m_sub->entry.value(kNameColumn)
                            + QLatin1Char(' ') + m_sub->path + QLatin1Char(' ') + why);
    // Drops every row already taken from the sub-schedule; the entry is copied before m_sub is
    // reset.
    m_loaded.rows.resize(m_sub->firstRow);
    const QStringList entry = m_sub->entry;
    m_sub.reset();
    addRow(entry);
}

void ScheduleReader::refuse(const QString &why)
{
    m_error = why;
    m_done = true;
    m_sub.reset();
    m_main = Source();
    m_loaded = Loaded();
}

std::optional<QString> ScheduleReader::subSchedulePath(const QString &entry, QString *report) const
{
    // The first word names the folder and the last the file: "Ads Morning Break" gives "Ads" and
    // "Break"; a single word is both.
    const QStringList words = entry.split(QLatin1Char(' '));
    const QString folder = words.first();
    const QString name = words.last();
    const QString fileName = dateText(m_date) + QLatin1Char('.') + m_time + QLatin1Char('.')
                             + m_channel + QLatin1Char('.') + name;
    if (!isPlainName(folder) || !isPlainName(name) || !isPlainName(fileName)) {
        *report = QStringLiteral("Error: Empty or Invalid SubSchedule Entry ") + entry;
        return std::nullopt;
    }
    const QDir folderDir(m_clipRoot + QStringLiteral("/SubSchedules/") + folder);
    if (m_clipRoot.isEmpty() || !folderDir.exists()) {
        *report = QStringLiteral("Error: No SubSchedule folder for ") + entry;
        return std::nullopt;
    }
    const QString path = folderDir.absoluteFilePath(fileName);
    if (!QFileInfo(path).isFile()) {
        *report = QStringLiteral("Error: No SubSchedule ") + entry + QLatin1Char(' ') + path;
        return std::nullopt;
    }
    return path;
}
