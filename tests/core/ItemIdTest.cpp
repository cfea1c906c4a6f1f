/*
 * Checks item ids: the prefix, then month, day, year, hour, minute and second, then a six-digit
 * counter that rises with each call. An empty prefix adds nothing.
 */
#include "core/Globals.h"
#include "tests/support/TestEnvironment.h"

class ItemIdTest : public TavroTest
{
};

TEST_F(ItemIdTest, DateTimeAndCounter)
{
    Globals &g = Globals::get();
    clock.setDateTime(QDateTime(QDate(2026, 3, 4), QTime(15, 6, 7)));
    EXPECT_EQ(g.getitemid("I"), "I03042026150607000001");
    EXPECT_EQ(g.getitemid("I"), "I03042026150607000002");
    EXPECT_EQ(g.getitemid(QString()), "03042026150607000003");

    // From 99999 the counter reads 100000, then its six digits read 000000 and then 000001.
    g.myitemcounter = 99999;
    EXPECT_TRUE(g.getitemid("I").endsWith("100000"));
    EXPECT_TRUE(g.getitemid("I").endsWith("000000"));
    EXPECT_TRUE(g.getitemid("I").endsWith("000001"));
}
