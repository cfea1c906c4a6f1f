#pragma once

#include "platform/ListBoxModel.h"

#include <QAbstractScrollArea>

// The playlist grid: a list box whose cells can carry cell objects that paint themselves and take
// the mouse. The rows live in a ListBoxModel; the program and the tests use the calls below.
class CustomCellListbox : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CustomCellListbox(QWidget *parent = nullptr, int columnCount = 20);

    ListBoxModel &model() { return m_model; }
    const ListBoxModel &model() const { return m_model; }

    int ColumnCount() const { return m_model.ColumnCount(); }
    int ListCount() const { return m_model.ListCount(); }
    QString Cell(int row, int column) const { return m_model.Cell(row, column); }
    void setCell(int row, int column, const QString &text);
    void AddRow(const QString &column0 = {});
    void InsertRow(int index, const QString &column0 = {});
    void RemoveRow(int index);
    void DeleteAllRows();
    int ListIndex() const { return m_model.ListIndex(); }
    // Selects a row (-1: none) and runs the Change handler.
    void setListIndex(int index);

    QString Heading(int column) const;
    void setHeading(int column, const QString &text);

Q_SIGNALS:
    // The selection changed.
    void Change();

private:
    ListBoxModel m_model;
    QStringList m_headings;
};
