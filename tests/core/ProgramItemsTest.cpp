#include "core/ProgramItems.h"

#include <QStringList>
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

        qint64 skippedNow = 0;
        const std::optional<ProgramItem> cut = items.takeAt(61, &skippedNow);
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

// The list's time of a row passed over leaves the pass it belongs to: a row of the pass on air
// (no item queued starts a new pass) at once, skip's or takeAt's frames to take out now; a row of a
// pass still to come with that pass's first item, when it goes on air. A cut-out first item of a
// new pass leaves the new pass, and its time, to the item after it (or the next one added).
TEST(ProgramItemsTest, TheListTimeOfARowPassedOverLeavesItsOwnPass)
{
    const auto item = [](qint64 start, qint64 end, bool wrap = false) {
        ProgramItem i;
        i.start = start;
        i.end = end;
        i.listFrames = end - start;
        i.wrap = wrap;
        return i;
    };
    // Takes the items over in turn: their starts, new passes and frames carried.
    const auto taken = [](ProgramItems &items) {
        QStringList seen;
        while (const std::optional<ProgramItem> i = items.takeReached(1000000)) {
            seen << QStringLiteral("%1%2+%3")
                        .arg(i->start)
                        .arg(i->wrap ? "w" : "")
                        .arg(i->skippedFrames);
        }
        return seen.join(QLatin1Char(' '));
    };

    {
        SCOPED_TRACE("a row of the pass on air, the items before it on air or still to come");
        ProgramItems items;
        EXPECT_EQ(items.skip(25), 25); // the first row of a start
        items.add(item(1, 51));
        EXPECT_EQ(items.skip(150), 150);
        items.add(item(51, 126));
        qint64 now = 0;
        ASSERT_TRUE(items.takeAt(51, &now));
        EXPECT_EQ(now, 75);
        EXPECT_EQ(taken(items), "1+0");
    }
    {
        SCOPED_TRACE("rows of the next pass, before and after its first item is added");
        ProgramItems items;
        items.add(item(1, 51));
        items.wrapNext();
        EXPECT_EQ(items.skip(150), 0);
        items.add(item(51, 126));
        EXPECT_EQ(items.skip(100), 0);
        items.add(item(126, 176));
        qint64 now = -1;
        ASSERT_TRUE(items.takeAt(126, &now));
        EXPECT_EQ(now, 0);
        EXPECT_EQ(taken(items), "1+0 51w+300");
    }
    {
        SCOPED_TRACE("an item of the pass on air cut out while the next pass waits to be added");
        ProgramItems items;
        items.add(item(1, 51));
        items.add(item(51, 76));
        items.wrapNext();
        qint64 now = 0;
        ASSERT_TRUE(items.takeAt(51, &now));
        EXPECT_EQ(now, 25);
        items.add(item(51, 101));
        EXPECT_EQ(taken(items), "1+0 51w+0");
    }

    struct Case
    {
        const char *name;
        bool itemAfterCut; // C is added before B is cut out, else after
    };

    const Case cases[] = {{"the first item of a pass cut out, an item after it", true},
                          {"the first item of a pass cut out, the item added last", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramItems items;
        items.add(item(1, 51));
        items.wrapNext();
        EXPECT_EQ(items.skip(150), 0); // a row of 6 s that could not be loaded
        items.add(item(51, 126));      // B: the new pass begins with it
        if (c.itemAfterCut) {
            items.add(item(126, 226));
        }
        qint64 now = -1;
        ASSERT_TRUE(items.takeAt(51, &now));
        EXPECT_EQ(now, 0);
        if (!c.itemAfterCut) {
            items.add(item(51, 151));
        }
        EXPECT_EQ(taken(items), "1+0 51w+225");
    }
    // A cut of the program drops what waits for the next item.
    ProgramItems items;
    items.wrapNext();
    EXPECT_EQ(items.skip(25), 0);
    items.clear();
    items.add(item(1, 51));
    EXPECT_EQ(taken(items), "1+0");
}
