/*
 * Walks every widget of one top-level window and returns a line of text for each caption that does
 * not fit the rectangle its control draws it in. It also reports each pair of shown plain-text
 * labels whose letters overlap. misfits chooses a checker by widget class. Each checker measures
 * the text with the control's own font and gets the room from the style or the widget, then passes
 * both to check, which adds a line built by where only when the need is larger. Labels met along
 * the way are collected and compared in one overlap pass after every control has been checked.
 */
#include "tests/windows/CaptionFit.h"

#include "console/BoxOnlyCheckBox.h"
#include "console/CaptionBelowButton.h"
#include "console/CaptionWrapStyle.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>

namespace {
// The position is the control's top-left corner mapped into window coordinates, giving for
// example: Title: QLabel "Name" at 10,20 80x16.
QString where(QWidget *window, QWidget *control, const QString &text)
{
    const QPoint at = control->mapTo(window, QPoint(0, 0));
    return QStringLiteral("%1: %2 \"%3\" at %4,%5 %6x%7")
        .arg(window->windowTitle(), QString::fromLatin1(control->metaObject()->className()), text)
        .arg(at.x())
        .arg(at.y())
        .arg(control->width())
        .arg(control->height());
}

// The widest line of text, and the height from the first line's ink to the last line's: the
// spacing below a line may be cut, its letters may not.
QSize textSize(const QFontMetrics &metrics, const QString &text)
{
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    // The ink height is measured on all lines joined into one, so the tallest letter anywhere in
    // the text sets the ink of the last line.
    const QString oneLine = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int ink = metrics.tightBoundingRect(oneLine).height();
    // For example, two lines with a line spacing of 16 and an ink height of 12 need 16 * 1 + 12 =
    // 28 pixels.
    return {width, metrics.lineSpacing() * int(lines.size() - 1) + ink};
}

void check(QStringList &out,
           QWidget *window,
           QWidget *control,
           const QString &text,
           QSize need,
           QRect room)
{
    // A need larger than the room in either direction is reported; an exact fit passes.
    if (need.width() > room.width() || need.height() > room.height()) {
        out << where(window, control, text)
                   + QStringLiteral(": needs %1x%2, has %3x%4")
                         .arg(need.width())
                         .arg(need.height())
                         .arg(room.width())
                         .arg(room.height());
    }
}

// The same for a text wrapped onto as many lines as the width of room needs.
QSize wrappedSize(const QFontMetrics &metrics,
                  const QRect &room,
                  int alignment,
                  const QString &text)
{
    const QRect laid = metrics.boundingRect(room, alignment | Qt::TextWordWrap, text);
    // The line count is derived from the laid height. For example, a height of 50 with leading 2
    // and line spacing 17 gives 52 / 17 = 3 lines. The max keeps an empty or one-line text at one
    // line.
    const int lines = std::max(1, (laid.height() + metrics.leading()) / metrics.lineSpacing());
    return {laid.width(),
            metrics.lineSpacing() * (lines - 1) + metrics.tightBoundingRect(text).height()};
}

void checkLabel(QStringList &out, QWidget *window, QLabel *label)
{
    const QString text = label->text();
    // Rich text is skipped, because font metrics on the raw string would measure the markup tags
    // along with the text.
    if (text.isEmpty() || label->textFormat() == Qt::RichText) {
        return;
    }
    // The room is the contents rectangle shrunk by the label's margin on all four sides.
    const QRect room = label->contentsRect().adjusted(
        label->margin(), label->margin(), -label->margin(), -label->margin());
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
        check(out,
              window,
              label,
              text,
              wrappedSize(metrics, room, int(label->alignment()), text),
              room);
        return;
    }
    check(out, window, label, text, textSize(metrics, text), room);
}

void checkButton(QStringList &out, QWidget *window, QAbstractButton *button)
{
    const QString text = button->text();
    if (text.isEmpty() || dynamic_cast<BoxOnlyCheckBox *>(button)) {
        return; // no caption, or one the control does not draw
    }
    // This kind of button reports the rectangle of its caption itself. Ampersands are removed from
    // the text because they mark mnemonics and are not drawn.
    if (auto *below = dynamic_cast<CaptionBelowButton *>(button)) {
        const QSize need =
            textSize(QFontMetrics(button->font()), QString(text).remove(QLatin1Char('&')));
        check(out, window, button, text, need, below->captionRect());
        return;
    }
    // The option is filled from the button, so the style computes the same contents rectangle it
    // uses when painting.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox *>(button)) {
        element = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<QRadioButton *>(button)) {
        element = QStyle::SE_RadioButtonContents;
    } else if (!qobject_cast<QPushButton *>(button)) {
        // Any other button class, such as a tool button, is not checked.
        return;
    }
    const QRect room = button->style()->subElementRect(element, &option, button);
    const QString shown = QString(text).remove(QLatin1Char('&'));
    const QFontMetrics metrics(button->font());
    // A check box or radio button in the program's wrapping style draws its caption wrapped.
    const bool wraps = dynamic_cast<CaptionWrapStyle *>(button->style()) != nullptr;
    QSize need =
        wraps ? wrappedSize(metrics, room, Qt::AlignLeft, shown) : textSize(metrics, shown);
    if (element == QStyle::SE_PushButtonContents && !button->icon().isNull()) {
        // A push button with an icon draws it beside the caption, so the icon's width plus 4
        // pixels is added to the width needed.
        need.rwidth() += button->iconSize().width() + 4;
    }
    check(out, window, button, text, need, room);
}

void checkTabs(QStringList &out, QWidget *window, QTabBar *bar)
{
    for (int i = 0; i < bar->count(); ++i) {
        QStyleOptionTab option;
        option.initFrom(bar);
        option.rect = bar->tabRect(i);
        option.text = bar->tabText(i);
        // Each tab gets its own text room, computed by the style from that tab's rectangle.
        const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
        check(out,
              window,
              bar,
              bar->tabText(i),
              textSize(QFontMetrics(bar->font()), bar->tabText(i)),
              room);
        // A tab whose rectangle extends past the bar is reported separately, whether or not its
        // text fits.
        if (!bar->rect().contains(option.rect)) {
            out << where(window, bar, bar->tabText(i)) + QStringLiteral(": tab outside its bar");
        }
    }
}

void checkGroup(QStringList &out, QWidget *window, QGroupBox *group)
{
    if (group->title().isEmpty()) {
        return;
    }
    const QSize need = textSize(QFontMetrics(group->font()), group->title());
    // The title's room is the whole group rectangle narrowed by 8 pixels on each side.
    check(out, window, group, group->title(), need, group->rect().adjusted(8, 0, -8, 0));
}

// Every row of a list or a table shows its whole text: a text wider than its column wraps onto
// more lines and its row grows to hold them, or the column is as wide as the text.
void checkRows(QStringList &out, QWidget *window, QAbstractItemView *list)
{
    const QAbstractItemModel *rows = list->model();
    const auto *tree = qobject_cast<QTreeView *>(list);
    const auto *table = qobject_cast<QTableView *>(list);
    const QFontMetrics metrics(list->font());
    // The text margins of a cell as the style draws them.
    const int margins =
        2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    // misfits only passes tree and table widgets here, so wrapping follows whichever view this is.
    const bool wraps = tree ? tree->wordWrap() : table && table->wordWrap();
    for (int row = 0; row < rows->rowCount(); ++row) {
        for (int column = 0; column < rows->columnCount(); ++column) {
            // Hidden columns are skipped, since their cells have no room on screen.
            if ((tree && tree->isColumnHidden(column))
                || (table && table->isColumnHidden(column))) {
                continue;
            }
            const QModelIndex index = rows->index(row, column);
            const QString text = index.data().toString();
            const QRect cell = list->visualRect(index);
            const int width = cell.width() - margins;
            // Wrapping anywhere breaks long words mid-word, so a wrapped cell can then fail only
            // on height.
            const int flags = wraps ? int(Qt::TextWrapAnywhere) : 0;
            // The layout box is 100000 pixels tall, so the laid height is never clipped by the
            // box.
            const QRect laid = metrics.boundingRect(QRect(0, 0, width, 100000), flags, text);
            if (laid.width() > width || laid.height() > cell.height()) {
                out << where(window, list, text)
                           + QStringLiteral(": row %1 needs %2x%3, has %4x%5")
                                 .arg(row)
                                 .arg(laid.width())
                                 .arg(laid.height())
                                 .arg(width)
                                 .arg(cell.height());
            }
        }
    }
}

// Where a shown label's letters stand in the window: across the text's advance, from the top of
// its capitals to its baseline.
QRect letters(QWidget *window, QLabel *label)
{
    const QFontMetrics metrics(label->font());
    const int wrap = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
    const QRect laid =
        metrics.boundingRect(label->contentsRect(), int(label->alignment()) | wrap, label->text());
    const QRect ink =
        laid.adjusted(0, metrics.ascent() - metrics.capHeight(), 0, -metrics.descent());
    // Both rectangles are in window coordinates, so labels under different parents can be
    // compared.
    return ink.translated(label->mapTo(window, QPoint(0, 0)));
}

// Two shown labels whose letters run into each other (a caption and the value beside it).
void checkOverlaps(QStringList &out, QWidget *window, const QList<QLabel *> &labels)
{
    for (int i = 0; i < labels.size(); ++i) {
        // Each unordered pair is tested once. The line is reported under the earlier label and
        // names the later one's text.
        for (int j = i + 1; j < labels.size(); ++j) {
            if (letters(window, labels[i]).intersects(letters(window, labels[j]))) {
                out << where(window, labels[i], labels[i]->text())
                           + QStringLiteral(": runs into \"%1\"").arg(labels[j]->text());
            }
        }
    }
}
} // namespace

QStringList misfits(QWidget *window)
{
    QStringList out;
    QList<QLabel *> shownLabels;
    QList<QWidget *> controls = window->findChildren<QWidget *>();
    // The window itself is put first, so its own class is checked along with its descendants.
    controls.prepend(window);
    for (QWidget *control : controls) {
        if (control->objectName().startsWith(QLatin1String("qt_")) || control->window() != window) {
            continue; // Qt's own parts, or the controls of another window this one owns
        }
        if (qobject_cast<QTreeWidget *>(control) || qobject_cast<QTableWidget *>(control)) {
            // Tree and table widgets are checked cell by cell, then skipped, so none of the checks
            // below apply to them.
            checkRows(out, window, static_cast<QAbstractItemView *>(control));
            continue;
        }
        if (auto *label = qobject_cast<QLabel *>(control)) {
            checkLabel(out, window, label);
            // checkLabel runs on hidden labels too, but only labels visible within the window take
            // part in the overlap pass.
            if (label->isVisibleTo(window) && !label->text().isEmpty()
                && label->textFormat() != Qt::RichText) {
                shownLabels << label;
            }
        } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            checkButton(out, window, button);
        } else if (auto *bar = qobject_cast<QTabBar *>(control)) {
            checkTabs(out, window, bar);
        } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
            checkGroup(out, window, group);
        }
    }
    // This pass runs after the loop, because it needs every shown label collected first.
    checkOverlaps(out, window, shownLabels);
    return out;
}
