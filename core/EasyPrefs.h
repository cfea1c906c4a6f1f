#pragma once

#include "platform/SharedInstance.h"

#include <QColor>
#include <QString>
#include <QStringList>

// The preferences store: the key and value pairs of the preferences file, in file order, held in
// memory. Keys are compared without regard to letter case; when a key appears twice, the first
// pair is the one read and set, and both are written back. Set operations change the store only;
// WritePrefsFile rewrites the whole file, atomically. One object for the process
// (EasyPrefs::get()).
class EasyPrefs : public SharedInstance<EasyPrefs>
{
public:
    // The one accessor of the module is get(); tests replace the module by a fresh one (reset()).

    // The preferences file; empty until InitPrefFile has bound it (or when it must not be written).
    QString prefFile;
    // The keys in file order and their values; always the same length.
    QStringList prefNames;
    QStringList prefItems;

    // Binds the file of that name in the Preferences folder (the application folder when
    // inAppFolder), creating it empty when missing, and loads its pairs. Reports its failures in a
    // message box; the store then holds what could be read.
    void InitPrefFile(const QString &name, bool inAppFolder);

    QString GetPrefString(const QString &key, const QString &defaultValue) const;
    int GetPrefNumber(const QString &key, int defaultValue) const;
    bool GetPrefBoolean(const QString &key, bool defaultValue) const;
    QColor GetPrefColor(const QString &key, const QColor &defaultValue) const;

    void SetPrefString(const QString &key, const QString &value);
    void SetPrefNumber(const QString &key, int n);
    void SetPrefBoolean(const QString &key, bool b);
    void SetPrefColor(const QString &key, const QColor &c);

    // Rewrites the whole file from the store: a new file that replaces the old one only once it
    // is complete, so a failed write keeps the old file. Reports a failure in a message box and
    // returns whether the file was written.
    bool WritePrefsFile();

    // No real preferences file comes near this size.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    // Whether the file at path can be preferences: a regular file (a link to one included) of at
    // most kMaxFileBytes of text (no control characters but TAB, CR and LF). When it cannot, why
    // says so. A missing file is not judged.
    static bool readableAsPreferences(const QString &path, QString *why = nullptr);

    // The stored forms of the value kinds, shared by the Get and Set operations.
    static int numberFromText(const QString &text);
    static QString textFromColor(const QColor &c);
    static QColor colorFromText(const QString &text);

private:
    int indexOf(const QString &key) const;
};
