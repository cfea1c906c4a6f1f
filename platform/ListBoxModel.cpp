#include "platform/ListBoxModel.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Past this many rows a dropped list leaves enough freed memory to be worth handing back.
constexpr qsizetype kLongList = 2000;
} // namespace

ListBoxModel::ListBoxModel(int columnCount)
    : m_columnCount(std::max(1, columnCount))
{}

void ListBoxModel::setColumnCount(int count)
{
    m_columnCount = std::max(1, count);
    for (Row &row : m_rows) {
        row.cells.resize(m_columnCount);
        if (row.tags.size() > m_columnCount) {
            row.tags.resize(m_columnCount);
        }
    }
}

bool ListBoxModel::valid(int row, int column) const
{
    return row >= 0 && row < ListCount() && column >= 0 && column < m_columnCount;
}

QString ListBoxModel::Cell(int row, int column) const
{
    return valid(row, column) ? m_rows[row].cells[column] : QString();
}

void ListBoxModel::setCell(int row, int column, const QString &text)
{
    if (valid(row, column)) {
        m_rows[row].cells[column] = text;
    }
}

std::shared_ptr<CellTag> ListBoxModel::CellTagAt(int row, int column) const
{
    return valid(row, column) && column < m_rows[row].tags.size() ? m_rows[row].tags[column]
                                                                  : nullptr;
}

void ListBoxModel::setCellTag(int row, int column, std::shared_ptr<CellTag> tag)
{
    if (!valid(row, column)) {
        return;
    }
    QVector<std::shared_ptr<CellTag>> &tags = m_rows[row].tags;
    if (column >= tags.size()) {
        if (!tag) {
            return;
        }
        tags.resize(column + 1);
    }
    tags[column] = std::move(tag);
}

void ListBoxModel::AddRow(const QString &column0)
{
    InsertRow(ListCount(), column0);
}

void ListBoxModel::InsertRow(int index, const QString &column0)
{
    index = std::clamp(index, 0, ListCount());
    Row row;
    row.cells.resize(m_columnCount);
    row.cells[0] = column0;
    m_rows.insert(index, std::move(row));
    if (m_listIndex >= index) {
        ++m_listIndex;
    }
}

void ListBoxModel::RemoveRow(int index)
{
    if (index < 0 || index >= ListCount()) {
        return;
    }
    m_rows.removeAt(index);
    if (m_listIndex == index) {
        m_listIndex = -1;
    } else if (m_listIndex > index) {
        --m_listIndex;
    }
}

void ListBoxModel::DeleteAllRows()
{
    const qsizetype dropped = setRows({}).size();
    if (worthGivingBack(dropped)) {
        giveBackMemory();
    }
}

QVector<ListBoxModel::Row> ListBoxModel::setRows(QVector<Row> rows)
{
    for (Row &row : rows) {
        row.cells.resize(m_columnCount);
        if (row.tags.size() > m_columnCount) {
            row.tags.resize(m_columnCount);
        }
    }
    m_rows.swap(rows);
    m_listIndex = -1;
    return rows;
}

void ListBoxModel::giveBackMemory()
{
    // glibc keeps freed small blocks for reuse and returns them only when asked.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool ListBoxModel::worthGivingBack(qsizetype dropped)
{
    // Even in place of a list of like length: memory freed and not handed back goes back with the
    // next hand-back of anything, all in one piece, and a long list's is too much for one pass.
    return dropped > kLongList;
}

void ListBoxModel::MoveRow(int from, int to)
{
    if (from < 0 || from >= ListCount()) {
        return;
    }
    to = std::clamp(to, 0, ListCount() - 1);
    if (from == to) {
        return;
    }
    m_rows.move(from, to);
    if (m_listIndex == from) {
        m_listIndex = to;
    } else if (from < m_listIndex && to >= m_listIndex) {
        --m_listIndex;
    } else if (from > m_listIndex && to <= m_listIndex) {
        ++m_listIndex;
    }
}

void ListBoxModel::setListIndex(int index)
{
    m_listIndex = (index >= 0 && index < ListCount()) ? index : -1;
}
