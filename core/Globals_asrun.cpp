#include "core/Globals.h"
#include "core/SonyASRun.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace {

// The name followed by blanks, cut to width characters.
QString padded(const QString &name, int width)
{
    return (name + QString(width, QLatin1Char(' '))).left(width);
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

// Blanks only, as the base format asks: other white space stays.
QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) {
        ++first;
    }
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) {
        --last;
    }
    return text.mid(first, last - first);
}

// One byte a character: characters beyond Latin-1 become "?".
QByteArray oneByteEach(const QString &text)
{
    return text.toLatin1();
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
    const QString name8 = padded(name, 8);
    QByteArray record;
    if (asrunformat.compare(QLatin1String("Sony"), Qt::CaseInsensitive) == 0) {
        QByteArray tail = blanklogerror;
        if (tail.size() != 10) {
            tail = QByteArray(10, '\xFF'); // the record is 64 bytes whatever start-up did
        }
        record.append('\x40');
        record.append(oneByteEach(name8));
        record.append(SonyASRun::datetohex(when));
        record.append(SonyASRun::timetohex(when));
        record.append(oneByteEach(name8));
        record.append(oneByteEach(padded(name, 16)));
        record.append(SonyASRun::datetohex(when));
        record.append(SonyASRun::timetohex(when));
        record.append(SonyASRun::durtohex(static_cast<double>(whole)));
        record.append(2, '\0');
        record.append(channelByte(channelid));
        record.append(tail);
    } else if (asrunformat.compare(QLatin1String("CHAMP"), Qt::CaseInsensitive) == 0) {
        const QString line =
            QStringLiteral("EV, ,.,") + twentyfourtimestring(when) + QLatin1Char(',') + name
            + QStringLiteral(",00:") + minutesAndSeconds(whole) + QStringLiteral(",.,.,., , , ,")
            + name8 + QStringLiteral(",., , ,., ,INGEST, ,") + name8
            + QStringLiteral(", , , , , , , , , , ,  ,") + eurodatestring(when) + QLatin1Char(',')
            + twentyfourtimestring(when) + QStringLiteral("\r\n");
        record = line.toUtf8();
    } else {
        const QString line = when.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\t')
                             + twentyfourtimestring(when) + QLatin1Char('\t') + status
                             + QLatin1Char('\t') + trimBlanks(name) + QLatin1Char('\t')
                             + minutesAndSeconds(whole) + QLatin1Char('\r');
        record = line.toUtf8();
    }
    // Appended whole, so the writer never sees part of a record.
    asrunbuffer.append(record);
}
