#pragma once

#include "platform/ListBoxModel.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPoint>
#include <QVector>

#include <functional>
#include <memory>

class CustomCell;
class QPainter;

// The playlist grid: a list box whose cells can carry cell objects (CustomCell) that paint
// themselves and take the mouse. The rows live in a ListBoxModel, so the program and the tests
// work on them without painting. The grid draws its own backgrounds (alternate rows, the gradient
// selection, separators), locates the pointer in a cell, routes paint, mouse and compare events to
// the cell objects and raises its own events to the owner through the handlers below; a handler
// left empty answers as an unhandled event does (False, black).
//
// Control coordinates are the viewport's: they run from its top-left corner, heading included.
// ScrollPosition is the first row shown.
class CustomCellListbox : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CustomCellListbox(QWidget *parent = nullptr, int columnCount = 20);
    ~CustomCellListbox() override;

    ListBoxModel &model() { return m_model; }

    const ListBoxModel &model() const { return m_model; }

    // ---- Rows ----
    int ColumnCount() const { return m_model.ColumnCount(); }

    void setColumnCount(int count);

    int ListCount() const { return m_model.ListCount(); }

    QString Cell(int row, int column) const { return m_model.Cell(row, column); }

    // Writes a cell's text and redraws the cell's row.
    void setCell(int row, int column, const QString &text);
    void AddRow(const QString &column0 = {});
    void InsertRow(int index, const QString &column0 = {});
    void RemoveRow(int index);
    void DeleteAllRows();
    // Replaces every row at once, no row selected; the grid is redrawn once. Answers the rows
    // replaced, for the caller to free when it suits.
    [[nodiscard]] QVector<ListBoxModel::Row> setRows(QVector<ListBoxModel::Row> rows);

    int ListIndex() const { return m_model.ListIndex(); }

    // Selects a row (-1: none) and runs the Change handler.
    void setListIndex(int index);

    bool Selected(int row) const { return row >= 0 && row == ListIndex(); }

    std::shared_ptr<CellTag> CellTagAt(int row, int column) const;
    void setCellTag(int row, int column, std::shared_ptr<CellTag> tag);
    // The cell object of a cell; null for a plain cell.
    std::shared_ptr<CustomCell> customCell(int row, int column) const;
    // Stores a cell object in the cell's tag; asks for no redraw.
    void setCustomCell(int row, int column, std::shared_ptr<CustomCell> cell);
    // Whether a cell of the row holds this cell object.
    bool rowHolds(int row, const CustomCell *cell) const;

    // ---- Columns and headings ----
    QString Heading(int column) const;
    void setHeading(int column, const QString &text);
    // Headings as one TAB-separated text, in column order.
    void setInitialHeadings(const QString &tabSeparated);

    bool HasHeading() const { return m_hasHeading; }

    void setHasHeading(bool on);
    // Widths as a comma-separated list: pixels, a percentage ("50%") or "*" (the columns marked
    // "*" share what the others leave of the grid's width).
    void setColumnWidths(const QString &widths);
    QString ColumnWidths() const;
    int ColumnWidthActual(int column) const;
    // Fixes one column's width in pixels.
    void setColumnWidthActual(int column, int width);
    // 0 default (left), 1 left, 2 centred, 3 right.
    int ColumnAlignment(int column) const;
    void setColumnAlignment(int column, int alignment);

    // ---- Look and scrolling ----
    int TextSize() const { return m_textSize; }

    // The text size in pixels; the row height follows it.
    void setTextSize(int size);
    int ScrollPosition() const;
    void setScrollPosition(int row);
    // The height of a row as the grid lays it out.
    int DefaultRowHeight() const;
    // Asks for a redraw of one cell only.
    void InvalidateCell(int row, int column);
    // Control coordinates of a cell's rectangle (empty when the column has no width).
    QRect cellRect(int row, int column) const;

    // ---- Hover, presses, automation string ----
    int overRow() const { return pOverRow; }

    int overColumn() const { return pOverColumn; }

    // Writes value over the automation string (column 13) from the 1-based position pos;
    // row -1 means lastClickedRow. A value past the end lengthens the text.
    void setautostring(int pos, const QString &value, int row);
    // Recomputes the logo key (position 14) of lastClickedRow from its ten logo positions and
    // rebuilds that row's keyer cell (column 16).
    void checkneedlogokey();

    struct Location
    {
        int row = -1;
        int column = -1;
        int x = 0; // cell-local
        int y = 0;
    };

    // The cell under a point in control coordinates, and the point in that cell's coordinates.
    // Rows are not limited to the list: above the first row they are negative, below the last
    // they are ListCount or more. Column -1 when no column holds x; row -1 before the row
    // height is known.
    Location findEventLocation(int x, int y) const;

    // ---- Properties ----
    bool alternateRows = false;
    QColor alternateColor = QColor(237, 243, 255);
    bool displayRowSeparator = false;
    bool displayColumnSeparator = false;
    QColor separatorColor = QColor(238, 238, 238);
    bool useGradientSelection = false;
    int rowHeight = 0; // learned from each background paint; set from the font before that
    bool enableMouseOver = false;
    int lastClickedColumn = -1;
    int lastClickedRow = -1;
    int pOverColumn = -1;
    int pOverRow = -1;
    std::shared_ptr<CustomCell> actionCell;
    int actionY = 0;
    int actionX = 0;
    int actionLocalX = 0;
    int actionLocalY = 0;
    int actionRow = 0;
    int actionColumn = 0;
    // Rows can be moved by dragging them within the grid.
    bool EnableDragReorder = false;

    // ---- The grid's own events, raised to the owner ----
    std::function<bool(QPainter &g, QSize size, int row, int column)> CellBackgroundPaint;
    std::function<QColor(int row, int column)> ColorForCell;
    // x and y: where the grid would put the text's left edge and baseline.
    std::function<bool(QPainter &g, QSize size, int row, int column, int x, int y)> CellTextPaint;
    std::function<bool(int row, int column, int x, int y)> CellClick;
    std::function<void(int row, int column)> MouseOver;
    std::function<void(int x, int y)> MouseMove;
    std::function<void(CustomCell &cell)> CustomCellClick;

    // ---- List events passed on unchanged ----
    // A key the grid has; True: handled, the grid does nothing with it. Delete and Backspace
    // arrive as Chr(8).
    std::function<bool(const QString &key)> KeyDown;
    // A press on the heading, which goes nowhere else. True: handled; otherwise the grid sorts
    // on the column.
    std::function<bool(int column)> HeaderPressed;
    // A row drag begins; True lets it go on. A drag reorder raises DragRow, then
    // DragReorderRows with the new position (the index the row is dropped before, counted in
    // the list as it was before the move), then moves the row unless that handler answered
    // True, then DropObject. A drag released outside the grid raises neither and moves nothing.
    std::function<bool(int row)> DragRow;
    std::function<bool(int newPosition, int parentRow)> DragReorderRows;
    std::function<void(int action)> DropObject;
    std::function<void()> DoubleClick;

Q_SIGNALS:
    // The selection changed.
    void Change();

protected:
    // The routing of the framework's events (see the class comment).
    bool Event_CellBackgroundPaint(QPainter &g, QSize size, int row, int column);
    bool Event_CellTextPaint(QPainter &g, QSize size, int row, int column, int x, int y);
    bool Event_CellClick(int row, int column, int x, int y);
    void Event_MouseExit();
    void Event_MouseMove(int x, int y);
    bool Event_CompareRows(int row1, int row2, int column, int &result);
    bool Event_MouseDown(int x, int y);
    void Event_MouseDrag(int x, int y);
    void Event_MouseUp(int x, int y);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct ColumnWidth
    {
        enum class Kind { Pixels, Percent, Star };
        Kind kind = Kind::Pixels;
        int amount = 0;
    };

    int headingHeight() const;
    int visibleRows() const;
    void updateScrollBar();
    void paintCell(QPainter &painter, int row, int column, const QRect &rect);
    void paintHeading(QPainter &painter);
    void gradient(QPainter &g, QSize size);
    bool holdsCellObject(int row, int column) const;
    void sortOnColumn(int column);
    int dropPosition(int y) const;
    void finishDrag(int y);

    ListBoxModel m_model;
    QStringList m_headings;
    QVector<ColumnWidth> m_widths;
    QVector<int> m_alignments;
    bool m_hasHeading = true;
    int m_textSize = 12;

    // The framework's side of a press: a press no cell took may become a row drag.
    bool m_pressTakenByCell = false;
    int m_pressRow = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_dropIndicator = -1;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
};
