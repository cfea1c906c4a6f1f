#pragma once

#include <QString>
#include <QVector>

#include <memory>

// What a grid cell may carry besides its text: an object that the grid paints and passes the mouse
// to.
class CellTag
{
public:
    virtual ~CellTag() = default;
};

// The rows of a list box: text cells by row and column, a tag per cell that moves with its row,
// and the selected row. Widgets paint it; the program and the tests work on it without a screen.
class ListBoxModel
{
public:
    explicit ListBoxModel(int columnCount = 1);

    int ColumnCount() const { return m_columnCount; }

    void setColumnCount(int count);

    int ListCount() const { return static_cast<int>(m_rows.size()); }

    // The text of a cell; the empty text outside the rows or columns.
    QString Cell(int row, int column) const;
    // Sets the text of a cell; ignored outside the rows or columns.
    void setCell(int row, int column, const QString &text);
    std::shared_ptr<CellTag> CellTagAt(int row, int column) const;
    void setCellTag(int row, int column, std::shared_ptr<CellTag> tag);

    // Adds a row at the end with text in column 0.
    void AddRow(const QString &column0 = {});
    // Inserts an empty row at index (clamped to 0 .. ListCount); the rows from there move down.
    void InsertRow(int index, const QString &column0 = {});
    void RemoveRow(int index);
    void DeleteAllRows();
    // Moves a row with its texts and tags from one index to another.
    void MoveRow(int from, int to);

    // The selected row, -1 when none; setting an index outside the rows clears the selection.
    int ListIndex() const { return m_listIndex; }

    void setListIndex(int index);

private:
    struct Row
    {
        QVector<QString> cells;
        QVector<std::shared_ptr<CellTag>> tags;
    };

    bool valid(int row, int column) const;
    Row emptyRow() const;

    int m_columnCount;
    QVector<Row> m_rows;
    int m_listIndex = -1;
};
