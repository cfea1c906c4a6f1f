#pragma once

#include <QTableWidget>

#include <functional>

// A grid that sorts its rows by one column: a click on a column header sorts by it, a second
// click on the same header reverses the order, the corner button reverses the last sort. The sort
// is a quicksort over the grid's own rows, comparing cell texts as text or as numbers; rows are
// swapped whole, and the selection goes with its rows, so a sort never changes which items are
// chosen. Rows and columns are counted from 1, as the owner counts them.
class CGridSort : public QTableWidget
{
public:
    explicit CGridSort(QWidget *parent = nullptr);

    // ---- The grid ----
    int Rows() const { return rowCount(); }

    int Cols() const { return columnCount(); }

    void setRows(int rows) { setRowCount(std::max(0, rows)); }

    void setCols(int cols) { setColumnCount(std::max(0, cols)); }

    // The text of a cell; the empty text outside the grid.
    QString CellText(int x, int y) const;
    void setCellText(int x, int y, const QString &text);
    void SwapRows(int rowA, int rowB);

    bool LockDrawing() const { return m_lockDrawing; }

    void setLockDrawing(bool locked);

    int SortIndicatorColumn() const { return m_sortIndicatorColumn; }

    void setSortIndicatorColumn(int column);

    bool SortedBackwardsFlag() const { return m_sortedBackwards; }

    void setSortedBackwardsFlag(bool backwards);

    // ---- Sorting ----
    void Sort(int column);
    void Sort(int column, int first, int last);
    void NumericSort(int column);
    void NumericSort(int column, int first, int last);
    void pSort(int first, int last);
    void pNumericSort(int first, int last);
    static int pNumComp(int a, int b);

    void Event_ColumnHeaderClick(int column);
    void Event_CornerBtnClick();
    void Event_Open();

    int m_iColumn = 0;
    int m_iSortOrder = -1;
    bool HandleColumnHeaderClicks = false;
    bool HandleCornerButtonClicks = false;
    bool m_bLastWasNumeric = false;

    // The grid's own events, raised to the owner; True means the owner handled the click.
    std::function<void()> Open;
    std::function<bool()> CornerBtnClick;
    std::function<bool(int column)> ColumnHeaderMouseClick;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void runSort(int column, int first, int last, bool numeric);
    void repeatLastSort();
    void showIndicator();
    QList<int> selectedRowNumbers() const;
    void followRows(const QList<int> &selected, int current);

    bool m_lockDrawing = false;
    int m_sortIndicatorColumn = 0;
    bool m_sortedBackwards = false;
    bool m_opened = false;
    // During a sort: the row (from 0) that each place held before it, so the selection follows.
    QVector<int> m_rowOrigin;
};
