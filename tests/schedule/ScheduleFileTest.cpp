/*
 * Tests how ScheduleFile reads and writes schedule bytes, along with the AutomationBits and
 * ScheduleReader helpers. parse turns bytes into a ScheduleText: a settings line plus item lines
 * of TAB-split fields and a utf8 flag. compose writes a settings string and a ListBoxModel back as
 * CR-ended lines of twenty fields. modelOf bridges the two, so round trips can be compared byte
 * for byte. Other tests cover write, loopIsOn, decoding of automation strings and the check on
 * sub-schedule names.
 */
#include "schedule/ScheduleFile.h"

#include "platform/ListBoxModel.h"
#include "schedule/AutomationBits.h"
#include "schedule/ScheduleReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Splits a TAB-separated literal so expected lines can be written as they appear in a file.
QStringList fields(const char *tabbed)
{
    return QString::fromUtf8(tabbed).split(QLatin1Char('\t'));
}

// Builds a model of kColumns columns with one row per parsed line, copying fields by position,
// which is the way from parse to compose in the round-trip tests.
ListBoxModel modelOf(const ScheduleText &text)
{
    ListBoxModel model(ScheduleFile::kColumns);
    for (const QStringList &line : text.lines) {
        model.AddRow();
        for (int c = 0; c < line.size(); ++c) {
            model.setCell(model.ListCount() - 1, c, line[c]);
        }
    }
    return model;
}
} // namespace

TEST(ScheduleFileTest, OddLinesAreReadWithoutLosingAnItem)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString settings;
        QVector<QStringList> lines;
    };

    QStringList wide;
    for (int i = 0; i < 22; ++i) {
        wide << QStringLiteral("f%1").arg(i);
    }
    // A 22-field line reads as 20 fields: the first 19 as they are and the last three joined, with
    // their TABs, into the twentieth.
    QStringList wideRead = wide.mid(0, 19);
    wideRead << QStringLiteral("f19\tf20\tf21");
    // CR, CR LF and LF-only line ends all split lines. In a CR file an LF stays inside a field,
    // and an empty line is kept as one empty field.
    const Case cases[] = {
        {"CR-ended", "S\rA\tB\r", "S", {fields("A\tB")}},
        {"last line without CR", "S\rA\rB", "S", {fields("A"), fields("B")}},
        {"settings line alone", "1\tx\ty\r", "1\tx\ty", {}},
        {"zero bytes", "", "", {}},
        {"settings without CR", "S", "S", {}},
        {"CR LF line ends", "S\r\nA\tB\r\nC\r\n", "S", {fields("A\tB"), fields("C")}},
        {"LF inside a line stays text", "S\rA\nB\tC\r", "S", {fields("A\nB\tC")}},
        {"LF-only file", "S\nA\tB\nC\n", "S", {fields("A\tB"), fields("C")}},
        {"empty line between items", "S\rA\r\rB\r", "S", {fields("A"), fields(""), fields("B")}},
        {"more than 20 fields",
         "S\r" + wide.join(QLatin1Char('\t')).toUtf8() + "\r",
         "S",
         {wideRead}},
        {"UTF-8 marks and names", "S\r\xE2\x9E\xA4\tn\xC3\xA4me\r", "S", {fields("➤\tnäme")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScheduleText text = ScheduleFile::parse(c.bytes);
        EXPECT_EQ(text.settings, c.settings);
        EXPECT_EQ(text.lines, c.lines);
        EXPECT_TRUE(text.utf8);
    }
    // The byte E9 alone is not valid UTF-8, so the file is flagged as not UTF-8 and the byte reads
    // as U+FFFD.
    const ScheduleText latin1 = ScheduleFile::parse("S\r\tcaf\xE9\r");
    EXPECT_FALSE(latin1.utf8);
    EXPECT_EQ(latin1.lines, QVector<QStringList>({fields("\tcaf\xEF\xBF\xBD")}));
}

TEST(ScheduleFileTest, WritesTwentyFieldsAndCrAfterEveryLine)
{
    ListBoxModel rows(ScheduleFile::kColumns);
    rows.AddRow(QStringLiteral("➤"));
    // Rows 1 and 2 stay empty, so lines[2] below is an empty row: nineteen TABs and no text.
    rows.setCell(0, 2, QStringLiteral("a\tb")); // a TAB in a cell goes out as a blank
    rows.setCell(0, 19, QStringLiteral("end\r\n"));
    rows.AddRow();
    rows.AddRow();
    rows.setCell(2, 5, QStringLiteral("\n"));
    QVector<ScheduleFile::BlankedCell> blanked;
    // An LF in the settings line becomes a blank, as the first line checked below shows.
    const QByteArray bytes = ScheduleFile::compose(QStringLiteral("0\tkeep\nall"), rows, &blanked);
    const QList<QByteArray> lines = bytes.split('\r');
    ASSERT_EQ(lines.size(), 5); // four lines, each ended by CR
    EXPECT_EQ(lines[0], "0\tkeep all") << "the settings line keeps its TABs";
    // Twenty fields need 19 TABs: two before "a b" and 17 after it, with CR LF at the end written
    // as two blanks.
    EXPECT_EQ(lines[1], "\xE2\x9E\xA4\t\ta b" + QByteArray(17, '\t') + "end  ");
    EXPECT_EQ(lines[2], QByteArray(19, '\t'));
    // The LF in column 5 becomes one blank between five TABs before it and fourteen after.
    EXPECT_EQ(lines[3], QByteArray(5, '\t') + " " + QByteArray(14, '\t'));
    EXPECT_TRUE(lines[4].isEmpty());
    EXPECT_FALSE(bytes.contains('\n'));
    QStringList where;
    for (const ScheduleFile::BlankedCell &cell : blanked) {
        where << QStringLiteral("%1,%2").arg(cell.row).arg(cell.column);
    }
    // Each changed cell is reported by row and column in write order, with the settings line as
    // row -1, column 0.
    EXPECT_EQ(where, QStringList({"-1,0", "0,2", "0,19", "2,5"}));

    // With no settings and no rows the output is one CR, the settings line's end.
    EXPECT_EQ(ScheduleFile::compose(QString(), ListBoxModel(ScheduleFile::kColumns)), "\r");
    // Non-ASCII letters and quotes fit a cell, but a TAB, CR or LF does not.
    EXPECT_TRUE(ScheduleFile::fitsACell(QStringLiteral("News/ümlaut \"1\".dv")));
    for (const char *text : {"a\tb", "a\rb", "a\nb"}) {
        EXPECT_FALSE(ScheduleFile::fitsACell(QString::fromLatin1(text))) << text;
    }
    EXPECT_EQ(ScheduleFile::visibleText(QStringLiteral("a\tb\r\nc")), "a[TAB]b[CR][LF]c");
}

// Lines of 20 fields come back byte for byte; a line of more fields (written by another program)
// comes back as 20, its extra fields joined by blanks in the last, so it stays one line of 20.
TEST(ScheduleFileTest, TwentyFieldLinesComeBackByteForByte)
{
    // Every third field is left empty, including the first, so empty fields must also survive the
    // round trip.
    QByteArray bytes = "1\tsettings\t\xC3\xA9\r";
    for (int r = 0; r < 3; ++r) {
        QStringList line(ScheduleFile::kColumns);
        for (int c = 0; c < ScheduleFile::kColumns; ++c) {
            line[c] = c % 3 == 0 ? QString() : QStringLiteral("r%1c%2").arg(r).arg(c);
        }
        bytes += line.join(QLatin1Char('\t')).toUtf8() + '\r';
    }
    const ScheduleText text = ScheduleFile::parse(bytes);
    EXPECT_EQ(ScheduleFile::compose(text.settings, modelOf(text)), bytes);

    // These 23 fields read as 19 empty ones plus "\t\t\tx". compose turns those three TABs into
    // blanks, writing 19 TABs then "   x".
    const QByteArray wide = QByteArray(22, '\t') + "x\r"; // 23 fields
    const ScheduleText read = ScheduleFile::parse(bytes + wide);
    EXPECT_EQ(ScheduleFile::compose(read.settings, modelOf(read)),
              bytes + QByteArray(19, '\t') + "   x\r");
}

TEST(ScheduleFileTest, LoopIsOnOnlyForAFirstFieldOfOne)
{
    // Only a first field of exactly "1" counts; "11" and an empty string do not.
    EXPECT_TRUE(ScheduleFile::loopIsOn(QStringLiteral("1\t0\t0")));
    EXPECT_TRUE(ScheduleFile::loopIsOn(QStringLiteral("1")));
    EXPECT_FALSE(ScheduleFile::loopIsOn(QStringLiteral("0\t1")));
    EXPECT_FALSE(ScheduleFile::loopIsOn(QStringLiteral("11\t0")));
    EXPECT_FALSE(ScheduleFile::loopIsOn(QString()));
}

TEST(ScheduleFileTest, AWriteReplacesTheFileAndAMissingFolderFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("1000"));
    QString error;
    ASSERT_TRUE(ScheduleFile::write(path, "old\r", &error));
    ASSERT_TRUE(ScheduleFile::write(path, "new\r", &error));
    // Reading the file back shows the second write replaced the first instead of adding to it.
    ScheduleReader reader(dir.path(), QDate(2026, 1, 5), "1000", "3");
    EXPECT_EQ(reader.load(path, &error)->settings, QStringLiteral("new"));

    // A path whose folder does not exist makes write fail and fill in the error text.
    EXPECT_FALSE(ScheduleFile::write(dir.filePath(QStringLiteral("no/such/1000")), "x\r", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(AutomationBitsTest, CellsComeFromTheStringPaddedToThirtyEightCharacters)
{
    struct Case
    {
        const char *name;
        QString autostring;
        int source;
        QString keyer, logos, gpis;
    };

    // 38 characters: source in characters 9 and 10 ("07"), keyer in 13 and 14, ten logo bits from
    // 15, and eight GPI bits from 27.
    const QString full = QStringLiteral("12345678"
                                        "07"
                                        "xx"
                                        "10"
                                        "0101010101"
                                        "yy"
                                        "11001100"
                                        "zzzz");
    // Short strings are padded with zeros, so the 20-character case gives source 5, keyer "11" and
    // logos "101000" padded to "1010000000". A source of -1 or above 12 reads as -1, letters read
    // as 0, and "1a" reads its leading 1.
    const Case cases[] = {
        {"empty", "", 0, "00", "0000000000", "00000000"},
        {"full string", full, 7, "10", "0101010101", "11001100"},
        {"20 characters", "00000000051111101000", 5, "11", "1010000000", "00000000"},
        {"40 characters", full + "11", 7, "10", "0101010101", "11001100"},
        {"source -1: nothing selected", "00000000-1", -1, "00", "0000000000", "00000000"},
        {"source above 12: nothing selected", "0000000013", -1, "00", "0000000000", "00000000"},
        {"source not a number", "00000000ab", 0, "00", "0000000000", "00000000"},
        {"source with a digit first", "000000001a", 1, "00", "0000000000", "00000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AutomationBits bits = AutomationBits::fromString(c.autostring);
        EXPECT_EQ(bits.source, c.source);
        EXPECT_EQ(bits.keyer, c.keyer);
        EXPECT_EQ(bits.logos, c.logos);
        EXPECT_EQ(bits.gpis, c.gpis);
    }
}

TEST(AutomationBitsTest, ANewRowCarriesItsSourceAtPositionsNineAndTen)
{
    const QString zeros8(8, QLatin1Char('0'));
    const QString zeros28(28, QLatin1Char('0'));
    // The source fills characters 9 and 10 of 38 zeros; 123 keeps only its last two digits, "23".
    EXPECT_EQ(AutomationBits::withSource(3), zeros8 + "03" + zeros28);
    EXPECT_EQ(AutomationBits::withSource(12), zeros8 + "12" + zeros28);
    EXPECT_EQ(AutomationBits::withSource(-1), zeros8 + "-1" + zeros28);
    EXPECT_EQ(AutomationBits::withSource(123), zeros8 + "23" + zeros28);
}

TEST(ScheduleReaderTest, OnlyPlainNamesNameASubSchedule)
{
    struct Case
    {
        QString name;
        bool accepted;
    };

    // Dot names, an empty name, a slash and an embedded NUL are all rejected; dots inside a name
    // are allowed.
    const Case cases[] = {{"News", true},
                          {"2026-01-05.1000.3.News", true},
                          {"..", false},
                          {".", false},
                          {"", false},
                          {"a/b", false},
                          {"../News", false},
                          {QString::fromUtf8("a\0b", 3), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ScheduleReader::isPlainName(c.name), c.accepted);
    }
    EXPECT_EQ(ScheduleReader::dateText(QDate(2026, 1, 5)), QStringLiteral("2026-01-05"));
}
