/*
 * Runs the source cell of the playlist grid: it paints the chosen switcher option with a drop-down
 * arrow, opens a pop-up list of options when pressed and writes the choice back into its row's
 * automation string. The options come from the switcher labels through a cache shared by all cells
 * built while the labels stay the same. MouseDown notes lastClickedRow before the modal menu
 * opens, and after it closes checks that this row still holds the cell, because the grid can
 * change while the menu is up.
 */
#include "schedule/PopupCell.h"

#include "console/NearestFont.h"
#include "platform/DialogService.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/TextValue.h"
#include "sync/Automation.h"

#include <QCursor>
#include <QDialog>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// The pop-up menu of a source cell: a frameless list at the pointer; a click on an entry
// accepts, a click elsewhere dismisses it.
class SourceMenu : public QDialog
{
public:
    SourceMenu(const QStringList &entries, QWidget *parent)
        : QDialog(parent, Qt::Popup)
    {
        setWindowTitle(QStringLiteral("Source"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new QListWidget(this);
        list->addItems(entries);
        list->setFrameShape(QFrame::NoFrame);
        layout->addWidget(list);
        // rows is at least 1, so an empty menu is still sized as if it had one entry.
        const int rows = std::max(1, static_cast<int>(entries.size()));
        // At least 140 pixels wide, or the widest entry plus 24 if that is wider; tall enough for
        // every entry plus 4 pixels.
        resize(std::max(140, list->sizeHintForColumn(0) + 24), list->sizeHintForRow(0) * rows + 4);
        // Both a click and an activation on an entry accept the menu; the chosen entry is then the
        // list's current item.
        connect(list, &QListWidget::itemClicked, this, &QDialog::accept);
        connect(list, &QListWidget::itemActivated, this, &QDialog::accept);
    }

    QListWidget *list = nullptr;
};

// The position of a label among the switcher labels, ignoring letter case; -1 when no label
// matches, which MouseDown writes as "-1".
int sourceIndex(const QString &label)
{
    const QStringList &labels = Automation::get().switchlabels;
    for (int i = 0; i < labels.size(); ++i) {
        if (labels[i].compare(label, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// "0-Server", "1-Camera 1" ...: the options of the switcher labels. A playlist builds thousands of
// source cells at once, so they share one list while the labels stay the same.
QStringList optionsOf(const QStringList &labels)
{
    static QStringList lastLabels;
    static QStringList lastOptions;
    // The list is rebuilt only when the labels differ from those of the last call; otherwise the
    // stored list is returned again, and Qt's implicit sharing lets every cell use the same data.
    if (labels != lastLabels || lastOptions.size() != labels.size()) {
        lastOptions.clear();
        for (int i = 0; i < labels.size(); ++i) {
            lastOptions.append(QString::number(i) + QLatin1Char('-') + labels[i]);
        }
        lastLabels = labels;
    }
    return lastOptions;
}
} // namespace

PopupCell::PopupCell(int index)
    : options(optionsOf(Automation::get().switchlabels))
{
    if (index >= 0 && index < options.size()) {
        SelectedItem = options.at(index);
    }
}

void PopupCell::setvalue(const QString &text)
{
    if (textValue(text) < options.size() - 1) {
        SelectedItem = text;
    }
}

void PopupCell::refreshoptions()
{
    options = Automation::get().switchlabels;
}

bool PopupCell::MouseDown(int, int)
{
    CustomCellListbox *grid = owner();
    const int row = grid ? grid->lastClickedRow : -1;
    SourceMenu menu(options, grid);
    menu.move(QCursor::pos());
    if (DialogService::current().showModal(menu) != QDialog::Accepted
        || !menu.list->currentItem()) {
        return true;
    }
    SelectedItem = menu.list->currentItem()->text();
    // Only the text after the first dash is looked up, so "3-Cam-A" finds the label "Cam-A"; text
    // with no dash is looked up whole.
    const qsizetype dash = SelectedItem.indexOf(QLatin1Char('-'));
    selectedindex = sourceIndex(dash >= 0 ? SelectedItem.mid(dash + 1) : SelectedItem);
    // Timers run while the menu is open: the rows may have been moved or replaced meanwhile,
    // so the choice is written only into the row that still holds this cell.
    grid = owner();
    if (grid && grid->rowHolds(row, this)) {
        // Two characters at positions 9-10: index 5 gives "005".right(2) = "05", and index -1
        // gives "-1".
        grid->setautostring(
            9, (QStringLiteral("00") + QString::number(selectedindex)).right(2), row);
    }
    return true;
}

void PopupCell::CellPaint(QPainter &g, QSize size, int, int, bool)
{
    const int w = size.width();
    const int h = size.height();
    // save and restore keep the pen, brush and font changes made here out of the grid's painter.
    g.save();
    // The divider at w - 15 marks off the arrow area; a hovered cell also gets the gradient, a
    // darker divider and a rounded outline.
    if (over) {
        gradient(g, size);
        g.setPen(QColor(0xBBBBBBu));
        g.drawLine(w - 15, 0, w - 15, h);
        g.setBrush(Qt::NoBrush);
        g.drawRoundedRect(QRectF(0, 0, w - 2, h - 1), 2.5, 2.5);
    } else {
        g.setPen(QColor(0xEEEEEEu));
        g.drawLine(w - 15, 0, w - 15, h);
    }
    QPainterPath arrow;
    // The arrow is a downward triangle 6 pixels wide, centred 9 pixels from the right edge and
    // just above the middle.
    const QPointF origin(w - 9, h / 2 - 2);
    arrow.moveTo(origin + QPointF(-3, 0));
    arrow.lineTo(origin + QPointF(3, 0));
    arrow.lineTo(origin + QPointF(0, 3));
    arrow.closeSubpath();
    g.fillPath(arrow, over ? QColor(Qt::black) : QColor(0x888888u));

    const int textSize = owner() ? owner()->TextSize() : 12;
    const QFont font = nearestFont(QStringLiteral("SmallSystem"), textSize);
    const QFontMetrics metrics(font);
    g.setFont(font);
    g.setPen(Qt::black);
    // A baseline of (h + ascent) / 2 - 1 centres the text vertically; the text is elided at w - 20
    // so it stops before the divider.
    g.drawText(5,
               (h + metrics.ascent()) / 2 - 1,
               metrics.elidedText(SelectedItem, Qt::ElideRight, std::max(0, w - 20)));
    g.restore();
}

void PopupCell::gradient(QPainter &g, QSize size)
{
    const int h = size.height();
    for (int y = 0; y <= h; ++y) {
        const int grey = h > 0 ? static_cast<int>(204.0 * y / h + 255.0 * (h - y) / h) : 255;
        g.setPen(QColor(grey, grey, grey));
        g.drawLine(0, y, size.width(), y);
    }
    // A top border line is drawn over the gradient.
    g.setPen(QColor(0xCCCCCCu));
    g.drawLine(0, 0, size.width(), 0);
}
