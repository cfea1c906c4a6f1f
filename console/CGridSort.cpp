/*
 * Sorts a table's rows in place by one column's cell text, either as text ignoring case or as
 * whole numbers, with a recursive Hoare quicksort that swaps whole rows. Header clicks and the
 * corner button go first to the owner's callbacks and, unless handled, sort or reverse through
 * runSort. runSort records the column and kind for repeatLastSort and tracks row origins while
 * swapping, so followRows can move the selection with its rows.
 */
#include "console/CGridSort.h"

#include "schedule/TextValue.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QSignalBlocker>

#include <cmath>
#include <numeric>

namespace {
// The platform's dictionary order: letter case is not told apart.
int textCompare(const QString &a, const QString &b)
{
    // Folded to -1, 0 or 1 because hoareSort tests the result for equality with m_iSortOrder,
    // which is only ever -1 or +1.
    const int result = a.compare(b, Qt::CaseInsensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// A Hoare quicksort of rows first to last around the middle row's key, read once. A row moves
// past the pivot while compare(row, pivot) equals the sort order (-1 ascending, +1 descending).
template <typename Read, typename Compare>
void hoareSort(CGridSort &grid, int first, int last, Read key, Compare compare)
{
    // Clamped to the grid, so a range past either end sorts only the rows that exist.
    first = std::max(first, 1);
    last = std::min(last, grid.Rows());
    if (first >= last) {
        return;
    }
    // The pivot value is copied, so it stays fixed when its row is swapped away; e.g. keys 3,1,2
    // ascending: pivot 1, rows 1 and 2 swap, then rows 2 to 3 sort, giving 1,2,3.
    const auto pivot = key((first + last) / 2);
    int i = first;
    int j = last;
    while (i <= j) {
        while (compare(key(i), pivot) == grid.m_iSortOrder) {
            ++i;
        }
        while (compare(pivot, key(j)) == grid.m_iSortOrder) {
            --j;
        }
        if (i <= j) {
            grid.SwapRows(i, j);
            ++i;
            --j;
        }
    }
    if (first < j) {
        hoareSort(grid, first, j, key, compare);
    }
    if (i < last) {
        hoareSort(grid, i, last, key, compare);
    }
}

int numberOf(const QString &text)
{
    // Truncated toward zero and clamped before the cast, so 3.9 sorts as 3, -3.9 as -3 and 1e12 as
    // 2147483647.
    const double value = std::trunc(textValue(text));
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}
} // namespace

CGridSort::CGridSort(QWidget *parent)
    : QTableWidget(parent)
{
    setSortingEnabled(false);
    setCornerButtonEnabled(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // The header counts sections from 0, the grid from 1.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        Event_ColumnHeaderClick(section + 1);
    });
    // The view's corner button selects everything; here it reverses the last sort.
    if (auto *corner = findChild<QAbstractButton *>()) {
        corner->disconnect();
        connect(corner, &QAbstractButton::clicked, this, [this] { Event_CornerBtnClick(); });
    }
}

QString CGridSort::CellText(int x, int y) const
{
    // item gives null both outside the grid and for a cell never filled, so both read as empty.
    const QTableWidgetItem *cell = item(y - 1, x - 1);
    return cell ? cell->text() : QString();
}

void CGridSort::setCellText(int x, int y, const QString &text)
{
    if (x < 1 || x > Cols() || y < 1 || y > Rows()) {
        return;
    }
    if (QTableWidgetItem *cell = item(y - 1, x - 1)) {
        cell->setText(text);
    } else {
        setItem(y - 1, x - 1, new QTableWidgetItem(text));
    }
}

void CGridSort::SwapRows(int rowA, int rowB)
{
    if (rowA == rowB || rowA < 1 || rowB < 1 || rowA > Rows() || rowB > Rows()) {
        return;
    }
    for (int column = 0; column < columnCount(); ++column) {
        // takeItem removes each item without deleting it, so both can be placed back crosswise.
        QTableWidgetItem *a = takeItem(rowA - 1, column);
        QTableWidgetItem *b = takeItem(rowB - 1, column);
        setItem(rowA - 1, column, b);
        setItem(rowB - 1, column, a);
    }
    // m_rowOrigin is filled only while runSort runs, so swaps outside a sort leave it alone.
    if (!m_rowOrigin.isEmpty()) {
        std::swap(m_rowOrigin[rowA - 1], m_rowOrigin[rowB - 1]);
    }
}

void CGridSort::setLockDrawing(bool locked)
{
    m_lockDrawing = locked;
    viewport()->setUpdatesEnabled(!locked);
    if (!locked) {
        viewport()->update();
    }
}

void CGridSort::setSortIndicatorColumn(int column)
{
    m_sortIndicatorColumn = column;
    showIndicator();
}

void CGridSort::setSortedBackwardsFlag(bool backwards)
{
    m_sortedBackwards = backwards;
    showIndicator();
}

void CGridSort::showIndicator()
{
    horizontalHeader()->setSortIndicator(
        m_sortIndicatorColumn - 1, m_sortedBackwards ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CGridSort::Sort(int column)
{
    Sort(column, 1, Rows());
}

void CGridSort::NumericSort(int column)
{
    NumericSort(column, 1, Rows());
}

void CGridSort::Sort(int column, int first, int last)
{
    runSort(column, first, last, false);
}

void CGridSort::NumericSort(int column, int first, int last)
{
    runSort(column, first, last, true);
}

void CGridSort::runSort(int column, int first, int last, bool numeric)
{
    if (column < 1 || column > Cols() || Rows() == 0) {
        return;
    }
    setSortIndicatorColumn(column);
    m_iColumn = column;
    m_bLastWasNumeric = numeric;
    // -1 sorts ascending, +1 descending.
    m_iSortOrder = m_sortedBackwards ? 1 : -1;
    // A caller that already locked drawing, as the header click does, keeps its lock and unlocks
    // itself.
    const bool wasLocked = m_lockDrawing;
    if (!wasLocked) {
        setLockDrawing(true);
    }
    const QList<int> selected = selectedRowNumbers();
    const int current = currentRow();
    m_rowOrigin.resize(Rows());
    // Before any swap, place p holds row p.
    std::iota(m_rowOrigin.begin(), m_rowOrigin.end(), 0);
    {
        // The swaps themselves leave the selection where it is; it follows its rows below.
        const QSignalBlocker quiet(selectionModel());
        if (numeric) {
            pNumericSort(first, last);
        } else {
            pSort(first, last);
        }
    }
    followRows(selected, current);
    m_rowOrigin.clear();
    if (!wasLocked) {
        setLockDrawing(false);
    }
}

QList<int> CGridSort::selectedRowNumbers() const
{
    QList<int> rows;
    // selectedRows lists only rows whose every column is selected.
    for (const QModelIndex &index : selectionModel()->selectedRows()) {
        rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Puts the selection and the current row back on the rows they were on before the sort, and
// raises one selection change when any selected row moved: the owner's first selected row may
// be another one now.
void CGridSort::followRows(const QList<int> &selected, int current)
{
    // Inverts m_rowOrigin: if rows 0 and 2 of three swapped, m_rowOrigin is 2,1,0 and row 0's new
    // place is 2.
    QVector<int> newPlace(m_rowOrigin.size());
    for (int place = 0; place < m_rowOrigin.size(); ++place) {
        newPlace[m_rowOrigin[place]] = place;
    }
    QList<int> rows;
    QItemSelection selection;
    for (const int row : selected) {
        rows.append(newPlace[row]);
        selection.select(model()->index(newPlace[row], 0),
                         model()->index(newPlace[row], columnCount() - 1));
    }
    {
        const QSignalBlocker quiet(selectionModel());
        // Blocked, so this raises no signals; the single itemSelectionChanged below stands for
        // them.
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        if (current >= 0 && current < newPlace.size()) {
            selectionModel()->setCurrentIndex(model()->index(newPlace[current], currentColumn()),
                                              QItemSelectionModel::NoUpdate);
        }
    }
    viewport()->update();
    if (rows != selected) {
        Q_EMIT itemSelectionChanged();
    }
}

void CGridSort::pSort(int first, int last)
{
    hoareSort(
        *this, first, last, [this](int row) { return CellText(m_iColumn, row); }, textCompare);
}

void CGridSort::pNumericSort(int first, int last)
{
    hoareSort(
        *this,
        first,
        last,
        [this](int row) { return numberOf(CellText(m_iColumn, row)); },
        pNumComp);
}

int CGridSort::pNumComp(int a, int b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

void CGridSort::repeatLastSort()
{
    // The remembered column and kind with the current direction, so a reversal keeps a numeric
    // sort numeric.
    if (m_bLastWasNumeric) {
        NumericSort(m_iColumn);
    } else {
        Sort(m_iColumn);
    }
}

void CGridSort::Event_ColumnHeaderClick(int column)
{
    // When the owner handled the click, or default handling is off, the header's own indicator
    // change is undone by showIndicator.
    const bool handled = ColumnHeaderMouseClick && ColumnHeaderMouseClick(column);
    if (!HandleColumnHeaderClicks || handled) {
        showIndicator();
        return;
    }
    setLockDrawing(true);
    // A second click on the sorted column reverses it; a new column is sorted as text in the
    // current direction.
    if (m_sortIndicatorColumn == column) {
        m_sortedBackwards = !m_sortedBackwards;
        repeatLastSort();
    } else {
        Sort(column);
    }
    setLockDrawing(false);
    showIndicator();
}

void CGridSort::Event_CornerBtnClick()
{
    // Before any sort, m_iColumn is the 1 set by Event_Open, so the corner sorts column 1 as text.
    const bool handled = CornerBtnClick && CornerBtnClick();
    if (!HandleCornerButtonClicks || handled) {
        return;
    }
    m_sortedBackwards = !m_sortedBackwards;
    repeatLastSort();
    showIndicator();
}

void CGridSort::Event_Open()
{
    m_opened = true;
    // Set before the owner's Open runs, so the owner can turn them back off.
    HandleColumnHeaderClicks = true;
    HandleCornerButtonClicks = true;
    m_iColumn = 1;
    if (Open) {
        Open();
    }
}

void CGridSort::showEvent(QShowEvent *event)
{
    QTableWidget::showEvent(event);
    // m_opened makes Event_Open run only on the first show.
    if (!m_opened) {
        Event_Open();
    }
}
