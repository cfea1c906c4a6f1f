#include "core/EasyPrefs.h"

#include "platform/DialogService.h"
#include "platform/Folders.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <optional>

namespace {
// The file as text: UTF-8, or Latin-1 when it is not valid UTF-8, so that no byte of an old
// file turns into a replacement character and is lost at the next rewrite.
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return QString::fromLatin1(bytes);
    }
    return text;
}

// Lines ended by LF, CR LF or CR (files written by older stations end their lines with CR).
// Text after the last line end is a line of its own.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) {
            continue;
        }
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        lines.append(text.mid(start));
    }
    return lines;
}

// A key or value is one line of the file: a line end inside it would shift every later pair.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

const QString kSaveFailed = QStringLiteral(
    "Error: Failed to save preferences file. Make sure the current user has write permission to "
    "the user preferences folder.");
} // namespace

void EasyPrefs::InitPrefFile(const QString &name, bool inAppFolder)
{
    prefFile.clear();
    prefNames.clear();
    prefItems.clear();
    const QString folder = inAppFolder ? Folders::application() : Folders::preferences();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        MsgBox(QStringLiteral("Cannot init prefs file"));
        return;
    }
    const QString path = QDir(folder).filePath(name);
    prefFile = path;
    const QFileInfo info(path);
    if (!info.exists()) {
        QFile created(path);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            MsgBox(
                QStringLiteral("Error: Failed to Create Preference File... Make sure the current "
                               "user has write permission in their preferences folder. Please "
                               "fix and restart. Code:")
                + QString::number(static_cast<int>(created.error())));
        }
        return;
    }
    // A file we cannot read must not be replaced by one that lacks its pairs. One that is not
    // preferences at all was reported by start-up, which tried to set it aside; only a regular
    // file is read, so a named pipe or a device put there cannot hold start-up.
    if (info.isFile() && !readableAsPreferences(path)) {
        prefFile.clear();
        return;
    }
    const std::optional<QByteArray> bytes = RegularFile::read(path, kMaxFileBytes, nullptr);
    if (!bytes) {
        prefFile.clear();
        MsgBox(QStringLiteral("Cannot init prefs file"));
        return;
    }
    const QStringList lines = splitLines(decode(*bytes));
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        prefNames.append(lines.at(i));
        prefItems.append(i + 1 < lines.size() ? lines.at(i + 1) : QString());
    }
}

bool EasyPrefs::readableAsPreferences(const QString &path, QString *why)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return true; // nothing to judge: a missing file is made
    }
    QString reason;
    const std::optional<QByteArray> bytes = RegularFile::read(path, kMaxFileBytes, &reason);
    if (!bytes) {
        // A folder, a named pipe, a device or a link to nothing: never read, set aside.
        reason =
            QStringLiteral("it ") + (info.exists() ? reason : QStringLiteral("links to nothing"));
    } else {
        const bool binary = std::any_of(bytes->begin(), bytes->end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return (u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F;
        });
        if (binary) {
            reason = QStringLiteral("it is not text");
        }
    }
    if (why) {
        *why = reason;
    }
    return reason.isEmpty();
}

int EasyPrefs::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < prefNames.size(); ++i) {
        if (prefNames.at(i).compare(key, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString EasyPrefs::GetPrefString(const QString &key, const QString &defaultValue) const
{
    const int i = indexOf(key);
    return i < 0 ? defaultValue : prefItems.at(i);
}

int EasyPrefs::GetPrefNumber(const QString &key, int defaultValue) const
{
    return numberFromText(GetPrefString(key, QString::number(defaultValue)));
}

bool EasyPrefs::GetPrefBoolean(const QString &key, bool defaultValue) const
{
    const QString fallback = defaultValue ? QStringLiteral("true") : QStringLiteral("false");
    return GetPrefString(key, fallback).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QColor EasyPrefs::GetPrefColor(const QString &key, const QColor &defaultValue) const
{
    return colorFromText(GetPrefString(key, textFromColor(defaultValue)));
}

void EasyPrefs::SetPrefString(const QString &key, const QString &value)
{
    const int i = indexOf(key);
    if (i < 0) {
        prefNames.append(key);
        prefItems.append(value);
        return;
    }
    prefItems[i] = value;
}

void EasyPrefs::SetPrefNumber(const QString &key, int n)
{
    SetPrefString(key, QString::number(n));
}

void EasyPrefs::SetPrefBoolean(const QString &key, bool b)
{
    SetPrefString(key, b ? QStringLiteral("true") : QStringLiteral("false"));
}

void EasyPrefs::SetPrefColor(const QString &key, const QColor &c)
{
    SetPrefString(key, textFromColor(c));
}

bool EasyPrefs::WritePrefsFile()
{
    if (prefFile.isEmpty()) {
        MsgBox(QStringLiteral("Error: Prefereces file was never properly created. Preferences will "
                              "not be saved. Make sure the current user has write permission to "
                              "the user preferences folder."));
        return false;
    }
    QByteArray bytes;
    for (qsizetype i = 0; i < prefNames.size(); ++i) {
        bytes += oneLine(prefNames.at(i)).toUtf8() + '\n';
        bytes += oneLine(prefItems.at(i)).toUtf8() + '\n';
    }
    if (!SaveFile::replace(prefFile, bytes, nullptr)) {
        MsgBox(kSaveFailed);
        return false;
    }
    return true;
}

int EasyPrefs::numberFromText(const QString &text)
{
    // The leading decimal number: blanks, a sign, digits; a fraction and anything after are
    // dropped.
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        value = std::min(limit, value * 10 + (text.at(i).unicode() - '0'));
    }
    if (negative) {
        value = -value;
    }
    return static_cast<int>(std::clamp<qint64>(
        value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString EasyPrefs::textFromColor(const QColor &c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

QColor EasyPrefs::colorFromText(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    auto component = [&fields](int i) {
        return i < fields.size() ? std::clamp(numberFromText(fields.at(i)), 0, 255) : 0;
    };
    return QColor(component(0), component(1), component(2));
}
