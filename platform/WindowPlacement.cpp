#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <xcb/xcb.h>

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
    // A window manager frames windows alike but for the bottom edge: one the operator can resize
    // has a grip along it, one of fixed size a bottom edge as its sides. A shown window of the
    // same kind tells best, then one resized or not as this one is, then any other, its bottom
    // edge taken as this one's would be (a grip no thinner than a usual frame's).
    const auto fixed = [](const QWidget *w) { return w->minimumSize() == w->maximumSize(); };
    std::optional<QMargins> alike;
    std::optional<QMargins> unlike;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        const QWindow *framed = other->windowHandle();
        if (other == window || !other->isVisible() || !framed || framed->frameMargins().isNull()) {
            continue;
        }
        if (fixed(other) != fixed(window)) {
            unlike = unlike.value_or(framed->frameMargins());
        } else if (other->windowType() == window->windowType()) {
            return framed->frameMargins();
        } else {
            alike = alike.value_or(framed->frameMargins());
        }
    }
    if (alike) {
        return *alike;
    }
    if (!unlike) {
        return kUsualFrame;
    }
    QMargins margins = *unlike;
    margins.setBottom(fixed(window) ? std::max(margins.left(), margins.right())
                                    : std::max(margins.bottom(), kUsualFrame.bottom()));
    return margins;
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
// The property that keeps only the top of a control clear: its height in pixels.
constexpr char kKeptClearTop[] = "tavrodvKeptClearTop";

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

namespace {
// The atom named name on c; none when the server has none.
xcb_atom_t atomNamed(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Asks the window manager to activate window, as the desktop's rules have it; false where no
// window manager takes such requests (or not X11), and nothing was asked.
bool askWindowManagerToActivate(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || !window->windowHandle()) {
        return false;
    }
    const xcb_atom_t supported = atomNamed(c, "_NET_SUPPORTED");
    const xcb_atom_t active = atomNamed(c, "_NET_ACTIVE_WINDOW");
    if (supported == XCB_ATOM_NONE || active == XCB_ATOM_NONE) {
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t *list = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 1024), nullptr);
    bool takes = false;
    if (list && list->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(list));
        const int count = xcb_get_property_value_length(list) / int(sizeof(xcb_atom_t));
        takes = std::find(atoms, atoms + count, active) != atoms + count;
    }
    std::free(list);
    if (!takes) {
        return false;
    }
    // From an application, its time unknown: the window manager gives the keyboard at a time of
    // its own.
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = xcb_window_t(window->winId());
    request.type = active;
    request.data.data32[0] = 1;
    xcb_send_event(c,
                   0,
                   root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(c);
    return true;
}
} // namespace

void bringForward(QWidget *window)
{
    window->show();
    window->raise();
    // A window whose own window (a browser, a panel) has the keyboard is given it back by the
    // toolkit itself on X11, at the time of the last event the program read: where the window
    // manager gave that own window the keyboard since, at a later time of its own, the X server
    // drops the request as stale and the keys stay where they were. The window manager is asked
    // instead, as for any other window.
    const QWindow *focus = QGuiApplication::focusWindow();
    const QWindow *handle = window->windowHandle();
    if (focus && handle && focus != handle && handle->isAncestorOf(focus)
        && askWindowManagerToActivate(window)) {
        return;
    }
    window->activateWindow();
}

namespace {
// Does something to window once, on the next turn of the event loop after watched gets an event
// of a type (a menu hidden, an owner shown): what the event itself sets going (the keyboard given
// back, the owner's window mapped) has happened by then. Nothing when window has gone.
class OnceAfter : public QObject
{
public:
    OnceAfter(QWidget *watched,
              QEvent::Type type,
              QWidget *window,
              std::function<void(QWidget &)> then)
        : QObject(watched)
        , m_type(type)
        , m_window(window)
        , m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type) {
            QTimer::singleShot(0, watched, [window = m_window, then = m_then] {
                if (window) {
                    then(*window);
                }
            });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    QPointer<QWidget> m_window;
    std::function<void(QWidget &)> m_then;
};
} // namespace

namespace {
// Keeps a window placed before the window manager framed it on the screen by its true frame, once
// that is known: its frame was guessed (frameOf), and a guess may be short of the true frame (a
// title bar or a grip a pixel taller than the windows framed before it had). While the window is
// shown it is looked at every few milliseconds until the window manager has framed it; what
// event of the window's comes after that depends on the order of the window manager's work. The
// frame stands where the window was put, as the window manager keeps it (its corner where a window
// not shown was placed, or around the contents where a window shown was moved): what the toolkit
// says of its place may lag behind until the window manager's answers are in. A window moved onto
// the screen is watched until the window manager has moved it.
class OnceFramed : public QObject
{
public:
    // Watches window until it is framed, its frame's corner put at at (frameAt), or its contents'.
    // A window framed already, or of a kind no window manager frames, is not watched; a newer
    // place replaces the one watched.
    static void watch(QWidget *window, QPoint at, bool frameAt)
    {
        OnceFramed *watching = of(window);
        const Qt::WindowType type = window->windowType();
        const bool frameless = window->windowFlags().testFlag(Qt::FramelessWindowHint)
                               || type == Qt::SplashScreen || type == Qt::Popup
                               || type == Qt::ToolTip;
        if (frameless || framed(window)) {
            if (watching) {
                watching->finish();
            }
            return;
        }
        if (!watching) {
            watching = new OnceFramed(window);
        }
        watching->m_at = at;
        watching->m_frameAt = frameAt;
        watching->m_moved.reset();
    }

    static OnceFramed *of(const QWidget *window)
    {
        return static_cast<OnceFramed *>(
            window->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            m_timer.start();
        } else if (event->type() == QEvent::Hide) {
            m_timer.stop();
        }
        return false;
    }

private:
    static constexpr char kName[] = "tavrodvOnceFramed";
    static constexpr int kLookMs = 5;
    // Shown this long unframed (no window manager), or moved and not answered, it is let be.
    static constexpr int kGiveUpMs = 5000;

    explicit OnceFramed(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QLatin1String(kName));
        m_timer.setInterval(kLookMs);
        connect(&m_timer, &QTimer::timeout, this, &OnceFramed::look);
        window->installEventFilter(this);
        if (window->isVisible()) {
            m_timer.start();
        }
    }

    // Done with the window (from a slot of the timer's, which goes with it later).
    void finish()
    {
        m_timer.stop();
        m_window->removeEventFilter(this);
        setObjectName(QString());
        deleteLater();
    }

    static bool framed(const QWidget *window)
    {
        const QWindow *handle = window->windowHandle();
        return window->isVisible() && handle && !handle->frameMargins().isNull();
    }

    void look()
    {
        m_lookedMs += kLookMs;
        if (m_moved) {
            if (m_window->frameGeometry().topLeft() == *m_moved || m_lookedMs > kGiveUpMs) {
                finish(); // answered
            }
            return;
        }
        if (!framed(m_window)) {
            if (m_lookedMs > kGiveUpMs) {
                finish();
            }
            return;
        }
        QWindow *handle = m_window->windowHandle();
        const QMargins margins = handle->frameMargins();
        const QPoint corner = m_frameAt ? m_at : m_at - QPoint(margins.left(), margins.top());
        const QRect frame(corner, m_window->size().grownBy(margins));
        const QScreen *screen = screenOf(frame);
        const QRect fitted = screen ? fitInto(frame, screen->availableGeometry()) : frame;
        if (fitted == frame) {
            finish();
            return;
        }
        handle->setFramePosition(fitted.topLeft());
        m_moved = fitted.topLeft();
        m_lookedMs = 0;
    }

    QWidget *m_window;
    QTimer m_timer;
    QPoint m_at;
    bool m_frameAt = true;
    std::optional<QPoint> m_moved; // where it was moved onto the screen, until it stands there
    int m_lookedMs = 0;
};
} // namespace

bool placementPending(const QWidget *window)
{
    return OnceFramed::of(window) != nullptr && window->isVisible();
}

void showInFront(QWidget *window)
{
    // The window manager is told, as the window maps, not to focus it.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    window->raise();
    if (QWidget *menu = QApplication::activePopupWidget()) {
        // The window the menu belongs to takes the keyboard back as it closes, and the window
        // manager raises it over the others with it: the window is raised once more then.
        new OnceAfter(menu, QEvent::Hide, window, [](QWidget &shown) {
            if (shown.isVisible()) {
                shown.raise();
            }
        });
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

void keepTopClear(QWidget *control, int height, Need need)
{
    control->setProperty(kKeptClear, int(need));
    control->setProperty(kKeptClearTop, height);
}

QList<QList<QRect>> keptClear(const QWidget *window)
{
    QList<QList<QRect>> ranks;
    for (const QWidget *control : window->findChildren<QWidget *>()) {
        // Not those of a window of its own within it (a drawer, a tool window).
        const QVariant rank = control->property(kKeptClear);
        if (control->window() != window || !rank.isValid()) {
            continue;
        }
        QSize size = control->size();
        if (const QVariant top = control->property(kKeptClearTop); top.isValid()) {
            size.setHeight(std::min(size.height(), top.toInt()));
        }
        ranks.resize(std::max(ranks.size(), qsizetype(rank.toInt()) + 1));
        ranks[rank.toInt()] << QRect(control->mapTo(window, QPoint(0, 0)), size);
    }
    return ranks;
}

namespace {
// The places of a frame of size on area pushed against whatever stops it: at an edge of area or
// of one of edges on each axis, or one pixel over it (the first place that touches it).
QList<QRect> placesAgainst(QSize size, const QList<QRect> &edges, const QRect &area)
{
    QList<int> xs = {area.left(), area.right() + 1 - size.width()};
    QList<int> ys = {area.top(), area.bottom() + 1 - size.height()};
    for (const QRect &edge : edges) {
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
    QList<QRect> places;
    for (const int x : std::as_const(xs)) {
        for (const int y : std::as_const(ys)) {
            places << fitInto(QRect(QPoint(x, y), size), area);
        }
    }
    return places;
}

// How many of places a place touches, and how much of them it covers.
std::pair<qint64, qint64> touches(const QRect &place, const QList<QRect> &places)
{
    qint64 count = 0;
    qint64 area = 0;
    for (const QRect &p : places) {
        const QRect shared = place.intersected(p);
        if (!shared.isEmpty()) {
            ++count;
            area += qint64(shared.width()) * shared.height();
        }
    }
    return {count, area};
}

// How far apart two rects stand, across and down.
int distanceBetween(const QRect &a, const QRect &b)
{
    return std::max({0, a.left() - b.right() - 1, b.left() - a.right() - 1})
           + std::max({0, a.top() - b.bottom() - 1, b.top() - a.bottom() - 1});
}
} // namespace

QRect placeInSight(QSize size,
                   const QList<QList<QRect>> &keep,
                   const QList<QRect> &busy,
                   const QRect &area)
{
    // The places tried: against an edge of a place to keep in sight or of a busy frame.
    QList<QRect> edges = busy;
    for (const QList<QRect> &rank : keep) {
        edges << rank;
    }
    QList<QPoint> corners;
    for (const QRect &place : placesAgainst(size, edges, area)) {
        corners << place.topLeft();
    }
    // What a place hides, compared rank by rank: the first rank of keep first, the busy frames
    // after the last; then its distance from the first busy frame. In a rank, the controls it
    // touches count first (one hidden in part is lost to the operator as much as one hidden
    // whole), then how much of them it covers.
    const auto cost = [&](const QPoint &corner) {
        const QRect place(corner, size);
        QList<qint64> hidden;
        for (const QList<QRect> &rank : keep) {
            const auto [count, covered] = touches(place, rank);
            hidden << count << covered;
        }
        hidden << coveredArea(place, busy);
        if (!busy.isEmpty()) {
            hidden << distanceBetween(place, busy.first());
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

// Where the places in keep (in owner's coordinates) stand on the desktop when the frame of owner
// stands at frame, each rank in turn.
QList<QList<QRect>>
placesOf(const QList<QList<QRect>> &keep, const QWidget *owner, const QRect &frame)
{
    const QMargins margins = frameOf(owner);
    const QPoint contents =
        owner->isVisible() && !awaitsItsFrame(owner)
            ? owner->mapToGlobal(QPoint(0, 0)) + frame.topLeft() - owner->frameGeometry().topLeft()
            : frame.topLeft() + QPoint(margins.left(), margins.top());
    QList<QList<QRect>> places;
    for (const QList<QRect> &rank : keep) {
        QList<QRect> rects;
        for (const QRect &place : rank) {
            rects << place.translated(contents);
        }
        places << rects;
    }
    return places;
}

// The program's shown windows but window and owner.
QList<QWidget *> othersOf(const QWidget *window, const QWidget *owner)
{
    QList<QWidget *> others;
    for (QWidget *other : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = other->windowType();
        if (other != window && other != owner && other->isVisible() && type != Qt::Popup
            && type != Qt::ToolTip) {
            others << other;
        }
    }
    return others;
}

// Moves a top-level window's frame to corner: one not shown as placeFrameAt places it; one shown
// but not framed yet takes the place of its contents.
void moveFrameTo(QWidget *window, const QPoint &corner)
{
    if (!window->isVisible()) {
        placeFrameAt(window, corner);
    } else if (awaitsItsFrame(window)) {
        const QMargins margins = frameOf(window);
        const QPoint contents = corner + QPoint(margins.left(), margins.top());
        window->move(contents);
        OnceFramed::watch(window, contents, false);
    } else {
        window->move(corner);
        OnceFramed::watch(window, corner, true); // framed: what was watched before goes
    }
}
} // namespace

void placeClearOfOthers(QWidget *window)
{
    QList<QWidget *> others = othersOf(window, nullptr);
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

namespace {
// How far a window may stand from the owner's side and still stand beside it, carried when the
// owner moves: the gap, or a frame guessed a few pixels wider before the owner was shown.
constexpr int kBesideSlack = 2 * kGapBeside;

bool standsBesideOf(const QRect &window, const QRect &owner)
{
    if (window.top() > owner.bottom() || window.bottom() < owner.top()) {
        return false;
    }
    const int right = window.left() - owner.right() - 1;
    const int left = owner.left() - window.right() - 1;
    return (right >= 0 && right <= kBesideSlack) || (left >= 0 && left <= kBesideSlack);
}

// A place's cost, worked out element by element and compared in turn with the least so far (a
// QList's order): it gives up as soon as it comes out more.
class Cost
{
public:
    explicit Cost(const QList<qint64> *least)
        : m_least(least)
    {}

    // Adds the next element; false once the cost is more than the least's.
    bool add(qint64 value)
    {
        if (m_least && !m_less) {
            const qint64 bound = (*m_least)[m_values.size()];
            if (value > bound) {
                return false;
            }
            m_less = value < bound;
        }
        m_values << value;
        return true;
    }

    // Whether the whole cost came out less than the least's (or there was none).
    bool less() const { return !m_least || m_less; }

    const QList<qint64> &values() const { return m_values; }

private:
    const QList<qint64> *m_least;
    QList<qint64> m_values;
    bool m_less = false;
};
} // namespace

Beside placeBeside(QSize size,
                   int gap,
                   Side first,
                   const DeskWindow &owner,
                   const QList<DeskWindow> &others,
                   const QRect &area,
                   Owner moves)
{
    constexpr qsizetype kLists = qsizetype(Need::Lists);
    constexpr qsizetype kRanks = kLists + 1;
    // The others standing beside owner move with it, the places to see in them too; the rest
    // stand where they are.
    QList<qsizetype> carried;
    QRect group = owner.frame;
    QList<QRect> standing;
    QList<QRect> carriedFrames;
    QList<QList<QRect>> standingKeep(kRanks);
    QList<QList<QRect>> carriedKeep(kRanks);
    for (qsizetype i = 0; i < others.size(); ++i) {
        const bool moves = standsBesideOf(others[i].frame, owner.frame);
        if (moves) {
            carried << i;
            group |= others[i].frame;
        }
        (moves ? carriedFrames : standing) << others[i].frame;
        for (qsizetype rank = 0; rank < std::min(others[i].keep.size(), kRanks); ++rank) {
            (moves ? carriedKeep : standingKeep)[rank] << others[i].keep[rank];
        }
    }

    // What a place costs, compared in turn: of each rank of the places to see in owner but its
    // lists, how many it touches and how much of them it covers; the same of the others' ranks;
    // the same of the lists, owner's and the others'; how much of owner's frame and of the
    // others' frames it covers; how far owner moves; how it stands to owner (0 beside on the first
    // side, 1 on the other, 2 elsewhere in a column beside it, 3 anywhere); how far from where it
    // would stand best. Owner and the windows it carries move by moved: the place is weighed
    // against them where they stand, moved back by as much.
    std::optional<Beside> best;
    QList<qint64> least;
    const auto consider = [&](const QRect &place, QPoint moved, int standsTo, int distance) {
        const QRect back = place.translated(-moved);
        Cost cost(best ? &least : nullptr);
        const auto ownerTouches = [&](qsizetype rank) {
            return rank < owner.keep.size() ? touches(back, owner.keep[rank])
                                            : std::pair<qint64, qint64>();
        };
        const auto othersTouch = [&](qsizetype rank) {
            const auto [count, area] = touches(place, standingKeep[rank]);
            const auto [movedCount, movedArea] = touches(back, carriedKeep[rank]);
            return std::pair(count + movedCount, area + movedArea);
        };
        for (qsizetype rank = 0; rank < kLists; ++rank) {
            const auto [count, area] = ownerTouches(rank);
            if (!cost.add(count) || !cost.add(area)) {
                return;
            }
        }
        for (qsizetype rank = 0; rank < kLists; ++rank) {
            const auto [count, area] = othersTouch(rank);
            if (!cost.add(count) || !cost.add(area)) {
                return;
            }
        }
        const auto [ownCount, ownArea] = ownerTouches(kLists);
        const auto [listCount, listArea] = othersTouch(kLists);
        if (!cost.add(ownCount + listCount) || !cost.add(ownArea + listArea)) {
            return;
        }
        if (!cost.add(coveredArea(back, {owner.frame}))
            || !cost.add(coveredArea(place, standing) + coveredArea(back, carriedFrames))
            || !cost.add(moved.manhattanLength()) || !cost.add(standsTo) || !cost.add(distance)
            || !cost.less()) {
            return;
        }
        best = Beside{owner.frame.translated(moved), place, moved, carried};
        least = cost.values();
    };

    // Beside owner, or beside a window carried beside it, on each side: level with owner, or
    // above or below the windows in that column; owner and those it carries moved as little as
    // brings them and the place whole onto area, over no other window.
    for (const Side side : {first, first == Side::Right ? Side::Left : Side::Right}) {
        QList<int> columns = {side == Side::Right ? owner.frame.right() + 1 + gap
                                                  : owner.frame.left() - gap - size.width()};
        for (const QRect &frame : std::as_const(carriedFrames)) {
            if (side == Side::Right && frame.left() > owner.frame.right()) {
                columns << frame.right() + 1 + gap;
            } else if (side == Side::Left && frame.right() < owner.frame.left()) {
                columns << frame.left() - gap - size.width();
            }
        }
        for (qsizetype column = 0; column < columns.size(); ++column) {
            const int x = columns[column];
            QList<int> tops = {owner.frame.top(), area.top(), area.bottom() + 1 - size.height()};
            for (const DeskWindow &other : others) {
                if (other.frame.right() >= x && other.frame.left() < x + size.width()) {
                    tops << other.frame.bottom() + 1 + gap
                         << other.frame.top() - gap - size.height();
                }
            }
            for (const int top : std::as_const(tops)) {
                const QRect place(QPoint(x, top), size);
                const QRect both = group.united(place);
                const QRect fitted = fitInto(both, area);
                if (!area.contains(fitted)) {
                    continue;
                }
                const QPoint moved = fitted.topLeft() - both.topLeft();
                if (!moved.isNull() && moves == Owner::Stays) {
                    continue;
                }
                // Moved, owner or a window it carries would hide another window in use.
                const auto hides = [&moved, &standing](const QRect &frame) {
                    return coveredArea(frame.translated(moved), standing) > 0;
                };
                if (!moved.isNull()
                    && (hides(owner.frame)
                        || std::any_of(carriedFrames.begin(), carriedFrames.end(), hides))) {
                    continue;
                }
                const bool level = top == owner.frame.top() && column == 0;
                consider(place.translated(moved),
                         moved,
                         level ? (side == first ? 0 : 1) : 2,
                         std::abs(top - owner.frame.top()));
            }
        }
    }

    // Anywhere on area, owner where it stands, against an edge of a window or of a place to see.
    QList<QRect> edges = {owner.frame};
    for (const DeskWindow &other : others) {
        edges << other.frame;
        for (const QList<QRect> &rank : other.keep) {
            edges << rank;
        }
    }
    for (const QList<QRect> &rank : owner.keep) {
        edges << rank;
    }
    for (const QRect &place : placesAgainst(size, edges, area)) {
        // As near owner as the gap, rather than against it.
        consider(place, QPoint(), 3, std::abs(distanceBetween(place, owner.frame) - gap));
    }
    return *best;
}

void placeBesideOf(QWidget *window, QWidget *owner, int gap, Side first, Owner moves)
{
    const QScreen *screen = owner ? owner->screen() : nullptr;
    if (!screen) {
        return;
    }
    const QRect frame = plannedFrame(owner);
    const QList<QWidget *> shown = othersOf(window, owner);
    QList<DeskWindow> others;
    for (const QWidget *other : shown) {
        const QRect otherFrame = other->frameGeometry();
        others << DeskWindow{otherFrame, placesOf(keptClear(other), other, otherFrame)};
    }
    window->winId(); // its frame as the platform knows it before the window is shown
    const Beside placed = placeBeside(window->size().grownBy(frameOf(window)),
                                      gap,
                                      first,
                                      DeskWindow{frame, placesOf(keptClear(owner), owner, frame)},
                                      others,
                                      screen->availableGeometry(),
                                      moves);
    if (!placed.moved.isNull()) {
        moveFrameTo(owner, placed.owner.topLeft());
        for (const qsizetype i : placed.carried) {
            moveFrameTo(shown[i], others[i].frame.topLeft() + placed.moved);
        }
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

void showWithOwner(QWidget *window, QWidget *owner)
{
    if (!owner || owner->isVisible()) {
        window->show();
        return;
    }
    // The show event comes before the owner's window is mapped: the window is shown after the
    // owner's request to be mapped, so that the window manager manages the owner first.
    new OnceAfter(owner, QEvent::Show, window, [](QWidget &shown) { shown.show(); });
}

void placeFrameAt(QWidget *window, const QPoint &corner)
{
    window->move(corner);
    // A window made already (a message box or a transient window may have made it) takes a move
    // for its contents' corner; the window manager is told that the frame's corner is meant.
    if (QWindow *handle = window->windowHandle(); handle && !window->isVisible()) {
        handle->setFramePosition(corner);
    }
    OnceFramed::watch(window, corner, true);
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
    } else if (unframed) {
        OnceFramed::watch(window, window->pos(), false); // on the screen as its frame was guessed
    }
}
