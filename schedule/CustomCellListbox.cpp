/*
 * Shows the rows of a ListBoxModel as a scrolling grid with an optional heading strip. Columns are
 * sized in pixels, in percents of the viewport, or as shares ("*") of what the fixed columns
 * leave. Cell objects (CustomCell) kept in cell tags paint their own cell and take the mouse over
 * it. Qt's mouse events are located with findEventLocation and passed to the Event_ methods, which
 * call the optional callback members and the cell objects. A press that a cell object takes is
 * held in actionCell, and its drag and release go to that cell; any other press selects a row and
 * may start a drag that reorders rows.
 */
#include "schedule/CustomCellListbox.h"

#include "console/NearestFont.h"
#include "schedule/CustomCell.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/TextValue.h"
#include "schedule/blockcolorcell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// The heading strip's height in pixels: rows are laid out below it, and pointer positions are
// shifted up by it before a row is worked out.
constexpr int kHeadingHeight = 17;

// The selection gradient runs from top to bottom, with edge drawn as a line along the cell's top;
// blue is used while the window is active and enabled, grey otherwise.
struct GradientSet
{
    QColor top;
    QColor bottom;
    QColor edge;
};

const GradientSet kBlueSelection{{80, 171, 233}, {0, 117, 215}, {15, 145, 224}};
const GradientSet kGreySelection{{168, 168, 168}, {121, 121, 121}, {145, 145, 145}};

// Alpha is not looked at: a black answer from ColorForCell stands for no colour of the cell's own,
// and alternateColor is used in its place.
bool isBlack(const QColor &color)
{
    return color.red() == 0 && color.green() == 0 && color.blue() == 0;
}
} // namespace

CustomCellListbox::CustomCellListbox(QWidget *parent, int columnCount)
    : QAbstractScrollArea(parent)
    , m_model(columnCount)
{
    setColumnCount(columnCount);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    // Columns are fitted to the viewport's width (percents and stars share it), so there is
    // nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves with no button held, and these drive hover through Event_MouseMove.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(palette);
    viewport()->setBackgroundRole(QPalette::Base);
    setTextSize(12);
}

CustomCellListbox::~CustomCellListbox()
{
    actionCell.reset();
}

// ---- Rows ----

void CustomCellListbox::setColumnCount(int count)
{
    m_model.setColumnCount(count);
    const int columns = m_model.ColumnCount();
    // The heading, width and alignment lists take the column count as the model reports it.
    m_headings.resize(columns);
    m_widths.resize(columns);
    m_alignments.resize(columns);
    viewport()->update();
}

// The owner paints a cell from any column of its row (the OK cell shows the clip check's status,
// which no column shows): a cell written redraws its row.
void CustomCellListbox::setCell(int row, int column, const QString &text)
{
    m_model.setCell(row, column, text);
    if (row >= 0 && column >= 0 && column < ColumnCount()) {
        // The whole width of the row is repainted at its place for the current scroll position.
        viewport()->update(QRect(0, cellRect(row, 0).top(), viewport()->width(), rowHeight));
    }
}

void CustomCellListbox::AddRow(const QString &column0)
{
    m_model.AddRow(column0);
    updateScrollBar();
    viewport()->update();
}

void CustomCellListbox::InsertRow(int index, const QString &column0)
{
    m_model.InsertRow(index, column0);
    updateScrollBar();
    viewport()->update();
}

void CustomCellListbox::RemoveRow(int index)
{
    // Change is emitted only when the model's selected index differs after the removal.
    const int before = m_model.ListIndex();
    m_model.RemoveRow(index);
    updateScrollBar();
    viewport()->update();
    if (m_model.ListIndex() != before) {
        Q_EMIT Change();
    }
}

void CustomCellListbox::DeleteAllRows()
{
    // The returned rows are a temporary destroyed at the end of this statement, so they are freed
    // before giveBackMemory runs; their count decides whether that is worth doing.
    const qsizetype dropped = setRows({}).size();
    if (ListBoxModel::worthGivingBack(dropped)) {
        ListBoxModel::giveBackMemory();
    }
}

QVector<ListBoxModel::Row> CustomCellListbox::setRows(QVector<ListBoxModel::Row> rows)
{
    const int before = m_model.ListIndex();
    QVector<ListBoxModel::Row> old = m_model.setRows(std::move(rows));
    updateScrollBar();
    viewport()->update();
    // Change goes out only when a row was selected before, so replacing rows while none is
    // selected stays quiet.
    if (before != -1) {
        Q_EMIT Change();
    }
    return old;
}

void CustomCellListbox::setListIndex(int index)
{
    m_model.setListIndex(index);
    viewport()->update();
    // Emitted even when the index is unchanged; the mouse and key handlers compare before calling.
    Q_EMIT Change();
}

std::shared_ptr<CellTag> CustomCellListbox::CellTagAt(int row, int column) const
{
    return m_model.CellTagAt(row, column);
}

void CustomCellListbox::setCellTag(int row, int column, std::shared_ptr<CellTag> tag)
{
    // Only cell objects learn their grid; any other tag is stored as it is.
    if (auto *cell = dynamic_cast<CustomCell *>(tag.get())) {
        cell->setOwner(this);
    }
    m_model.setCellTag(row, column, std::move(tag));
}

std::shared_ptr<CustomCell> CustomCellListbox::customCell(int row, int column) const
{
    return std::dynamic_pointer_cast<CustomCell>(m_model.CellTagAt(row, column));
}

void CustomCellListbox::setCustomCell(int row, int column, std::shared_ptr<CustomCell> cell)
{
    setCellTag(row, column, std::move(cell));
}

bool CustomCellListbox::rowHolds(int row, const CustomCell *cell) const
{
    for (int column = 0; column < ColumnCount(); ++column) {
        if (cell && customCell(row, column).get() == cell) {
            return true;
        }
    }
    return false;
}

bool CustomCellListbox::holdsCellObject(int row, int column) const
{
    return row >= 0 && row < ListCount() && column >= 0 && column < ColumnCount()
           && customCell(row, column) != nullptr;
}

// ---- Columns and headings ----

QString CustomCellListbox::Heading(int column) const
{
    return column >= 0 && column < m_headings.size() ? m_headings[column] : QString();
}

void CustomCellListbox::setHeading(int column, const QString &text)
{
    if (column >= 0 && column < m_headings.size()) {
        m_headings[column] = text;
        viewport()->update(0, 0, viewport()->width(), headingHeight());
    }
}

void CustomCellListbox::setInitialHeadings(const QString &tabSeparated)
{
    // With three columns, "Time\tTitle" gives "Time", "Title" and an empty heading; texts past the
    // last column are dropped.
    const QStringList texts = tabSeparated.split(QLatin1Char('\t'));
    for (int column = 0; column < m_headings.size(); ++column) {
        m_headings[column] = column < texts.size() ? texts[column] : QString();
    }
    viewport()->update();
}

void CustomCellListbox::setHasHeading(bool on)
{
    m_hasHeading = on;
    updateScrollBar();
    viewport()->update();
}

void CustomCellListbox::setColumnWidths(const QString &widths)
{
    // Reads a list such as "80,25%,2*,*": a part ending in "*" is a share of what the fixed
    // columns leave, never below 1; "%" is a percent of the viewport's width; anything else is
    // pixels. Negative amounts become 0.
    const QStringList parts = widths.split(QLatin1Char(','));
    for (int column = 0; column < m_widths.size(); ++column) {
        const QString part = column < parts.size() ? parts[column].trimmed() : QString();
        ColumnWidth width;
        if (part.endsWith(QLatin1Char('*'))) {
            width.kind = ColumnWidth::Kind::Star;
            width.amount = std::max(1, static_cast<int>(textValue(part)));
        } else if (part.endsWith(QLatin1Char('%'))) {
            width.kind = ColumnWidth::Kind::Percent;
            width.amount = std::max(0, static_cast<int>(textValue(part)));
        } else {
            width.amount = std::max(0, static_cast<int>(textValue(part)));
        }
        m_widths[column] = width;
    }
    viewport()->update();
}

QString CustomCellListbox::ColumnWidths() const
{
    QStringList parts;
    for (const ColumnWidth &width : m_widths) {
        switch (width.kind) {
        case ColumnWidth::Kind::Star:
            // A share of 1 is written as a bare "*", so "80,25%,2*,*" comes back in the same form
            // that setColumnWidths reads.
            parts.append(width.amount == 1 ? QStringLiteral("*")
                                           : QString::number(width.amount) + QLatin1Char('*'));
            break;
        case ColumnWidth::Kind::Percent:
            parts.append(QString::number(width.amount) + QLatin1Char('%'));
            break;
        case ColumnWidth::Kind::Pixels:
            parts.append(QString::number(width.amount));
            break;
        }
    }
    return parts.join(QLatin1Char(','));
}

int CustomCellListbox::ColumnWidthActual(int column) const
{
    if (column < 0 || column >= m_widths.size()) {
        return 0;
    }
    // Example: a viewport 400 wide with widths "100,25%,*,3*": the fixed columns take 100 + 100,
    // leaving 200 over 4 shares, so the "*" column gets 50 and the "3*" column 150. Integer
    // division drops remainders, so the columns can fall a few pixels short of the full width.
    const int total = viewport()->width();
    auto fixedWidth = [total](const ColumnWidth &width) {
        return width.kind == ColumnWidth::Kind::Percent ? total * width.amount / 100 : width.amount;
    };
    const ColumnWidth &width = m_widths[column];
    if (width.kind != ColumnWidth::Kind::Star) {
        return fixedWidth(width);
    }
    int fixed = 0;
    int stars = 0;
    for (const ColumnWidth &other : m_widths) {
        if (other.kind == ColumnWidth::Kind::Star) {
            stars += other.amount;
        } else {
            fixed += fixedWidth(other);
        }
    }
    return std::max(0, total - fixed) * width.amount / std::max(1, stars);
}

void CustomCellListbox::setColumnWidthActual(int column, int width)
{
    if (column >= 0 && column < m_widths.size()) {
        // The column becomes fixed pixels, whatever its kind was before, and any star columns
        // share what it leaves.
        m_widths[column] = ColumnWidth{ColumnWidth::Kind::Pixels, std::max(0, width)};
        viewport()->update();
    }
}

int CustomCellListbox::ColumnAlignment(int column) const
{
    return column >= 0 && column < m_alignments.size() ? m_alignments[column] : 0;
}

void CustomCellListbox::setColumnAlignment(int column, int alignment)
{
    if (column >= 0 && column < m_alignments.size()) {
        m_alignments[column] = alignment;
        viewport()->update();
    }
}

// ---- Look and scrolling ----

void CustomCellListbox::setTextSize(int size)
{
    m_textSize = std::max(1, size);
    setFont(nearestFont(QStringLiteral("System"), m_textSize));
    // rowHeight goes back to the font's height plus 4, replacing any height set before; the scroll
    // bar then follows the new number of rows per page.
    rowHeight = DefaultRowHeight();
    updateScrollBar();
    viewport()->update();
}

int CustomCellListbox::DefaultRowHeight() const
{
    return QFontMetrics(font()).height() + 4;
}

int CustomCellListbox::headingHeight() const
{
    return HasHeading() ? kHeadingHeight : 0;
}

int CustomCellListbox::visibleRows() const
{
    const int height = viewport()->height() - headingHeight();
    // At least one row, even when the viewport is shorter than a row. Example: a viewport 200
    // high, heading 17 and rows 20 give 183 / 20 = 9.
    return rowHeight > 0 ? std::max(1, height / rowHeight) : 1;
}

void CustomCellListbox::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    // The scroll value is a row number, and the range lets the last row reach the bottom: 30 rows
    // with 9 shown gives 0 to 21.
    bar->setRange(0, std::max(0, ListCount() - visibleRows()));
    bar->setPageStep(visibleRows());
    bar->setSingleStep(1);
}

int CustomCellListbox::ScrollPosition() const
{
    return verticalScrollBar()->value();
}

void CustomCellListbox::setScrollPosition(int row)
{
    verticalScrollBar()->setValue(row);
}

void CustomCellListbox::scrollContentsBy(int, int)
{
    // The deltas go unused, because cellRect reads ScrollPosition afresh on every paint.
    viewport()->update();
}

void CustomCellListbox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

QRect CustomCellListbox::cellRect(int row, int column) const
{
    int left = 0;
    for (int c = 0; c < column; ++c) {
        left += ColumnWidthActual(c);
    }
    // Example: heading 17, rows 20, scrolled to row 5: row 7 starts at 17 + 2 × 20 = 57. Rows
    // above the scroll position get tops above the heading.
    const int top = headingHeight() + (row - ScrollPosition()) * rowHeight;
    return QRect(left, top, ColumnWidthActual(column), rowHeight);
}

void CustomCellListbox::InvalidateCell(int row, int column)
{
    if (row < 0 || column < 0 || column >= ColumnCount()) {
        return;
    }
    const QRect rect = cellRect(row, column);
    if (!rect.isEmpty()) {
        viewport()->update(rect);
    }
}

// ---- Locating the pointer ----

CustomCellListbox::Location CustomCellListbox::findEventLocation(int x, int y) const
{
    Location at;
    if (rowHeight <= 0) {
        return at;
    }
    const int contentY = y + ScrollPosition() * rowHeight - headingHeight();
    // Floor rather than truncation, so a point above row 0 gives a negative row. Example: heading
    // 17, rows 20, scrolled by 2, y 60 gives contentY 83, which is row 4 at local y 3.
    at.row = static_cast<int>(std::floor(double(contentY) / rowHeight));
    int left = 0;
    for (int column = 0; column < ColumnCount(); ++column) {
        const int width = ColumnWidthActual(column);
        // A point on a boundary belongs to the left column. When no column holds x, left has grown
        // to the sum of all widths, and x is measured from there.
        if (x >= left && x <= left + width) {
            at.column = column;
            break;
        }
        left += width;
    }
    at.x = x - left;
    at.y = contentY - at.row * rowHeight;
    return at;
}

// ---- Painting ----

void CustomCellListbox::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    const int first = ScrollPosition();
    // Integer division leaves out a partly shown row, so one is added, and the inclusive loop goes
    // one row further; rows past the last are still passed to paintCell so that their backgrounds
    // get painted.
    const int rowsShown = (viewport()->height() - headingHeight()) / std::max(1, rowHeight) + 1;
    for (int row = first; row <= first + rowsShown; ++row) {
        for (int column = 0; column < ColumnCount(); ++column) {
            const QRect rect = cellRect(row, column);
            if (!rect.isEmpty() && event->region().intersects(rect)) {
                paintCell(painter, row, column, rect);
            }
        }
    }
    // The drop line sits on the top edge of the gap's row; gap ListCount draws it below the last
    // row.
    if (m_dragging && m_dropIndicator >= 0) {
        const int y = headingHeight() + (m_dropIndicator - first) * rowHeight;
        painter.fillRect(0, y - 1, viewport()->width(), 2, Qt::black);
    }
    // Painted last, with clipping switched off in paintHeading, so the strip is drawn whole over
    // anything painted before it.
    paintHeading(painter);
}

void CustomCellListbox::paintCell(QPainter &painter, int row, int column, const QRect &rect)
{
    painter.save();
    // The painter is moved to the cell's corner and clipped to the cell, so background and text
    // code draw in cell coordinates and cannot spill into neighbouring cells.
    painter.translate(rect.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), rect.size()), Qt::IntersectClip);
    const QSize size = rect.size();
    // The plain selection fill runs only when the background hook returns false; with
    // alternateRows on, the hook returns true and paints the selection itself.
    if (!Event_CellBackgroundPaint(painter, size, row, column) && Selected(row)) {
        painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Highlight));
    }
    if (row >= 0 && row < ListCount()) {
        painter.setFont(font());
        const QFontMetrics metrics(painter.font());
        const int textX = 4;
        // Centres the text's ink: a row 20 high with ascent 12 and descent 3 gives a baseline of
        // (20 + 12 − 3) / 2 = 14.
        const int baseline = (size.height() + metrics.ascent() - metrics.descent()) / 2;
        if (!Event_CellTextPaint(painter, size, row, column, textX, baseline)) {
            QFont textFont = font();
            textFont.setBold(Selected(row));
            painter.setFont(textFont);
            painter.setPen(Selected(row) ? palette().color(QPalette::HighlightedText)
                                         : QColor(Qt::black));
            const QRect textRect(textX, 0, size.width() - 2 * textX, size.height());
            Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft;
            if (ColumnAlignment(column) == 2) {
                align = Qt::AlignVCenter | Qt::AlignHCenter;
            } else if (ColumnAlignment(column) == 3) {
                align = Qt::AlignVCenter | Qt::AlignRight;
            }
            const QString text = QFontMetrics(textFont).elidedText(
                Cell(row, column), Qt::ElideRight, textRect.width());
            painter.drawText(textRect, align, text);
        }
    }
    painter.restore();
}

void CustomCellListbox::paintHeading(QPainter &painter)
{
    if (!HasHeading()) {
        return;
    }
    const int width = viewport()->width();
    painter.save();
    painter.setClipping(false);
    QLinearGradient shade(0, 0, 0, kHeadingHeight);
    shade.setColorAt(0, QColor(250, 250, 250));
    shade.setColorAt(1, QColor(222, 222, 222));
    painter.fillRect(0, 0, width, kHeadingHeight, shade);
    painter.setPen(QColor(170, 170, 170));
    painter.drawLine(0, kHeadingHeight - 1, width, kHeadingHeight - 1);
    QFont headingFont = nearestFont(QStringLiteral("SmallSystem"), 11);
    painter.setFont(headingFont);
    int left = 0;
    for (int column = 0; column < ColumnCount(); ++column) {
        const int columnWidth = ColumnWidthActual(column);
        if (columnWidth <= 0) {
            continue;
        }
        painter.setPen(QColor(170, 170, 170));
        painter.drawLine(left + columnWidth - 1, 2, left + columnWidth - 1, kHeadingHeight - 3);
        painter.setPen(Qt::black);
        const QRect textRect(left + 4, 0, columnWidth - 8, kHeadingHeight);
        painter.drawText(textRect,
                         Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(headingFont)
                             .elidedText(Heading(column), Qt::ElideRight, textRect.width()));
        left += columnWidth;
    }
    painter.restore();
}

bool CustomCellListbox::Event_CellBackgroundPaint(QPainter &g, QSize size, int row, int column)
{
    // rowHeight takes on the height it is handed; cellRect always hands it rowHeight, so through
    // paintCell the value stays as it is.
    if (rowHeight != size.height()) {
        rowHeight = size.height();
    }
    // Without alternateRows the callback decides, and false (which is also the result when no
    // callback is set) lets paintCell fill the selection. Cell objects are painted only on the
    // alternateRows path below.
    if (!alternateRows) {
        return CellBackgroundPaint && CellBackgroundPaint(g, size, row, column);
    }
    const QRect whole(QPoint(0, 0), size);
    if (Selected(row)) {
        if (useGradientSelection) {
            gradient(g, size);
        } else {
            g.fillRect(whole, palette().color(QPalette::Highlight));
        }
    } else if (row % 2 == 0) {
        const QColor asked = ColorForCell ? ColorForCell(row, column) : QColor(Qt::black);
        g.fillRect(whole, isBlack(asked) ? alternateColor : asked);
    }
    // A cell object paints over the background; CellBackgroundPaint runs only for cells without
    // one, and its answer is not used here.
    if (row >= 0 && row < ListCount() && holdsCellObject(row, column)) {
        customCell(row, column)->CellPaint(g, size, row, column, Selected(row));
    } else if (CellBackgroundPaint) {
        CellBackgroundPaint(g, size, row, column);
    }
    g.setPen(separatorColor);
    if (displayRowSeparator) {
        g.drawLine(0, size.height() - 1, size.width(), size.height() - 1);
    }
    if (displayColumnSeparator) {
        g.drawLine(size.width() - 1, 0, size.width() - 1, size.height());
    }
    // Always true on this path, so paintCell never adds its own selection fill.
    return true;
}

void CustomCellListbox::gradient(QPainter &g, QSize size)
{
    const bool active = isActiveWindow() && isEnabled();
    const GradientSet &set = active ? kBlueSelection : kGreySelection;
    const int height = size.height();
    for (int y = 0; y <= height; ++y) {
        const double below = height > 0 ? double(y) / height : 0.0;
        const double above = height > 0 ? double(height - y) / height : 1.0;
        const QColor line(static_cast<int>(set.bottom.red() * below + set.top.red() * above),
                          static_cast<int>(set.bottom.green() * below + set.top.green() * above),
                          static_cast<int>(set.bottom.blue() * below + set.top.blue() * above));
        g.setPen(line);
        g.drawLine(0, y, size.width(), y);
    }
    g.setPen(set.edge);
    g.drawLine(0, 0, size.width(), 0);
}

bool CustomCellListbox::Event_CellTextPaint(
    QPainter &g, QSize size, int row, int column, int x, int y)
{
    QFont textFont = g.font();
    // Bold is set before the callback, so a CellTextPaint callback draws in the selection's
    // weight; with no callback, false lets paintCell draw the text itself.
    textFont.setBold(Selected(row));
    g.setFont(textFont);
    return CellTextPaint && CellTextPaint(g, size, row, column, x, y);
}

// ---- Mouse ----

bool CustomCellListbox::Event_CellClick(int row, int column, int x, int y)
{
    // Recorded before the callback runs, so a callback that calls setautostring with row -1 writes
    // to this row.
    lastClickedRow = row;
    lastClickedColumn = column;
    return CellClick && CellClick(row, column, x, y);
}

bool CustomCellListbox::Event_MouseDown(int x, int y)
{
    const Location at = findEventLocation(x, y);
    // Recorded for every press, even one off the rows. The logo cell's MouseDown calls
    // checkneedlogokey, which reads lastClickedRow, so the row must be set before the cell is
    // asked.
    lastClickedRow = at.row;
    lastClickedColumn = at.column;
    // Rows off the list and points past the last column are refused; a negative column gets past
    // this check and then finds no cell.
    if (at.row < 0 || at.row > ListCount() - 1 || at.column > ColumnCount() - 1) {
        return false;
    }
    const std::shared_ptr<CustomCell> cell =
        at.column >= 0 ? customCell(at.row, at.column) : nullptr;
    if (!cell || !cell->MouseDown(at.x, at.y)) {
        // After a refused press, the grid holds no cell from an earlier press.
        actionCell.reset();
        return false;
    }
    if (CustomCellClick) {
        CustomCellClick(*cell);
    }
    actionCell = cell;
    // The press is kept in both viewport and cell coordinates. Later positions are passed on as
    // the cell's press point plus the pointer's movement, so the cell keeps its own origin even
    // after the pointer leaves it. Example: pressed at (130, 50), local (10, 3); moved to (160,
    // 45), the cell gets (40, −2).
    actionX = x;
    actionY = y;
    actionLocalX = at.x;
    actionLocalY = at.y;
    actionRow = at.row;
    actionColumn = at.column;
    InvalidateCell(at.row, at.column);
    return true;
}

void CustomCellListbox::Event_MouseDrag(int x, int y)
{
    if (actionCell
        && actionCell->MouseDrag(actionLocalX + (x - actionX), actionLocalY + (y - actionY))) {
        InvalidateCell(actionRow, actionColumn);
    }
}

void CustomCellListbox::Event_MouseUp(int x, int y)
{
    if (actionCell
        && actionCell->MouseUp(actionLocalX + (x - actionX), actionLocalY + (y - actionY))) {
        InvalidateCell(actionRow, actionColumn);
    }
}

void CustomCellListbox::Event_MouseMove(int x, int y)
{
    // With hover off, the MouseMove callback gets viewport coordinates, and no cell object is told
    // anything.
    if (!enableMouseOver) {
        if (MouseMove) {
            MouseMove(x, y);
        }
        return;
    }
    const Location at = findEventLocation(x, y);
    // On moving to another cell, MouseOver hears first; then the old cell object gets MouseExit
    // and is repainted, and the new one gets MouseEnter and is repainted.
    if (at.row != overRow() || at.column != overColumn()) {
        const int oldRow = overRow();
        const int oldColumn = overColumn();
        pOverRow = at.row;
        pOverColumn = at.column;
        if (MouseOver) {
            MouseOver(at.row, at.column);
        }
        if (holdsCellObject(oldRow, oldColumn)) {
            customCell(oldRow, oldColumn)->MouseExit();
        }
        InvalidateCell(oldRow, oldColumn);
        if (holdsCellObject(at.row, at.column)) {
            customCell(at.row, at.column)->MouseEnter();
        }
        InvalidateCell(at.row, at.column);
    }
    // The cell under the pointer then gets the move in its own coordinates, and it is repainted
    // when it asks to be.
    if (holdsCellObject(overRow(), overColumn())
        && customCell(overRow(), overColumn())->MouseMove(at.x, at.y)) {
        InvalidateCell(overRow(), overColumn());
    }
}

void CustomCellListbox::Event_MouseExit()
{
    const int oldRow = overRow();
    const int oldColumn = overColumn();
    pOverRow = -1;
    pOverColumn = -1;
    if (MouseOver) {
        MouseOver(-1, -1);
    }
    InvalidateCell(oldRow, oldColumn);
}

bool CustomCellListbox::Event_CompareRows(int row1, int row2, int column, int &result)
{
    // Only when both rows hold cell objects in the column; otherwise the sort falls back to the
    // cells' text. The sign of the difference gives the order.
    if (!holdsCellObject(row1, column) || !holdsCellObject(row2, column)) {
        return false;
    }
    result = customCell(row1, column)->CompareValue() - customCell(row2, column)->CompareValue();
    return true;
}

void CustomCellListbox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    m_pressRow = -1;
    m_dragging = false;
    m_pressTakenByCell = false;
    // The heading covers the row scrolled just above the first one shown: a press there is the
    // heading's alone and never reaches that row's cell.
    if (pos.y() < headingHeight()) {
        // The column is looked up at the first row's top, since only x matters here; a true answer
        // from HeaderPressed keeps the sort from running.
        const int column = findEventLocation(pos.x(), headingHeight()).column;
        if (column >= 0 && !(HeaderPressed && HeaderPressed(column))) {
            sortOnColumn(column);
        }
        return;
    }
    // A cell object gets the first chance at the press; when it takes the press, no row is
    // selected and the press belongs to that cell alone.
    m_pressTakenByCell = Event_MouseDown(pos.x(), pos.y());
    if (m_pressTakenByCell) {
        return;
    }
    const Location at = findEventLocation(pos.x(), pos.y());
    if (at.row < 0 || at.row >= ListCount()) {
        if (ListIndex() != -1) {
            setListIndex(-1);
        }
        return;
    }
    if (ListIndex() != at.row) {
        setListIndex(at.row);
    }
    Event_CellClick(at.row, at.column, at.x, at.y);
    m_pressRow = at.row;
    m_pressPos = pos;
}

void CustomCellListbox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        Event_MouseMove(pos.x(), pos.y());
        return;
    }
    if (m_pressTakenByCell) {
        Event_MouseDrag(pos.x(), pos.y());
        return;
    }
    // A drag starts only after the pointer has moved the platform's drag distance (Manhattan) from
    // a press on a row, and only with EnableDragReorder on.
    if (!m_dragging && m_pressRow >= 0 && EnableDragReorder
        && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        if (DragRow && !DragRow(m_pressRow)) {
            // If DragRow refuses, the press is forgotten, so this row cannot start a drag again
            // until a new press.
            m_pressRow = -1;
            return;
        }
        m_dragging = true;
    }
    if (m_dragging) {
        m_dropIndicator = dropPosition(pos.y());
        viewport()->update();
    }
}

void CustomCellListbox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (m_pressTakenByCell) {
        m_pressTakenByCell = false;
        Event_MouseUp(pos.x(), pos.y());
        return;
    }
    if (m_dragging) {
        if (viewport()->rect().contains(pos)) {
            finishDrag(pos.y());
        } else {
            // Released outside the grid: the drag is given up and nothing moves.
            m_dragging = false;
            m_dropIndicator = -1;
            viewport()->update();
        }
    }
    m_pressRow = -1;
}

int CustomCellListbox::dropPosition(int y) const
{
    if (rowHeight <= 0) {
        return 0;
    }
    const int contentY = y + ScrollPosition() * rowHeight - headingHeight();
    // Rounds to the nearest gap between rows: 0 is above the first row, ListCount is below the
    // last. Example: heading 17, rows 20, no scroll: y 40 gives (23 + 10) / 20, which is gap 1; y
    // 50 gives (33 + 10) / 20, which is gap 2.
    const int position = static_cast<int>(std::floor((contentY + rowHeight / 2.0) / rowHeight));
    return std::clamp(position, 0, ListCount());
}

void CustomCellListbox::finishDrag(int y)
{
    const int from = m_pressRow;
    const int position = dropPosition(y);
    // The drag state is cleared before the callbacks run, so they see no drag under way.
    m_dragging = false;
    m_dropIndicator = -1;
    m_pressRow = -1;
    // True from DragReorderRows means it moved the rows itself, and the model is left alone.
    const bool handled = DragReorderRows && DragReorderRows(position, -1);
    if (!handled) {
        // Taking the row out shifts the rows below it up by one, so a gap below the source lands
        // one index earlier: row 2 dropped at gap 5 goes to index 4, just above the row that was
        // at 5. Gaps 2 and 3 leave row 2 where it is.
        m_model.MoveRow(from, position > from ? position - 1 : position);
    }
    viewport()->update();
    // Called after every finished drag, whichever side moved the rows.
    if (DropObject) {
        DropObject(0);
    }
}

void CustomCellListbox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends a double click in place of the second press, so the usual press handling (cell
    // objects, selection) runs first.
    mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    // DoubleClick runs only for the left button, off the heading, and when no cell object took the
    // press.
    if (event->button() == Qt::LeftButton && !m_pressTakenByCell && pos.y() >= headingHeight()
        && DoubleClick) {
        DoubleClick();
    }
}

bool CustomCellListbox::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        Event_MouseExit();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CustomCellListbox::keyPressEvent(QKeyEvent *event)
{
    QString key = event->text();
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        // Backspace and Delete both reach KeyDown as the character 8; a true answer from KeyDown
        // swallows the key.
        key = QString(QChar(8));
    }
    if (KeyDown && KeyDown(key)) {
        return;
    }
    // Up and Down move the selection by one and stop at the ends; with no selection, Down selects
    // row 0.
    if (event->key() == Qt::Key_Up && ListIndex() > 0) {
        setListIndex(ListIndex() - 1);
    } else if (event->key() == Qt::Key_Down && ListIndex() < ListCount() - 1) {
        setListIndex(ListIndex() + 1);
    } else {
        return;
    }
    // Scrolls just enough to show the selection: with 9 rows shown from row 0, moving to row 9
    // scrolls to row 1.
    if (ListIndex() < ScrollPosition()) {
        setScrollPosition(ListIndex());
    } else if (ListIndex() >= ScrollPosition() + visibleRows()) {
        setScrollPosition(ListIndex() - visibleRows() + 1);
    }
}

// ---- Sorting ----

void CustomCellListbox::sortOnColumn(int column)
{
    // Sorting on the same column again flips the direction; a new column starts ascending.
    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
    m_sortColumn = column;
    QVector<int> order(ListCount());
    std::iota(order.begin(), order.end(), 0);
    auto before = [this, column](int a, int b) {
        int result = 0;
        if (!Event_CompareRows(a, b, column, result)) {
            result = Cell(a, column).compare(Cell(b, column), Qt::CaseInsensitive);
        }
        return m_sortDescending ? result > 0 : result < 0;
    };
    std::stable_sort(order.begin(), order.end(), before);
    // order[i] is the original index of the row that belongs at i; move each in turn.
    QVector<int> position(ListCount());
    std::iota(position.begin(), position.end(), 0);
    // position mirrors the model's current order of original indices, so each row can be found
    // before it moves. Example: for order [2, 0, 1], row 2 moves from index 2 to 0, giving [2, 0,
    // 1], and the rest are already in place.
    for (int target = 0; target < order.size(); ++target) {
        const int from = position.indexOf(order[target]);
        m_model.MoveRow(from, target);
        position.move(from, target);
    }
    viewport()->update();
}

// ---- The automation string ----

void CustomCellListbox::setautostring(int pos, const QString &value, int row)
{
    // pos counts from 1, as on the automation link; row -1 means the row clicked last.
    const int r = row == -1 ? lastClickedRow : row;
    if (r < 0 || r >= ListCount() || pos < 1) {
        return;
    }
    const QString s = Cell(r, PlaylistColumn::AutoString);
    // value replaces as many characters, starting at pos, and the rest is kept. Example: ten
    // characters with "12" at pos 3 gives the first 2, then "12", then the last 10 + 1 − 5 = 6. A
    // value running past the end lengthens the string; a pos past the end appends the value with
    // no padding.
    const int tail = static_cast<int>(s.size()) + 1 - (static_cast<int>(value.size()) + pos);
    const QString updated = s.left(pos - 1) + value + (tail > 0 ? s.right(tail) : QString());
    // Written to the model directly, so no repaint is requested here.
    m_model.setCell(r, PlaylistColumn::AutoString, updated);
}

void CustomCellListbox::checkneedlogokey()
{
    const int r = lastClickedRow;
    if (r < 0 || r >= ListCount()) {
        return;
    }
    const QString s = Cell(r, PlaylistColumn::AutoString);
    // Characters 15-24 are the logos; when textValue reads them as above 0, position 14 becomes
    // "1", otherwise "0".
    const QString flag = textValue(s.mid(14, 10)) > 0 ? QStringLiteral("1") : QStringLiteral("0");
    const QString s2 = s.left(13) + flag + s.mid(14);
    // The keyer cell is rebuilt from positions 13-14 of the new string, with offset 13, so it
    // shows the new flag; setCellTag gives it this grid as owner.
    setCustomCell(
        r, PlaylistColumn::KeyerCell, std::make_shared<blockcolorcell>(s2.mid(12, 2), 13));
    m_model.setCell(r, PlaylistColumn::AutoString, s2);
}
