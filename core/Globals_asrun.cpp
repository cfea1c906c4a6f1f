#include "core/Globals.h"
#include "core/SonyASRun.h"
#include "platform/Clock.h"
#include "sync/RelayBus.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

// The cost of one character in a fitted field: one, or its bytes in UTF-8.
qsizetype oneEach(QStringView)
{
    return 1;
}

qsizetype utf8Bytes(QStringView character)
{
    return character.toUtf8().size();
}

// The name cut to the characters that fit in width, each costing what cost says, and padded with
// blanks (costing one) to width. A character is what a reader sees as one (a letter with its
// accents, an emoji): none is cut in half.
QString fitted(const QString &name, qsizetype width, qsizetype (*cost)(QStringView))
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    qsizetype used = 0;
    qsizetype end = 0;
    for (qsizetype next = characters.toNextBoundary(); next > end;
         next = characters.toNextBoundary()) {
        const qsizetype more = cost(QStringView(name).mid(end, next - end));
        if (used + more > width) {
            break;
        }
        used += more;
        end = next;
    }
    return name.left(end) + QString(width - used, QLatin1Char(' '));
}

// A field of a comma-separated line: quoted, its quotes doubled, when it holds a comma or a quote,
// so that a reader splitting the line finds the name whole in its place.
QString commaField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The name without the blanks at its ends (a TAB or a line end there is a blank already).
QString withoutEndBlanks(const QString &name)
{
    qsizetype from = 0;
    qsizetype to = name.size();
    while (from < to && name.at(from) == QLatin1Char(' ')) {
        ++from;
    }
    while (to > from && name.at(to - 1) == QLatin1Char(' ')) {
        --to;
    }
    return name.sliced(from, to - from);
}

// Whole seconds of a length; a negative or unreadable length counts as 0.
qint64 wholeSeconds(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds) : 0;
}

// Minutes (at least two digits, not wrapped at 60), ":" and seconds (two digits).
QString minutesAndSeconds(qint64 whole)
{
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// The channel id read as a hexadecimal number ("12" gives 0x12); 0x00 when it is not one byte.
char channelByte(const QString &channelid)
{
    bool ok = false;
    const uint value = channelid.trimmed().toUInt(&ok, 16);
    return ok && value <= 0xFF ? static_cast<char>(value) : '\0';
}

} // namespace

double Globals::asrunseconds(const QDateTime &start, const QDateTime &end)
{
    if (!start.isValid() || !end.isValid()) {
        return 0;
    }
    return std::max<qint64>(0, (start.msecsTo(end) + 500) / 1000);
}

QString Globals::twentyfourtimestring(const QDateTime &d)
{
    return d.time().toString(QStringLiteral("HH:mm:ss"));
}

QString Globals::eurodatestring(const QDateTime &d)
{
    return d.date().toString(QStringLiteral("dd/MM/yyyy"));
}

void Globals::genasrun(const QDateTime &start,
                       double seconds,
                       const QString &name,
                       const QString &status)
{
    const QDateTime when = start.isValid() ? start : Clock::current().now();
    const qint64 whole = wholeSeconds(seconds);
    // The clip as the relay names it: every record is one line, whatever the file is called.
    const QString named = RelayBus::field(name);
    QByteArray record;
    if (asrunformat.compare(QLatin1String("Sony"), Qt::CaseInsensitive) == 0) {
        QByteArray tail = blanklogerror;
        if (tail.size() != 10) {
            tail = QByteArray(10, '\xFF'); // the record is 64 bytes whatever start-up did
        }
        // The name fields in UTF-8, so many bytes each.
        const QByteArray name8 = fitted(named, 8, utf8Bytes).toUtf8();
        record.append('\x40');
        record.append(name8);
        record.append(SonyASRun::datetohex(when));
        record.append(SonyASRun::timetohex(when));
        record.append(name8);
        record.append(fitted(named, 16, utf8Bytes).toUtf8());
        record.append(SonyASRun::datetohex(when));
        record.append(SonyASRun::timetohex(when));
        record.append(SonyASRun::durtohex(static_cast<double>(whole)));
        record.append(2, '\0');
        record.append(channelByte(channelid));
        record.append(tail);
    } else if (asrunformat.compare(QLatin1String("CHAMP"), Qt::CaseInsensitive) == 0) {
        const QString name8 = commaField(fitted(named, 8, oneEach));
        const QString line =
            QStringLiteral("EV, ,.,") + twentyfourtimestring(when) + QLatin1Char(',')
            + commaField(named) + QStringLiteral(",00:") + minutesAndSeconds(whole)
            + QStringLiteral(",.,.,., , , ,") + name8 + QStringLiteral(",., , ,., ,INGEST, ,")
            + name8 + QStringLiteral(", , , , , , , , , , ,  ,") + eurodatestring(when)
            + QLatin1Char(',') + twentyfourtimestring(when) + QStringLiteral("\r\n");
        record = line.toUtf8();
    } else {
        const QString line = when.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\t')
                             + twentyfourtimestring(when) + QLatin1Char('\t') + status
                             + QLatin1Char('\t') + withoutEndBlanks(named) + QLatin1Char('\t')
                             + minutesAndSeconds(whole) + QLatin1Char('\r');
        record = line.toUtf8();
    }
    // Appended whole, so the writer never sees part of a record.
    asrunbuffer.append(record);
}
