#include "schedule/ScheduleFile.h"

#include "platform/ListBoxModel.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace {
constexpr QChar kCr = QLatin1Char('\r');
constexpr QChar kLf = QLatin1Char('\n');
constexpr QChar kTab = QLatin1Char('\t');

QStringList splitLines(const QString &text)
{
    const bool crEnded = text.contains(kCr);
    QStringList lines = text.split(crEnded ? kCr : kLf);
    if (crEnded) {
        for (int i = 1; i < lines.size(); ++i) {
            if (lines[i].startsWith(kLf)) {
                lines[i].remove(0, 1);
            }
        }
    }
    // What follows the last line end is a line only when it holds something.
    if (lines.size() > 1 && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QStringList splitFields(const QString &line)
{
    QStringList fields = line.split(kTab);
    if (fields.size() > ScheduleFile::kColumns) {
        const QStringList extra = fields.mid(ScheduleFile::kColumns - 1);
        fields.resize(ScheduleFile::kColumns - 1);
        fields.append(extra.join(kTab));
    }
    return fields;
}
} // namespace

ScheduleText ScheduleFile::parse(const QByteArray &bytes)
{
    ScheduleText schedule;
    if (bytes.isEmpty()) {
        return schedule;
    }
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    schedule.utf8 = !decode.hasError();
    const QStringList lines = splitLines(text);
    schedule.settings = lines.first();
    schedule.lines.reserve(lines.size() - 1);
    for (int i = 1; i < lines.size(); ++i) {
        schedule.lines.append(splitFields(lines[i]));
    }
    return schedule;
}

std::optional<ScheduleText> ScheduleFile::read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return std::nullopt;
    }
    if (file.size() > kMaxBytes) {
        if (error) {
            *error =
                QStringLiteral("larger than %1 MiB, not a schedule").arg(kMaxBytes / (1024 * 1024));
        }
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error) {
            *error = file.errorString();
        }
        return std::nullopt;
    }
    return parse(bytes);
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
    QSaveFile file(path);
    // The explicit flush matters: a commit whose own flush fails (a full disk) still renames the
    // short file into place, so a failed flush must end the write before the commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()
        || !file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

bool ScheduleFile::loopIsOn(const QString &settings)
{
    return settings.section(kTab, 0, 0) == QLatin1String("1");
}
