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

// A row passed over leaves the list's time with the item after it: rows that failed to load
// (skip) and an item cut out at its turn add their list frames to the next item's skippedFrames,
// or, with nothing after them, wait for the next item added. A cut-out first item of a new pass
// leaves the new pass to the item after it.
TEST(ProgramItemsTest, TheListTimeOfRowsPassedOverGoesWithTheNextItem)
{
    const auto item = [](qint64 start, qint64 end, qint64 listFrames) {
        ProgramItem i;
        i.start = start;
        i.end = end;
        i.listFrames = listFrames;
        return i;
    };

    struct Case
    {
        const char *name;
        bool itemAfterCut; // C is added before B is cut out, else after
    };

    const Case cases[] = {{"an item after the cut", true}, {"the cut item last", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramItems items;
        items.add(item(1, 51, 50));
        items.skip(150); // a row of 6 s that could not be loaded
        items.wrapNext();
        items.add(item(51, 126, 75)); // B: the new pass begins with it
        if (c.itemAfterCut) {
            items.add(item(126, 226, 100));
        }
        ASSERT_TRUE(items.takeAt(51));
        if (!c.itemAfterCut) {
            items.add(item(51, 151, 100));
        }
        const std::optional<ProgramItem> a = items.takeReached(1);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->skippedFrames, 0);
        const std::optional<ProgramItem> after = items.takeReached(51);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->skippedFrames, 150 + 75);
        EXPECT_TRUE(after->wrap);
        EXPECT_EQ(items.takeSkipped(), 0);
    }
    // Rows that failed at the end of the list wait to be taken; a cut of the program drops them.
    ProgramItems items;
    items.skip(25);
    items.skip(50);
    EXPECT_EQ(items.takeSkipped(), 75);
    EXPECT_EQ(items.takeSkipped(), 0);
    items.skip(25);
    items.clear();
    EXPECT_EQ(items.takeSkipped(), 0);
}
