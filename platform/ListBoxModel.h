#pragma once

#include <QString>
#include <QStringList>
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
    // One row: its cell texts (the column count of them once in the model) and the tags of its
    // cells, as many as reach the last cell that has one.
    struct Row
    {
        QStringList cells;
        QVector<std::shared_ptr<CellTag>> tags;
    };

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
    // Removes every row; the memory of a long list goes back to the system.
    void DeleteAllRows();
    // Replaces every row at once (each cut or padded to the column count), no row selected.
    // Answers the rows replaced, for the caller to free when it suits (a long list takes a while).
    [[nodiscard]] QVector<Row> setRows(QVector<Row> rows);
    // Moves a row with its texts and tags from one index to another.
    void MoveRow(int from, int to);

    // The selected row, -1 when none; setting an index outside the rows clears the selection.
    int ListIndex() const { return m_listIndex; }

    void setListIndex(int index);

    // Hands memory freed since the last call back to the system; worth it once a long list has
    // gone. The system unmaps each scattered piece on its own, a fraction of a ms each: after a
    // large freeing, call it a piece of the freeing at a time.
    static void giveBackMemory();
    // Whether dropping a list of dropped rows leaves enough to give back.
    static bool worthGivingBack(qsizetype dropped);

private:
    bool valid(int row, int column) const;

    int m_columnCount;
    QVector<Row> m_rows;
    int m_listIndex = -1;
};
