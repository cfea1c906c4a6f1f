#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {
// A title bar and borders as most window managers draw them, for a window not yet framed when no
// framed window tells better.
constexpr QMargins kUsualFrame(4, 28, 4, 4);

QMargins frameOf(const QWidget *window)
{
    // Made but not shown, a window has the frame its platform knows before a window manager has
    // framed it (offscreen a thin one, none on X11).
    const QWindow *handle = window->windowHandle();
    if (handle && !handle->frameMargins().isNull()) {
        return handle->frameMargins();
    }
    // A window manager frames windows of one kind alike (a tool window's title bar may be lower),
    // and gives a window the operator can resize a grip along its bottom edge, one of fixed size
    // a bottom edge as its sides: a shown window of the same kind tells best, one that is resized
    // or not as this one is better still.
    const auto fixed = [](const QWidget *w) { return w->minimumSize() == w->maximumSize(); };
    std::optional<QMargins> sameKind;
    std::optional<QMargins> otherKind;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        const QWindow *framed = other->windowHandle();
        if (other != window && other->isVisible() && framed && !framed->frameMargins().isNull()) {
            if (other->windowType() != window->windowType()) {
                otherKind = otherKind.value_or(framed->frameMargins());
            } else if (fixed(other) == fixed(window)) {
                return framed->frameMargins();
            } else if (!sameKind) {
                sameKind = framed->frameMargins();
                if (fixed(window)) {
                    sameKind->setBottom(std::max(sameKind->left(), sameKind->right()));
                }
            }
        }
    }
    if (sameKind) {
        return *sameKind;
    }
    if (!otherKind) {
        return kUsualFrame;
    }
    // Another kind has the same sides, but its title bar and its bottom edge may be lower (a
    // resizable window may have a grip there that a fixed one has not): those are taken no lower
    // than a usual frame's, so that a window placed by the guess is not pushed past an edge.
    return QMargins(otherKind->left(),
                    std::max(otherKind->top(), kUsualFrame.top()),
                    otherKind->right(),
                    std::max(otherKind->bottom(), kUsualFrame.bottom()));
}

// A window shown but not framed yet: the window system takes its position for the contents' corner,
// not the frame's, until the window manager has put the frame around it.
bool awaitsItsFrame(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return window->isVisible() && handle && handle->frameMargins().isNull()
           && QGuiApplication::platformName() != QLatin1String("offscreen");
}

QScreen *screenOf(const QRect &frame)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(frame);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

// The property that marks a control kept clear.
constexpr char kKeptClear[] = "tavrodvKeptClear";

int fitAxis(int start, int length, int areaStart, int areaLength)
{
    if (length >= areaLength) {
        return areaStart;
    }
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}
} // namespace

qint64 coveredArea(const QRect &place, const QList<QRect> &rects)
{
    qint64 area = 0;
    for (const QRect &rect : rects) {
        const QRect shared = place.intersected(rect);
        area += qint64(shared.width()) * shared.height();
    }
    return area;
}

QMargins frameMargins(const QWidget *window)
{
    return frameOf(window);
}

void bringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {
// Raises a window once more when a menu open at the time closes: the window the menu belongs to
// then takes the keyboard back, and the window manager raises it over the others with it.
class RaiseAfterMenu : public QObject
{
public:
    RaiseAfterMenu(QWidget *menu, QWidget *window)
        : QObject(menu)
        , m_window(window)
    {
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            QPointer<QWidget> window = m_window;
            QTimer::singleShot(0, watched, [window] {
                if (window && window->isVisible()) {
                    window->raise();
                }
            });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
};
} // namespace

void showInFront(QWidget *window)
{
    // The window manager is told, as the window maps, not to focus it.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    window->raise();
    if (QWidget *menu = QApplication::activePopupWidget()) {
        new RaiseAfterMenu(menu, window);
    }
}

QRect fitInto(const QRect &frame, const QRect &area)
{
    return QRect(QPoint(fitAxis(frame.x(), frame.width(), area.x(), area.width()),
                        fitAxis(frame.y(), frame.height(), area.y(), area.height())),
                 frame.size());
}

void keepClear(const QList<QWidget *> &controls, Need need)
{
    for (QWidget *control : controls) {
        control->setProperty(kKeptClear, int(need));
    }
}

QList<QList<const QWidget *>> keptClear(const QWidget *window)
{
    QList<QList<const QWidget *>> ranks;
    for (const QWidget *control : window->findChildren<QWidget *>()) {
        // Not those of a window of its own within it (a drawer, a tool window).
        const QVariant rank = control->property(kKeptClear);
        if (control->window() == window && rank.isValid()) {
            ranks.resize(std::max(ranks.size(), qsizetype(rank.toInt()) + 1));
            ranks[rank.toInt()] << control;
        }
    }
    return ranks;
}

QRect placeInSight(QSize size,
                   const QList<QList<QRect>> &keep,
                   const QList<QRect> &busy,
                   const QRect &area)
{
    // A place pushed against whatever stops it stands at an edge of the area, of a place to keep
    // in sight or of a busy frame on each axis, or one pixel over it (the first place that
    // touches it): those are the places tried.
    QList<QRect> edges = busy;
    for (const QList<QRect> &rank : keep) {
        edges << rank;
    }
    QList<int> xs = {area.left(), area.right() + 1 - size.width()};
    QList<int> ys = {area.top(), area.bottom() + 1 - size.height()};
    for (const QRect &edge : std::as_const(edges)) {
        for (const int over : {0, 1}) {
            xs << edge.left() - size.width() + over << edge.right() + 1 - over << edge.left() + over
               << edge.right() + 1 - size.width() - over;
            ys << edge.top() - size.height() + over << edge.bottom() + 1 - over << edge.top() + over
               << edge.bottom() + 1 - size.height() - over;
        }
    }
    for (QList<int> *axis : {&xs, &ys}) {
        std::sort(axis->begin(), axis->end());
        axis->erase(std::unique(axis->begin(), axis->end()), axis->end());
    }
    QList<QPoint> corners;
    for (const int x : std::as_const(xs)) {
        for (const int y : std::as_const(ys)) {
            corners << fitInto(QRect(QPoint(x, y), size), area).topLeft();
        }
    }
    // What a place hides, compared rank by rank: the first rank of keep first, the busy frames
    // after the last; then its distance from the first busy frame. In a rank, the controls it
    // touches count first (one hidden in part is lost to the operator as much as one hidden
    // whole), then how much of them it covers.
    const auto cost = [&](const QPoint &corner) {
        const QRect place(corner, size);
        QList<qint64> hidden;
        for (const QList<QRect> &rank : keep) {
            hidden << std::count_if(rank.begin(), rank.end(), [&place](const QRect &control) {
                return control.intersects(place);
            }) << coveredArea(place, rank);
        }
        hidden << coveredArea(place, busy);
        if (!busy.isEmpty()) {
            const QRect &first = busy.first();
            hidden << std::max(
                          {0, first.left() - place.right() - 1, place.left() - first.right() - 1})
                          + std::max({0,
                                      first.top() - place.bottom() - 1,
                                      place.top() - first.bottom() - 1});
        }
        return hidden;
    };
    QPoint best = corners.first();
    QList<qint64> least = cost(best);
    for (const QPoint &corner : std::as_const(corners)) {
        const QList<qint64> hidden = cost(corner);
        if (hidden < least) {
            best = corner;
            least = hidden;
        }
    }
    return QRect(best, size);
}

namespace {
// The frame of a top-level window: where it stands, or for one not shown, where it is to open.
QRect plannedFrame(QWidget *window)
{
    window->winId(); // its frame as the platform knows it before the window is shown
    if (window->isVisible()) {
        return window->frameGeometry();
    }
    return QRect(window->pos(), window->size().grownBy(frameOf(window)));
}

// Where the controls in keep stand on the desktop when the frame of their window stands at frame,
// each rank in turn.
QList<QList<QRect>>
placesOf(const QList<QList<const QWidget *>> &keep, const QWidget *owner, const QRect &frame)
{
    const QMargins margins = frameOf(owner);
    const QPoint contents =
        owner->isVisible() && !awaitsItsFrame(owner)
            ? owner->mapToGlobal(QPoint(0, 0)) + frame.topLeft() - owner->frameGeometry().topLeft()
            : frame.topLeft() + QPoint(margins.left(), margins.top());
    QList<QList<QRect>> places;
    for (const QList<const QWidget *> &rank : keep) {
        QList<QRect> rects;
        for (const QWidget *control : rank) {
            rects << QRect(contents + control->mapTo(owner, QPoint(0, 0)), control->size());
        }
        places << rects;
    }
    return places;
}

// The frames of the program's shown windows but window and owner.
QList<QRect> framesOfOthers(const QWidget *window, const QWidget *owner)
{
    QList<QRect> frames;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = other->windowType();
        if (other != window && other != owner && other->isVisible() && type != Qt::Popup
            && type != Qt::ToolTip) {
            frames << other->frameGeometry();
        }
    }
    return frames;
}

// Moves a top-level window's frame to corner: one not shown as placeFrameAt places it; one shown
// but not framed yet takes the place of its contents.
void moveFrameTo(QWidget *window, const QPoint &corner)
{
    if (!window->isVisible()) {
        placeFrameAt(window, corner);
    } else if (awaitsItsFrame(window)) {
        const QMargins margins = frameOf(window);
        window->move(corner + QPoint(margins.left(), margins.top()));
    } else {
        window->move(corner);
    }
}
} // namespace

void placeClearOfOthers(QWidget *window)
{
    QList<const QWidget *> others;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = other->windowType();
        if (other != window && other->isVisible() && type != Qt::Popup && type != Qt::ToolTip) {
            others << other;
        }
    }
    const auto areaOf = [](const QWidget *w) {
        return qint64(w->frameGeometry().width()) * w->frameGeometry().height();
    };
    std::stable_sort(others.begin(), others.end(), [&areaOf](const QWidget *a, const QWidget *b) {
        return areaOf(a) > areaOf(b);
    });
    QList<QRect> busy;
    QList<QList<QRect>> keep;
    for (const QWidget *other : std::as_const(others)) {
        busy << other->frameGeometry();
        const QList<QList<QRect>> ranks = placesOf(keptClear(other), other, other->frameGeometry());
        keep.resize(std::max(keep.size(), ranks.size()));
        for (qsizetype rank = 0; rank < ranks.size(); ++rank) {
            keep[rank] << ranks[rank];
        }
    }
    const QScreen *screen =
        busy.isEmpty() ? QGuiApplication::primaryScreen() : screenOf(busy.first());
    if (!screen) {
        return;
    }
    window->winId(); // its frame as the platform knows it before the window is shown
    const QSize size = window->size().grownBy(frameOf(window));
    placeFrameAt(window, placeInSight(size, keep, busy, screen->availableGeometry()).topLeft());
}

Beside placeBeside(const QRect &owner,
                   QSize size,
                   int gap,
                   Side first,
                   const QList<QList<QRect>> &keep,
                   const QList<QRect> &others,
                   const QRect &area)
{
    const auto overOthers = [&others](const QRect &place) {
        return std::any_of(others.begin(), others.end(), [&place](const QRect &other) {
            return other.intersects(place);
        });
    };
    std::optional<Beside> best;
    std::pair<bool, int> least; // over others, how far owner moves
    for (const Side side : {first, first == Side::Right ? Side::Left : Side::Right}) {
        const QRect beside(QPoint(side == Side::Right ? owner.right() + 1 + gap
                                                      : owner.left() - gap - size.width(),
                                  owner.top()),
                           size);
        const QRect both = owner.united(beside);
        const QRect fitted = fitInto(both, area);
        const QPoint by = fitted.topLeft() - both.topLeft();
        // Moved, owner would hide another window the operator has in use.
        if (!area.contains(fitted) || (!by.isNull() && overOthers(owner.translated(by)))) {
            continue;
        }
        const std::pair<bool, int> cost{overOthers(beside.translated(by)), by.manhattanLength()};
        if (!best || cost < least) {
            best = Beside{owner.translated(by), beside.translated(by)};
            least = cost;
        }
    }
    if (best) {
        return *best;
    }
    return {owner, placeInSight(size, keep, QList<QRect>{owner} + others, area)};
}

void placeBesideOf(QWidget *window, QWidget *owner, int gap, Side first)
{
    const QScreen *screen = owner ? owner->screen() : nullptr;
    if (!screen) {
        return;
    }
    const QRect frame = plannedFrame(owner);
    window->winId(); // its frame as the platform knows it before the window is shown
    const Beside placed = placeBeside(frame,
                                      window->size().grownBy(frameOf(window)),
                                      gap,
                                      first,
                                      placesOf(keptClear(owner), owner, frame),
                                      framesOfOthers(window, owner),
                                      screen->availableGeometry());
    if (placed.owner != frame) {
        moveFrameTo(owner, placed.owner.topLeft());
    }
    moveFrameTo(window, placed.window.topLeft());
}

void keepInFrontOf(QWidget *window, const QWidget *owner)
{
    // The platform tells the window manager of the tie (WM_TRANSIENT_FOR on X11) for a dialog.
    if (window->windowType() != Qt::Dialog) {
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    }
    window->winId();
    owner->window()->winId();
    window->windowHandle()->setTransientParent(owner->window()->windowHandle());
}

namespace {
// Shows a window just after its owner is shown: after the owner's own request to be mapped, so
// that the window manager manages the owner first.
class ShowAfterOwner : public QObject
{
public:
    ShowAfterOwner(QWidget *window, QWidget *owner)
        : QObject(owner)
        , m_window(window)
    {
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // The show event comes before the owner's window is mapped.
            QPointer<QWidget> window = m_window;
            QTimer::singleShot(0, watched, [window] {
                if (window) {
                    window->show();
                }
            });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
};
} // namespace

void showWithOwner(QWidget *window, QWidget *owner)
{
    if (!owner || owner->isVisible()) {
        window->show();
        return;
    }
    new ShowAfterOwner(window, owner);
}

void placeFrameAt(QWidget *window, const QPoint &corner)
{
    window->move(corner);
    // A window made already (a message box or a transient window may have made it) takes a move
    // for its contents' corner; the window manager is told that the frame's corner is meant.
    if (QWindow *handle = window->windowHandle(); handle && !window->isVisible()) {
        handle->setFramePosition(corner);
    }
}

void keepOnScreen(QWidget *window)
{
    // Made first, a window not shown yet has its frame where the platform knows it before the
    // window is shown (the offscreen platform's thin frame); a window manager tells it later.
    window->winId();
    const QMargins margins = frameOf(window);
    // pos() is the frame's corner, size() the contents'; before the frame is there, pos() is where
    // the contents go.
    const QPoint toContents(margins.left(), margins.top());
    const bool unframed = awaitsItsFrame(window);
    const QPoint corner = unframed ? window->pos() - toContents : window->pos();
    const QRect frame(corner, window->size().grownBy(margins));
    const QScreen *screen = screenOf(frame);
    if (!screen) {
        return;
    }
    const QRect fitted = fitInto(frame, screen->availableGeometry());
    // One not shown is placed also where it stays: made above, it would take its place for its
    // contents' corner.
    if (!window->isVisible() || fitted.topLeft() != frame.topLeft()) {
        moveFrameTo(window, fitted.topLeft());
    }
}
