#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;

// The cells of a list of names (the clip browser's clips, the chooser's days and schedules): a
// name too long for what of its cell is in sight is shown cut, as the list's rule cuts it, and
// whole in a tip while the pointer rests on it.
class NameCells : public QStyledItemDelegate
{
public:
    // What to show of name in width pixels of font.
    using Cut = std::function<QString(const QString &name, const QFont &font, int width)>;

    NameCells(QAbstractItemView *list, Cut cut);

    // The text margins of a cell of list, as the style draws them.
    static int margins(const QWidget *list);

    // What the list shows of the name at index, where it stands now.
    QString shown(const QModelIndex &index) const;

    bool helpEvent(QHelpEvent *event,
                   QAbstractItemView *view,
                   const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    Cut m_cut;
};
