/*
 * Checks Globals::genasrun, which appends one as-run record to asrunbuffer in the layout named by
 * asrunformat, and mylogthread, whose passes on the test clock drain that buffer into a day file
 * under myrunlog. Format names match without regard to case: Sony gives a 64-byte binary record,
 * CHAMP a comma line ending CR LF, and Base or any other name a TAB line ending CR. The fixture
 * fixes the trailing bytes, the channel id and globalcurtime, which dates the files and stands in
 * for a missing start.
 */
#include "core/Globals.h"
#include "core/mylogthread.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {

// Builds raw bytes from integers, for the Sony fields that hold packed digits.
QByteArray bytes(std::initializer_list<int> codes)
{
    QByteArray out;
    for (int c : codes) {
        out.append(static_cast<char>(c));
    }
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class AsRunTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        Globals &g = Globals::get();
        g.blanklogerror = QByteArray(10, '\xFF');
        g.channelid = QStringLiteral("1");
        g.myrunlog = home() + QStringLiteral("/Logs/AsRun");
        g.globalcurtime = clock.now();
    }

    QByteArray record(const QString &format,
                      const QDateTime &start,
                      double seconds,
                      const QString &name,
                      const QString &status = QStringLiteral("OK"))
    {
        // Clearing first makes the returned bytes exactly this one record.
        Globals &g = Globals::get();
        g.asrunbuffer.clear();
        g.asrunformat = format;
        g.genasrun(start, seconds, name, status);
        return g.asrunbuffer;
    }

    const QDateTime at{QDate(2026, 12, 3), QTime(9, 5, 7)};
};

TEST_F(AsRunTest, SonyRecordLayout)
{
    // The 20-character name is cut to 8 and 16 bytes. 2026-12-03 packs as 12 03 26, and 09:05:07
    // as 00 07 05 09, lowest unit first. 3725.9 s becomes 1 h 2 min 5 s, packed 00 05 02 01 with
    // the fraction dropped. Channel "1" lands just before the ten 0xFF bytes.
    const QByteArray expected = bytes({0x40}) + "NEWS AT " + bytes({0x12, 0x03, 0x26})
                                + bytes({0x00, 0x07, 0x05, 0x09}) + "NEWS AT " + "NEWS AT NINE PAR"
                                + bytes({0x12, 0x03, 0x26}) + bytes({0x00, 0x07, 0x05, 0x09})
                                + bytes({0x00, 0x05, 0x02, 0x01}) + bytes({0x00, 0x00, 0x01})
                                + QByteArray(10, '\xFF');
    const QByteArray got = record(QStringLiteral("sony"), at, 3725.9, "NEWS AT NINE PART 1X");
    EXPECT_EQ(got.size(), 64);
    EXPECT_EQ(got, expected);
}

TEST_F(AsRunTest, SonyFieldsEdgeCases)
{
    // A short name is padded with blanks; blanks at its ends stay.
    QByteArray got = record(QStringLiteral("Sony"), at, 90000, " ab");
    ASSERT_EQ(got.size(), 64);
    EXPECT_EQ(got.mid(1, 8), " ab     ");
    EXPECT_EQ(got.mid(24, 16), " ab             ");
    // 25 hours keep only their time of day.
    EXPECT_EQ(got.mid(47, 4), bytes({0x00, 0x00, 0x00, 0x01}));

    Globals::get().channelid = QStringLiteral("12");
    got = record(QStringLiteral("SONY"), at, 59, "x");
    // The channel id "12" is read as the hexadecimal byte 0x12 at offset 53, and 59 s packs as 59
    // in the seconds byte.
    EXPECT_EQ(got.at(53), '\x12');
    EXPECT_EQ(got.mid(47, 4), bytes({0x00, 0x59, 0x00, 0x00}));

    // A channel id that is no hexadecimal byte gives 0x00; the record keeps its 64 bytes.
    Globals::get().channelid = QStringLiteral("XYZ");
    got = record(QStringLiteral("Sony"), at, 1, "x");
    EXPECT_EQ(got.size(), 64);
    EXPECT_EQ(got.at(53), '\0');

    // The name fields hold UTF-8: a character that does not fit whole is left out, so the layout
    // holds.
    got = record(QStringLiteral("Sony"), at, 1, QStringLiteral("Caf\u00e9 \u4e2d\u4e2d"));
    EXPECT_EQ(got.size(), 64);
    // é takes two bytes, so "Café " fills 6 of the 8 and the three bytes of 中 would overrun them;
    // the 16-byte field holds all 12 bytes plus 4 blanks.
    EXPECT_EQ(got.mid(1, 8), "Caf\xc3\xa9   ");
    EXPECT_EQ(got.mid(24, 16), "Caf\xc3\xa9 \xe4\xb8\xad\xe4\xb8\xad    ");
}

TEST_F(AsRunTest, ChampAndBaseLines)
{
    // CHAMP never carries minutes into hours, so 3725.9 s gives 00:62:05; the name is whole in its
    // own field and cut to 8, padded, in two later ones.
    EXPECT_EQ(record(QStringLiteral("champ"), at, 3725.9, "Promo"),
              "EV, ,.,09:05:07,Promo,00:62:05,.,.,., , , ,Promo   ,., , ,., ,INGEST, ,Promo   "
              ", , , , , , , , , , ,  ,03/12/2026,09:05:07\r\n");
    EXPECT_EQ(record(QStringLiteral("CHAMP"), at, 5, "A Very Long Programme"),
              "EV, ,.,09:05:07,A Very Long Programme,00:00:05,.,.,., , , ,A Very L,., , ,., "
              ",INGEST, ,A Very L, , , , , , , , , , ,  ,03/12/2026,09:05:07\r\n");

    // Blanks at the name's ends go (those within stay), where the relay keeps them.
    EXPECT_EQ(record(QStringLiteral("Base"), at, 3725.9, "  Big Promo  ", "ERR"),
              "2026-12-03\t09:05:07\tERR\tBig Promo\t62:05\r");
    // An empty format falls back to the Base layout, with minutes:seconds, so 90000 s gives
    // 1500:00; a negative duration gives 00:00.
    EXPECT_EQ(record(QString(), at, 90000, "x", "OK"), "2026-12-03\t09:05:07\tOK\tx\t1500:00\r");
    EXPECT_EQ(record(QStringLiteral("Other"), at, -3, "x", "LIVE"),
              "2026-12-03\t09:05:07\tLIVE\tx\t00:00\r");
}

TEST_F(AsRunTest, NoStartTakesTheMomentOfTheRecord)
{
    const QDateTime now = clock.now();
    // An invalid start takes globalcurtime, the clock's now from SetUp: 2026-01-05 09:59:00,
    // packed 01 05 26 and 00 00 59 09.
    const QByteArray sony = record(QStringLiteral("Sony"), QDateTime(), 0, "x");
    EXPECT_EQ(sony.mid(9, 3), bytes({0x01, 0x05, 0x26}));
    EXPECT_EQ(sony.mid(12, 4), bytes({0x00, 0x00, 0x59, 0x09}));
    EXPECT_EQ(record(QStringLiteral("Base"), QDateTime(), 0, "x"),
              now.toString("yyyy-MM-dd\tHH:mm:ss") + "\tOK\tx\t00:00\r");
}

TEST_F(AsRunTest, WriterAppendsQueuedRecordsToTheDaysFile)
{
    Globals &g = Globals::get();
    const QString txt = g.myrunlog + QStringLiteral("/2026-01-05.txt");
    mylogthread writer;
    writer.Run();
    clock.advance(0);
    EXPECT_FALSE(QFile::exists(txt)) << "an empty queue makes no file";

    g.asrunformat = QStringLiteral("Base");
    g.genasrun(at, 10, "one", "OK");
    g.genasrun(at, 20, "two", "OK");
    // One period later both queued records are appended in order and the buffer is emptied.
    clock.advance(mylogthread::kPeriodMs);
    EXPECT_EQ(readAll(txt),
              "2026-12-03\t09:05:07\tOK\tone\t00:10\r2026-12-03\t09:05:07\tOK\ttwo\t00:20\r");
    EXPECT_TRUE(g.asrunbuffer.isEmpty());

    // The format in force at writing time names the file; the Sony bytes land unchanged.
    g.asrunformat = QStringLiteral("Sony");
    g.genasrun(at, 10, "three", "OK");
    const QByteArray sony = g.asrunbuffer;
    clock.advance(mylogthread::kPeriodMs);
    EXPECT_EQ(readAll(g.myrunlog + QStringLiteral("/2026-01-05.LOG")), sony);

    // The clock's date at writing time names the next day's file.
    g.globalcurtime = QDateTime(QDate(2026, 1, 6), QTime(0, 0, 1));
    g.genasrun(at, 1, "four", "OK");
    clock.advance(mylogthread::kPeriodMs);
    EXPECT_EQ(readAll(g.myrunlog + QStringLiteral("/2026-01-06.LOG")).size(), 64);
}

TEST_F(AsRunTest, FailedWriteKeepsRecordsAndReportsOnce)
{
    Globals &g = Globals::get();
    // A file where the as-run folder should be: nothing can be written under it.
    const QString blocker = home() + QStringLiteral("/Blocked");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    g.myrunlog = blocker + QStringLiteral("/AsRun");
    g.asrunformat = QStringLiteral("Base");
    mylogthread writer;
    writer.Run();
    g.genasrun(at, 1, "kept", "OK");
    // The first pass fails. The second record queues behind the first, and three more periods
    // still log the error only once.
    clock.advance(0);
    g.genasrun(at, 2, "later", "OK");
    clock.advance(3 * mylogthread::kPeriodMs);
    EXPECT_EQ(console.count(QStringLiteral("TAVRO DV  Error: Exception in log thread")), 1);
    EXPECT_TRUE(g.asrunbuffer.contains("kept"));

    ASSERT_TRUE(QFile::remove(blocker));
    // With the blocker gone, the next pass writes both records under the as-run folder in queue
    // order.
    clock.advance(mylogthread::kPeriodMs);
    EXPECT_TRUE(g.asrunbuffer.isEmpty());
    EXPECT_EQ(readAll(g.myrunlog + QStringLiteral("/2026-01-05.txt")),
              "2026-12-03\t09:05:07\tOK\tkept\t00:01\r2026-12-03\t09:05:07\tOK\tlater\t00:02\r");
}

TEST_F(AsRunTest, AFlushWritesWhatIsQueuedWithoutWaitingForAPass)
{
    Globals &g = Globals::get();
    g.myrunlog = home() + QStringLiteral("/AsRun");
    g.asrunformat = QStringLiteral("Base");
    mylogthread writer;
    writer.Run();
    clock.advance(0);
    g.genasrun(at, 4, "last", "ERR");
    writer.flush(); // as the program does when it quits
    // flush drains the queue at once, without a clock advance.
    EXPECT_TRUE(g.asrunbuffer.isEmpty());
    EXPECT_EQ(readAll(g.myrunlog + QStringLiteral("/2026-01-05.txt")),
              "2026-12-03\t09:05:07\tERR\tlast\t00:04\r");
}
