#include "console/Window1.h"
#include "core/Globals.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/ScheduleFile.h"
#include "tests/schedule/ScheduleFixture.h"

#include <csignal>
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

TEST_F(SaveSchedTest, SaveGoesToTheFileOpenedByHandNotToOneLoadedSince)
{
    const QString opened =
        writeFile(clipRoot(), "Schedules/Monday/1000", schedule("1\tS", {itemLine("a")}));
    const QString other =
        writeFile(schedRoot(), "Schedules/Monday/1030", schedule("0", {itemLine("b")}));

    w().manopensched(); // cancelled: nothing happens
    EXPECT_TRUE(Globals::get().curfile.isEmpty());
    EXPECT_EQ(w().CSchedList->ListCount(), 0);

    dialogs.paths = {opened};
    w().manopensched();
    EXPECT_EQ(dialogs.prompts.last(), QStringLiteral("Select a Shedule file"));
    EXPECT_EQ(Globals::get().curfile, opened);
    EXPECT_EQ(column(2), QStringList({"a"}));

    w().OpenSched(other, false); // as the chooser or the auto-load would
    w().Loop_bt->setChecked(false);
    w().SaveSched();
    EXPECT_EQ(readFile(opened), ScheduleFile::compose("0", w().CSchedList->model()));
    EXPECT_EQ(column(2), QStringList({"b"}));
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
