#include "schedule/ScheduleReader.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kEntryLocation = QStringLiteral("Schedule");
constexpr int kLocationColumn = 1;
constexpr int kNameColumn = 2;

QString notUtf8(const QString &path)
{
    return QStringLiteral("Error: OpenSched ") + path
           + QStringLiteral(" is not UTF-8 text: some characters could not be read");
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

bool ScheduleReader::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool ScheduleReader::isSubScheduleEntry(const QStringList &fields)
{
    return fields.size() > kLocationColumn
           && fields[kLocationColumn].compare(kEntryLocation, Qt::CaseInsensitive) == 0;
}

std::optional<ScheduleReader::Loaded> ScheduleReader::load(const QString &path,
                                                           QString *error) const
{
    std::optional<ScheduleText> text = ScheduleFile::read(path, error);
    if (!text) {
        return std::nullopt;
    }
    Loaded loaded;
    if (!text->utf8) {
        loaded.reports.append(notUtf8(path));
    }
    loaded.settings = std::move(text->settings);
    loaded.rows.reserve(text->lines.size());
    for (QStringList &line : text->lines) {
        if (isSubScheduleEntry(line)) {
            expand(line, loaded);
        } else {
            loaded.rows.append(std::move(line));
        }
    }
    return loaded;
}

void ScheduleReader::expand(const QStringList &entry, Loaded &loaded) const
{
    QString report;
    const std::optional<QString> path = subSchedulePath(entry.value(kNameColumn), &report);
    std::optional<ScheduleText> sub;
    if (path) {
        QString error;
        sub = ScheduleFile::read(*path, &error);
        if (!sub) {
            report = QStringLiteral("Error: SubSchedule ") + entry.value(kNameColumn)
                     + QStringLiteral(" cannot be read: ") + *path + QStringLiteral(" (") + error
                     + QLatin1Char(')');
        }
    }
    if (!sub) {
        loaded.reports.append(report);
        loaded.rows.append(entry);
        return;
    }
    if (!sub->utf8) {
        loaded.reports.append(notUtf8(*path));
    }
    loaded.rows.append(sub->lines);
}

std::optional<QString> ScheduleReader::subSchedulePath(const QString &entry, QString *report) const
{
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
