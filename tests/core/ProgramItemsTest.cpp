#include "core/ProgramItems.h"

#include <gtest/gtest.h>

// An item whose clip cannot be read at its turn is cut out of the items still to come: the items
// after it move up by its length, and a held live event after it follows the item before it.
TEST(ProgramItemsTest, ACutOutItemsHoldFollowsTheItemBeforeIt)
{
    struct Case
    {
        const char *name;
        bool itemBeforeToCome; // else the item before it is on air (taken over already)
    };

    const Case cases[] = {{"the item before it still to come", true},
                          {"the item before it on air", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramItems items;
        const auto item = [](qint64 start, qint64 end, const char *name) {
            ProgramItem i;
            i.start = start;
            i.end = end;
            i.name = QString::fromLatin1(name);
            return i;
        };
        items.add(item(1, 61, "A"));
        items.add(item(61, 71, "B"));
        ASSERT_TRUE(items.holdAfterLast());
        items.add(item(71, 81, "C"));
        if (!c.itemBeforeToCome) {
            ASSERT_TRUE(items.takeReached(1));
        }

        const std::optional<ProgramItem> cut = items.takeAt(61);
        ASSERT_TRUE(cut);
        EXPECT_EQ(cut->name, "B");
        // Left set, the caller pauses the item on air at its end.
        EXPECT_EQ(cut->holdAfter, !c.itemBeforeToCome);
        if (c.itemBeforeToCome) {
            const std::optional<ProgramItem> before = items.takeReached(1);
            ASSERT_TRUE(before);
            EXPECT_TRUE(before->holdAfter);
        }
        const std::optional<ProgramItem> after = items.takeReached(61);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->name, "C");
        EXPECT_EQ(after->start, 61);
        EXPECT_EQ(after->end, 71);
        EXPECT_FALSE(after->holdAfter);
        EXPECT_TRUE(items.empty());
    }
}
