/*
 * Tests the error window fed by Globals::dodiserror. Each report adds a row to diserror_win's list
 * with the test clock's date and time in column 0, and in column 1 a ten-digit tick count in
 * brackets followed by the text. New rows go in at the top, and the list keeps only 99 rows.
 * Closing the window discards it, so the next report makes a new one.
 */
#include "core/Globals.h"
#include "info/diserror_win.h"
#include "tests/support/TestEnvironment.h"

#include <QLocale>
#include <QTreeWidget>

class ErrorDisplayTest : public TavroTest
{
protected:
    static QTreeWidget &list() { return *diserror_win::get().ListBox1; }

    static QString cell(int row, int column) { return list().topLevelItem(row)->text(column); }
};

TEST_F(ErrorDisplayTest, AReportIsStampedWithDateTimeAndTicks)
{
    clock.advance(2050); // 123 ticks
    Globals::get().dodiserror("Error Playing");
    // An empty report still adds a row; that row holds only the stamp.
    Globals::get().dodiserror("");

    ASSERT_TRUE(diserror_win::exists());
    EXPECT_TRUE(diserror_win::get().isVisible());
    EXPECT_EQ(diserror_win::get().windowTitle(), "Error Display");
    // The newest row is on top, so row 1 holds the first report.
    ASSERT_EQ(list().topLevelItemCount(), 2);
    const QLocale locale;
    const QDateTime now = clock.now();
    EXPECT_EQ(cell(1, 0),
              locale.toString(now.date(), QLocale::ShortFormat) + " "
                  + locale.toString(now.time(), QLocale::ShortFormat));
    EXPECT_EQ(cell(1, 1), "(0000000123)Error Playing");
    EXPECT_EQ(cell(0, 1), "(0000000123)");
    EXPECT_EQ(Globals::get().mydate, now);
}

TEST_F(ErrorDisplayTest, TheListKeepsTheNewest99)
{
    // 100 reports with the clock never advanced, so every stamp reads zero ticks. The oldest
    // report, "report 1", is the one dropped.
    for (int i = 1; i <= 100; ++i) {
        Globals::get().dodiserror("report " + QString::number(i));
    }
    ASSERT_EQ(list().topLevelItemCount(), 99);
    EXPECT_EQ(cell(0, 1), "(0000000000)report 100");
    EXPECT_EQ(cell(98, 1), "(0000000000)report 2");
}

TEST_F(ErrorDisplayTest, ClosingTheWindowDiscardsItsRows)
{
    Globals::get().dodiserror("first");
    diserror_win::get().close();
    EXPECT_FALSE(diserror_win::exists());
    Globals::get().dodiserror("second");
    ASSERT_EQ(list().topLevelItemCount(), 1);
    EXPECT_EQ(cell(0, 1), "(0000000000)second");
}
