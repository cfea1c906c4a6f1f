#include "core/mylogthread.h"
#include "tests/core/PlayoutFixture.h"

#include <QDir>
#include <QFile>

namespace {

// The fields of a comma-separated line as a reader of such files splits it: a field in quotes may
// hold commas, and two quotes in it stand for one.
QStringList commaFields(const QString &line)
{
    QStringList fields(1);
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted && c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
            fields.last() += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            fields.append(QString());
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A clip's file name and how each record names it.
struct Name
{
    const char *file;   // UTF-8
    const char *relay;  // the relay's "CLIPNAME", the whole "CHAMP" name
    const char *base;   // the base record's name: blanks at its ends removed
    QByteArray sony8;   // the "Sony" record's two 8-byte name fields
    QByteArray sony16;  // its 16-byte name field
    const char *champ8; // the "CHAMP" record's eight-character name fields, as a reader reads them
};

const Name kNames[] = {
    {"new\nline.dv", "new line.dv", "new line.dv", "new line", "new line.dv     ", "new line"},
    {"cr\rname.dv", "cr name.dv", "cr name.dv", "cr name.", "cr name.dv      ", "cr name."},
    {"tab\tname.dv", "tab name.dv", "tab name.dv", "tab name", "tab name.dv     ", "tab name"},
    {" lead.dv", " lead.dv", "lead.dv", " lead.dv", " lead.dv        ", " lead.dv"},
    {"trail.dv ", "trail.dv ", "trail.dv", "trail.dv", "trail.dv        ", "trail.dv"},
    // A TAB and a line end at the ends are blanks there too.
    {"\tends.dv\n", " ends.dv ", "ends.dv", " ends.dv", " ends.dv        ", " ends.dv"},
    {"Ads, \"Best\".dv",
     "Ads, \"Best\".dv",
     "Ads, \"Best\".dv",
     "Ads, \"Be",
     "Ads, \"Best\".dv  ",
     "Ads, \"Be"},
    // A character of three bytes where the 8-byte field ends: left out, not cut.
    {"abc\u4e2d\u4e2d.dv",
     "abc\u4e2d\u4e2d.dv",
     "abc\u4e2d\u4e2d.dv",
     "abc\u4e2d  ",
     "abc\u4e2d\u4e2d.dv    ",
     "abc\u4e2d\u4e2d.dv"},
    // Two UTF-16 units that are one character, at the eighth: whole in "CHAMP", left out of "Sony".
    {"abcdefg\U0001F600h.dv",
     "abcdefg\U0001F600h.dv",
     "abcdefg\U0001F600h.dv",
     "abcdefg ",
     "abcdefg\U0001F600h.dv ",
     "abcdefg\U0001F600"},
};

constexpr int kNameCount = std::size(kNames);

} // namespace

// Clips whose file names hold a line end, a TAB, blanks at their ends, a comma and quotes, and
// characters of several bytes, played in each as-run format: every record the writer puts on disk
// is one line (one 64-byte record for "Sony"), in its fields where a reader looks for them, and
// names the clip as the relay's "CLIPNAME" did when it aired, the base record without the blanks
// at the name's ends.
class AsRunNamesTest : public PlayoutFixture
{
protected:
    // Plays a list of every clip of kNames (2 s each) in format; the as-run file the writer made.
    QByteArray play(const char *format, const char *file)
    {
        restart();
        Globals &g = Globals::get();
        g.myrunlog = home() + "/Logs/" + format;
        clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(9, 59, 0)));
        g.globalcurtime = clock.now();
        g.asrunformat = format;
        mylogthread writer;
        writer.Run();
        const QString folder = home() + "/clips";
        QDir().mkpath(folder);
        for (const Name &name : kNames) {
            const QString path = folder + '/' + QString::fromUtf8(name.file);
            EXPECT_TRUE(QFile::copy(clipPath("c3.dv"), path)) << name.file;
            addRow(path, 0, 50);
        }
        w->additup(0);
        w->dostartplay(false);
        run(kNameCount * 2000 + 2000);
        QStringList aired;
        for (const QString &change : changes()) {
            aired << change.section('@', 0, -2);
        }
        QStringList expected;
        for (const Name &name : kNames) {
            expected << QString::fromUtf8(name.relay);
        }
        EXPECT_EQ(aired, expected) << "the relay's CLIPNAME";
        writer.Kill();
        return readAll(g.myrunlog + '/' + file);
    }
};

TEST_F(AsRunNamesTest, BaseRecordsAreOneLineEachWithTheRelaysNameTrimmed)
{
    const QString text = QString::fromUtf8(play("Base", "2026-01-05.txt"));
    EXPECT_FALSE(text.contains('\n'));
    const QStringList records = text.split('\r', Qt::SkipEmptyParts);
    ASSERT_EQ(records.size(), kNameCount) << text.toStdString();
    for (int i = 0; i < kNameCount; ++i) {
        const QStringList fields = records[i].split('\t');
        ASSERT_EQ(fields.size(), 5) << records[i].toStdString();
        EXPECT_EQ(fields[2], "OK");
        EXPECT_EQ(fields[3], QString::fromUtf8(kNames[i].base));
    }
}

TEST_F(AsRunNamesTest, ChampRecordsAreOneLineEachWithTheNameWholeInItsField)
{
    const QString text = QString::fromUtf8(play("CHAMP", "2026-01-05.txt"));
    const QStringList records = text.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(records.size(), kNameCount) << text.toStdString();
    for (int i = 0; i < kNameCount; ++i) {
        EXPECT_FALSE(records[i].contains('\r') || records[i].contains('\n'))
            << records[i].toStdString();
        const QStringList fields = commaFields(records[i]);
        ASSERT_EQ(fields.size(), 34) << records[i].toStdString();
        EXPECT_EQ(fields[4], QString::fromUtf8(kNames[i].relay));
        EXPECT_EQ(fields[12], QString::fromUtf8(kNames[i].champ8));
        EXPECT_EQ(fields[20], QString::fromUtf8(kNames[i].champ8));
        EXPECT_EQ(fields[32], "05/01/2026");
    }
}

TEST_F(AsRunNamesTest, SonyRecordsHoldTheNameInUtf8NoCharacterCut)
{
    const QByteArray bytes = play("Sony", "2026-01-05.LOG");
    ASSERT_EQ(bytes.size(), kNameCount * 64);
    for (int i = 0; i < kNameCount; ++i) {
        const QByteArray record = bytes.mid(i * 64, 64);
        SCOPED_TRACE(kNames[i].relay);
        EXPECT_EQ(record.at(0), '\x40');
        EXPECT_EQ(record.mid(1, 8), kNames[i].sony8);
        EXPECT_EQ(record.mid(16, 8), kNames[i].sony8);
        EXPECT_EQ(record.mid(24, 16), kNames[i].sony16);
        EXPECT_EQ(record.right(10), QByteArray(10, '\xFF'));
    }
}
