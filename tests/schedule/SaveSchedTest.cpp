#include "console/Window1.h"
#include "core/Globals.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/SCHED_WIN.h"
#include "schedule/ScheduleFile.h"
#include "tests/schedule/ScheduleFixture.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {
const QString kSavePrompt = QStringLiteral("Choose a location and name for your schedule.");

// Lets no file of this process grow beyond limitBytes while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limitBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = limitBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
} // namespace

class SaveSchedTest : public ScheduleTest
{
protected:
    void TearDown() override
    {
        SCHED_WIN::destroy();
        ScheduleTest::TearDown();
    }
};

TEST_F(SaveSchedTest, SaveAsksForAFileOnlyWhileThereIsNone)
{
    setRows({"a", "b", "c"});
    w().SaveSched(); // cancelled
    EXPECT_EQ(dialogs.prompts, QStringList({kSavePrompt}));
    EXPECT_TRUE(Globals::get().curfile.isEmpty());

    const QString target = home() + QStringLiteral("/mine");
    dialogs.paths = {target};
    w().SaveSched(); // asks again
    EXPECT_EQ(dialogs.prompts.size(), 2);
    EXPECT_EQ(Globals::get().curfile, target);
    // Nothing read yet: an empty settings line, then the three rows.
    const QList<QByteArray> lines = readFile(target).split('\r');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].isEmpty());
    EXPECT_EQ(lines[2].count('\t'), 19);

    setRows({"d"});
    w().SaveSched(); // goes to the same file without asking
    EXPECT_EQ(dialogs.prompts.size(), 2);
    EXPECT_EQ(readFile(target).count('\r'), 2);

    w().saveschedas(); // cancelled: the file saves go to stays
    EXPECT_EQ(Globals::get().curfile, target);
}

TEST_F(SaveSchedTest, SaveWritesTheScheduleThePlaylistCameFromHoweverItWasLoaded)
{
    // 2026-01-05 is a Monday; the auto-load of 10:00 reads Monday/1000 of the clip root.
    clock.setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
    Globals &g = Globals::get();
    g.sync = true;
    const QString a =
        writeFile(schedRoot(), "Schedules/Monday/0930", schedule("0\tA", {itemLine("a1")}));
    const QString chosen = writeFile(
        schedRoot(), "Schedules/Monday/1000", schedule("0\tB", {itemLine("b1"), itemLine("b2")}));
    const QString loaded = writeFile(
        clipRoot(), "Schedules/Monday/1000", schedule("0\tC", {itemLine("c1"), itemLine("c2")}));
    const QString opened =
        writeFile(home(), "elsewhere/mine", schedule("0\tD", {itemLine("d1"), itemLine("d2")}));

    struct Way
    {
        const char *name;
        QString file;
        const char *firstRow;
        std::function<void()> load;
    };

    const Way ways[] = {
        {"chooser",
         chosen,
         "b1",
         [] {
             SCHED_WIN &chooser = SCHED_WIN::get();
             chooser.DayList->setCurrentItem(chooser.DayList->findItems("Monday", {}).first());
             chooser.timelist->setCurrentItem(chooser.timelist->findItems("1000", {}).first());
             chooser.PushButton1->click();
         }},
        {"auto-load", loaded, "c1", [this] { w().autoload(); }},
        {"relay LOAD",
         loaded,
         "c1",
         [] { Globals::get().docommand(QStringLiteral("AIR\t3\tother\tLOAD\tMonday\t1000")); }},
        {"Open Schedule...",
         opened,
         "d1",
         [this, opened] {
             dialogs.paths = {opened};
             w().manopensched();
         }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        const QByteArray before = readFile(way.file);
        w().OpenSched(a, false);
        w().SaveSched();
        const QByteArray savedA = readFile(a);
        ASSERT_TRUE(savedA.contains("\ta1\t"));

        way.load();
        ASSERT_EQ(column(2).value(0), QLatin1String(way.firstRow));
        w().SaveSched();
        // Each file holds its own rows: the first is as its save left it, the second gets back
        // what it held, with the running times a load works out.
        EXPECT_EQ(readFile(a), savedA);
        const QByteArray savedB = readFile(way.file);
        EXPECT_EQ(savedB, ScheduleFile::compose(g.myschedprefs, w().CSchedList->model()));
        EXPECT_EQ(savedB.count('\r'), before.count('\r'));
        EXPECT_FALSE(savedB.contains("\ta1\t"));
        EXPECT_TRUE(dialogs.prompts.filter(kSavePrompt).isEmpty());
    }
}

TEST_F(SaveSchedTest, AScheduleThatFailsToLoadLeavesTheSourceAsItWas)
{
    const QString a =
        writeFile(schedRoot(), "Schedules/Monday/0930", schedule("0", {itemLine("a")}));
    w().OpenSched(a, false);
    dialogs.paths = {home() + QStringLiteral("/gone")};
    w().manopensched(); // a file that is not there
    w().OpenSched(schedRoot() + QStringLiteral("/Schedules/Monday/1000"), false);
    setRows({"edited"});
    w().SaveSched();
    EXPECT_TRUE(readFile(a).contains("\tedited\t"));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/gone")));
}

TEST_F(SaveSchedTest, SaveAsStartsInTheSchedulesFolderAndMakesTheSavedFileTheSource)
{
    setRows({"a"});
    const QString target = schedRoot() + QStringLiteral("/Schedules/new");
    dialogs.paths = {target};
    w().saveschedas();
    EXPECT_EQ(dialogs.startFolders, QStringList({schedRoot() + QStringLiteral("/Schedules")}));

    setRows({"b"});
    w().SaveSched(); // no question: the playlist's schedule is the one saved as
    EXPECT_EQ(dialogs.prompts.size(), 1);
    EXPECT_TRUE(readFile(target).contains("\tb\t"));

    const QString monday =
        writeFile(schedRoot(), "Schedules/Monday/1000", schedule("0", {itemLine("m")}));
    w().OpenSched(monday, false);
    w().saveschedas(); // cancelled: next to the schedule on screen, and nothing changes
    EXPECT_EQ(dialogs.startFolders.last(), QFileInfo(monday).absolutePath());
    w().SaveSched();
    EXPECT_TRUE(readFile(target).contains("\tb\t"));
    EXPECT_TRUE(readFile(monday).contains("\tm\t"));
}

TEST_F(SaveSchedTest, AFailedSaveKeepsTheOldFileAndIsReported)
{
    const QString target = writeFile(home(), "kept", "OLD SCHEDULE\r");
    setRows({"a", "b", "c"});
    {
        const FileSizeLimit limit(16);
        w().writesched(target);
    }
    EXPECT_EQ(readFile(target), "OLD SCHEDULE\r");
    EXPECT_EQ(Globals::get().curfile, target);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().startsWith(QStringLiteral("Error: Saving Sched ") + target));

    w().writesched(target);
    EXPECT_EQ(readFile(target).count('\r'), 4);
}

// A cell holding a TAB, CR or LF (a row from an older file, a name typed in) is saved with a
// blank in its place, and the console says where: the file keeps one line a row and 20 fields a
// line, and every other row reads back as it was written.
TEST_F(SaveSchedTest, BreaksInsideCellsAreSavedAsBlanksAndTheOtherRowsReadBackAsWritten)
{
    const QString clean = writeFile(
        clipRoot(), "Schedules/Monday/1000", schedule("1\tS", {itemLine("a"), itemLine("b")}));
    w().OpenSched(clean, false);
    const QString target = home() + QStringLiteral("/saved");
    console.clear();
    w().writesched(target);
    const QList<QByteArray> before = readFile(target).split('\r').mid(0, 3);
    ASSERT_EQ(before.size(), 3);
    EXPECT_TRUE(console.isEmpty());

    const struct
    {
        const char *name;
        int column;
        QString text;
        QString saved;
    } cases[] = {{"TAB in the name", 2, "x\ty.dv", "x y.dv"},
                 {"CR in the location", 1, "News\r", "News "},
                 {"LF in an unread column", 19, "a\nb", "a b"},
                 {"CR LF in the level", 14, "2\r\n56", "2  56"}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        const int row = w().CSchedList->ListCount();
        w().CSchedList->AddRow();
        w().CSchedList->setCell(row, c.column, c.text);
        w().writesched(target);

        const QList<QByteArray> lines = readFile(target).split('\r');
        ASSERT_EQ(lines.size(), row + 3); // the settings line, the rows, nothing after the last CR
        for (const QByteArray &line : lines.mid(1, row + 1)) {
            EXPECT_EQ(line.count('\t'), 19) << line.toStdString();
            EXPECT_FALSE(line.contains('\n'));
        }
        EXPECT_EQ(lines.mid(0, 3), before) << "the settings line and rows a and b";
        EXPECT_EQ(QString::fromUtf8(lines[row + 1].split('\t')[c.column]), c.saved);
        ASSERT_EQ(console.size(), 1);
        EXPECT_EQ(console.first(),
                  "TAVRO DV: Saving Sched " + target + ": a TAB, CR or LF in row "
                      + QString::number(row) + " column " + QString::number(c.column)
                      + " was saved as a blank, so each row stays one line");

        // Read back, the row has its 20 columns and the blank where the break was.
        w().OpenSched(target, false);
        EXPECT_EQ(w().CSchedList->Cell(row, c.column), c.saved);
        EXPECT_EQ(column(2).mid(0, 2), QStringList({"a", "b"}));
    }
}
