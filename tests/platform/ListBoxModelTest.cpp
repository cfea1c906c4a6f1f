/*
 * Checks that the list model keeps each row's cell tags and its selection with the row through
 * inserts, moves and removes, and that calls naming rows or columns that do not exist change
 * nothing.
 */
#include "platform/ListBoxModel.h"

#include <gtest/gtest.h>

namespace {
// Carries a number so a test can tell which tag a cell holds after its row has moved.
struct Tag : CellTag
{
    explicit Tag(int n)
        : n(n)
    {}

    int n;
};

QStringList column0(const ListBoxModel &m)
{
    QStringList texts;
    for (int r = 0; r < m.ListCount(); ++r) {
        texts << m.Cell(r, 0);
    }
    return texts;
}
} // namespace

TEST(ListBoxModelTest, RowsMoveWithTheirTagsAndTheSelectionFollowsItsRow)
{
    ListBoxModel m(20);
    m.AddRow("a");
    m.AddRow("c");
    m.InsertRow(1, "b");
    m.setCellTag(2, 15, std::make_shared<Tag>(7));
    m.setListIndex(2);

    m.InsertRow(0, "z");
    EXPECT_EQ(column0(m), QStringList({"z", "a", "b", "c"}));
    EXPECT_EQ(m.ListIndex(), 3);
    EXPECT_EQ(std::static_pointer_cast<Tag>(m.CellTagAt(3, 15))->n, 7);

    // Row 3 holds "c", tagged and selected; moving it to the top shifts the rest down and brings
    // the selection to 0.
    m.MoveRow(3, 0);
    EXPECT_EQ(column0(m), QStringList({"c", "z", "a", "b"}));
    EXPECT_EQ(m.ListIndex(), 0);
    EXPECT_EQ(std::static_pointer_cast<Tag>(m.CellTagAt(0, 15))->n, 7);

    m.RemoveRow(0);
    EXPECT_EQ(m.ListIndex(), -1);
    EXPECT_EQ(m.CellTagAt(0, 15), nullptr);
}

TEST(ListBoxModelTest, OutOfRangeAccessIsHarmless)
{
    ListBoxModel m(3);
    m.setCell(0, 0, "x");
    m.RemoveRow(4);
    m.MoveRow(-1, 2);
    m.setListIndex(9);
    EXPECT_EQ(m.ListCount(), 0);
    EXPECT_EQ(m.Cell(5, 5), QString());
    EXPECT_EQ(m.ListIndex(), -1);
    m.AddRow("a");
    m.setCell(0, 3, "beyond the columns");
    EXPECT_EQ(m.Cell(0, 3), QString());
}
