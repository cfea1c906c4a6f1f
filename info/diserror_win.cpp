#include "info/diserror_win.h"

#include "console/Window1.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "platform/WindowPlacement.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The heading and the first few reports of the list.
constexpr int kNewestReportsHeight = 100;

// Rows as high as their text wrapped in the width of its column.
class WrappedRows : public QStyledItemDelegate
{
public:
    explicit WrappedRows(QTreeWidget *list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem inColumn = option;
        // The style wraps only within a valid rectangle; the height it finds.
        inColumn.rect = QRect(0, 0, m_list->columnWidth(index.column()), 1);
        return QStyledItemDelegate::sizeHint(inColumn, index);
    }

private:
    QTreeWidget *m_list;
};
} // namespace

diserror_win::diserror_win()
{
    Menubar2::get().attach(this);
    setWindowTitle(QStringLiteral("Error Display"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(64, 64);
    resize(434, 315);
    ListBox1 = new QTreeWidget(this);
    ListBox1->setColumnCount(2);
    ListBox1->setHeaderLabels({QStringLiteral("DT"), QStringLiteral("Error")});
    ListBox1->setRootIsDecorated(false);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A report longer than its column wraps onto more lines, its row growing to hold them.
    ListBox1->setWordWrap(true);
    ListBox1->setUniformRowHeights(false);
    ListBox1->setTextElideMode(Qt::ElideNone);
    ListBox1->setItemDelegate(new WrappedRows(ListBox1));
    ListBox1->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    ListBox1->header()->resizeSection(0, 150);
    ListBox1->header()->setStretchLastSection(true);
    ListBox1->header()->setSectionsMovable(false);
    // A column that grows or shrinks with the window wraps its rows anew.
    connect(ListBox1->header(), &QHeaderView::sectionResized, ListBox1, [this] {
        ListBox1->doItemsLayout();
    });
    // The newest reports, at the top, stay in sight of a window the program opens beside it.
    keepTopClear(ListBox1, kNewestReportsHeight, Need::Clocks);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListBox1);
}

void diserror_win::setVisible(bool visible)
{
    // Placed as it opens; once open it stays where it is, or where the operator moved it.
    if (visible && !isVisible()) {
        if (const std::optional<QPoint> left = Globals::get().errordisplayplace) {
            placeFrameAt(this, *left);
            keepOnScreen(this);
        } else if (Window1::exists() && Window1::get().isVisible()) {
            // Beside the main window, as the windows opened from it, but a report moves nothing
            // from under the operator's pointer.
            placeBesideOf(this, &Window1::get(), kGapBeside, Side::Right, Owner::Stays);
        } else {
            placeClearOfOthers(this);
        }
        m_placed = pos();
    }
    QWidget::setVisible(visible);
}

void diserror_win::closeEvent(QCloseEvent *event)
{
    // Closing discards the window and its rows: the next report makes a new one, where the
    // operator moved this one.
    if (const QPoint corner = frameGeometry().topLeft(); corner != m_placed) {
        Globals::get().errordisplayplace = corner;
    }
    stopSharing();
    deleteLater();
    QWidget::closeEvent(event);
}
