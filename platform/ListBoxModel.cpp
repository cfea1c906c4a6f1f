#include "platform/ListBoxModel.h"

#include <algorithm>

ListBoxModel::ListBoxModel(int columnCount)
    : m_columnCount(std::max(1, columnCount))
{}

void ListBoxModel::setColumnCount(int count)
{
    m_columnCount = std::max(1, count);
    for (Row &row : m_rows) {
        row.cells.resize(m_columnCount);
        row.tags.resize(m_columnCount);
    }
}

bool ListBoxModel::valid(int row, int column) const
{
    return row >= 0 && row < ListCount() && column >= 0 && column < m_columnCount;
}

ListBoxModel::Row ListBoxModel::emptyRow() const
{
    Row row;
    row.cells.resize(m_columnCount);
    row.tags.resize(m_columnCount);
    return row;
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
    return valid(row, column) ? m_rows[row].tags[column] : nullptr;
}

void ListBoxModel::setCellTag(int row, int column, std::shared_ptr<CellTag> tag)
{
    if (valid(row, column)) {
        m_rows[row].tags[column] = std::move(tag);
    }
}

void ListBoxModel::AddRow(const QString &column0)
{
    InsertRow(ListCount(), column0);
}

void ListBoxModel::InsertRow(int index, const QString &column0)
{
    index = std::clamp(index, 0, ListCount());
    Row row = emptyRow();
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
    m_rows.clear();
    m_listIndex = -1;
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
