#include "core/Globals.h"
#include "core/Menubar2.h"
#include "schedule/CustomCellListbox.h"
#include "tests/windows/StationFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>

namespace {
// Every list of the program, given more rows than its height shows, scrolls to its last row with
// the mouse wheel: no row is out of the operator's reach.
class ListsScrollTest : public StationFixture
{
protected:
    // Turns the mouse wheel over the list down by one notch after the other (a turn scrolls a page
    // at most), as far as the 101 rows the walk gives it can take it.
    static void wheelDown(QAbstractScrollArea *list)
    {
        const QPoint inside = list->viewport()->rect().center();
        for (int notch = 0; notch < 101; ++notch) {
            QWheelEvent wheel(inside,
                              list->viewport()->mapToGlobal(inside),
                              QPoint(),
                              QPoint(0, -120),
                              Qt::NoButton,
                              Qt::NoModifier,
                              Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(list->viewport(), &wheel);
        }
    }

    // Whether the row of index lies, top to bottom, inside the list's visible part.
    static bool rowShown(QAbstractItemView *list, const QModelIndex &index)
    {
        const QRect row = list->visualRect(index);
        return row.top() >= 0 && row.bottom() <= list->viewport()->rect().bottom();
    }

    // Brings forward the page (of a tab panel or a stacked panel) that holds the control.
    static void bringPageForward(QWidget *control)
    {
        for (QWidget *child = control; child->parentWidget(); child = child->parentWidget()) {
            if (auto *pages = qobject_cast<QStackedWidget *>(child->parentWidget())) {
                pages->setCurrentWidget(child);
            }
        }
    }

    // The item lists drawn inside a window: not the lists of its pop-up menus, which are windows of
    // their own.
    static QList<QAbstractItemView *> listsOf(QWidget *window)
    {
        QList<QAbstractItemView *> lists;
        for (QAbstractItemView *list : window->findChildren<QAbstractItemView *>()) {
            if (list->window() == window && !qobject_cast<QHeaderView *>(list)) {
                lists << list;
            }
        }
        return lists;
    }
};

TEST_F(ListsScrollTest, EveryListScrollsToItsLastRow)
{
    Window1 &w = startUp({QStringLiteral("Automation On"), QStringLiteral("true")});
    for (const char *item : {"MenuPrefs", "ShowMovieStats", "ShowAutoWin", "MenuChSched"}) {
        Menubar2::get().choose(QString::fromLatin1(item));
    }
    QTest::mouseClick(w.cschedadd, Qt::LeftButton);             // the clip browser
    Globals::get().dodiserror(QStringLiteral("Error Playing")); // the error display
    settle();

    int walked = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        for (QAbstractItemView *list : listsOf(window)) {
            SCOPED_TRACE((window->windowTitle() + QStringLiteral(" / ")
                          + list->metaObject()->className() + QStringLiteral(" ")
                          + list->objectName())
                             .toStdString());
            bringPageForward(list);
            QAbstractItemModel *rows = list->model();
            ASSERT_TRUE(rows->insertRows(rows->rowCount(), 100));
            settle();
            QModelIndex last = rows->index(rows->rowCount() - 1, 0);
            for (int column = 1; list->visualRect(last).width() <= 0; ++column) {
                ASSERT_LT(column, rows->columnCount()) << "a list with no column shown";
                last = rows->index(rows->rowCount() - 1, column); // past a hidden column
            }
            ASSERT_FALSE(rowShown(list, last));
            wheelDown(list);
            settle();
            EXPECT_TRUE(rowShown(list, last));
            EXPECT_TRUE(list->verticalScrollBar()->isVisible())
                << "a scroll bar says there is more";
            ++walked;
        }
    }
    EXPECT_GE(walked, 9); // every list of the windows opened above

    // The playlist grid draws its own rows.
    CustomCellListbox *grid = w.CSchedList;
    for (int i = 0; i < 100; ++i) {
        addRow({QStringLiteral("/clips/%1.dv").arg(i), QStringLiteral("clip %1").arg(i)});
    }
    settle();
    EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
    wheelDown(grid);
    const int shownRows = grid->viewport()->height() / grid->DefaultRowHeight();
    EXPECT_GE(grid->ScrollPosition() + shownRows, grid->ListCount());
}
} // namespace
