#include "schedule/CustomCellListbox.h"

CustomCellListbox::CustomCellListbox(QWidget *parent, int columnCount)
    : QAbstractScrollArea(parent)
    , m_model(columnCount)
{
    m_headings.resize(columnCount);
}

void CustomCellListbox::setCell(int row, int column, const QString &text)
{
    m_model.setCell(row, column, text);
    viewport()->update();
}

void CustomCellListbox::AddRow(const QString &column0)
{
    m_model.AddRow(column0);
    viewport()->update();
}

void CustomCellListbox::InsertRow(int index, const QString &column0)
{
    m_model.InsertRow(index, column0);
    viewport()->update();
}

void CustomCellListbox::RemoveRow(int index)
{
    const int before = m_model.ListIndex();
    m_model.RemoveRow(index);
    viewport()->update();
    if (m_model.ListIndex() != before) {
        Q_EMIT Change();
    }
}

void CustomCellListbox::DeleteAllRows()
{
    const int before = m_model.ListIndex();
    m_model.DeleteAllRows();
    viewport()->update();
    if (before != -1) {
        Q_EMIT Change();
    }
}

void CustomCellListbox::setListIndex(int index)
{
    m_model.setListIndex(index);
    viewport()->update();
    Q_EMIT Change();
}

QString CustomCellListbox::Heading(int column) const
{
    return column >= 0 && column < m_headings.size() ? m_headings[column] : QString();
}

void CustomCellListbox::setHeading(int column, const QString &text)
{
    if (column >= 0 && column < m_headings.size()) {
        m_headings[column] = text;
    }
}
