/*
 * A delegate that cuts each name to the part of its cell in sight with the rule given at
 * construction, and shows the whole name as a tip when the cut text differs from the model's.
 * initStyleOption does the cut for painting and tips alike; shown rebuilds a cell's option from
 * the view to get the same cut text outside painting.
 */
#include "console/NameCells.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <utility>

NameCells::NameCells(QAbstractItemView *list, Cut cut)
    : QStyledItemDelegate(list)
    , m_cut(std::move(cut))
{}

int NameCells::margins(const QWidget *list)
{
    const QStyle *style = list ? list->style() : QApplication::style();
    // One focus frame margin plus a pixel on each side: a style margin of 2 takes 6 pixels from
    // the width.
    return 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
}

QString NameCells::shown(const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.font = view->font();
    option.rect = view->visualRect(index);
    initStyleOption(&option, index);
    return option.text;
}

bool NameCells::helpEvent(QHelpEvent *event,
                          QAbstractItemView *view,
                          const QStyleOptionViewItem &option,
                          const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString name = index.data().toString();
        if (cell.text != name) {
            QToolTip::showText(event->globalPos(), name, view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void NameCells::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Measuring the cell for its size leaves the rectangle empty: the whole name counts.
    if (option->rect.width() <= 0) {
        return;
    }
    // A list lays a name out as wide as it is: only the part of its row in sight counts.
    int width = option->rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option->widget)) {
        // A cell scrolled partly left counts from the viewport's edge at 0: in a viewport 300
        // wide, a cell at left 250 and 200 wide leaves 50.
        width = std::min(width, view->viewport()->width() - std::max(option->rect.left(), 0));
    }
    option->text = m_cut(option->text, option->font, width - margins(option->widget));
}
