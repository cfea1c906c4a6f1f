#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QWidget;

// Where the program's windows stand on the desktop.

// Shows a window and brings it in front of the others, with the keyboard: a window the operator
// asks for, or one that has something new to say, is never left behind another.
void bringForward(QWidget *window);

// Shows a window in front of the others without taking the keyboard from the window that has it:
// a window that tells something while the operator works elsewhere.
void showInFront(QWidget *window);

// The place of a window's frame (title bar included) moved, not resized, into area: a frame larger
// than area keeps its top left corner there, so its title bar can be reached.
QRect fitInto(const QRect &frame, const QRect &area);

// The frame a window manager puts around a top-level window: the one it has, or before it is
// framed, the frame of windows already shown (a usual title bar and borders when none is).
QMargins frameMargins(const QWidget *window);

// How much of rects place covers, in square pixels (an area covered by two counts twice).
qint64 coveredArea(const QRect &place, const QList<QRect> &rects);

// What an operator loses when a window covers a control, the most needed first: a transport
// button; a clock; the menus (a click meant for one lands in the window); a button of a list; a
// list.
enum class Need { Transport, Clocks, Menus, Buttons, Lists };

// Marks controls as ones the operator works with or reads all the time: a window the program
// places covers none of them where the screen has room elsewhere, shown or hidden for now; where it
// has not, it covers as few of the most needed as it can, then of the next (placeInSight).
void keepClear(const QList<QWidget *> &controls, Need need);

// Marks the top height pixels of a control (the newest rows of a list that grows at its top) as
// keepClear marks a whole one.
void keepTopClear(QWidget *control, int height, Need need);

// The places of window's controls marked by keepClear and keepTopClear, in the window's
// coordinates, by need: element r holds those of need r.
QList<QList<QRect>> keptClear(const QWidget *window);

// Puts a top-level window that has not been shown as placeInSight places its frame, clear of the
// controls kept clear in the other shown windows of the program and of those windows, the largest
// first, on the screen that holds the largest.
void placeClearOfOthers(QWidget *window);

// Where a frame of size stands whole in area covering the least of keep, then the least of busy,
// then as near the first of busy as there is room. keep holds the places an operator must see
// (a transport, on-air clocks), in ranks, the most needed first: a place that covers less of the
// first rank is taken, however much of the next it covers. In a rank, a place touching fewer of
// the places is taken, then one covering less of them. busy holds the frames of the windows in
// use, the one to stand beside first.
QRect placeInSight(QSize size,
                   const QList<QList<QRect>> &keep,
                   const QList<QRect> &busy,
                   const QRect &area);

// A window of the program as a placement weighs it: its frame, and the places in it an operator
// must see, in ranks (keepClear), the most needed first.
struct DeskWindow
{
    QRect frame;
    QList<QList<QRect>> keep;
};

// Where a window opened from the window it belongs with (its owner) stands, and where the owner,
// with the windows standing beside it, then stands.
struct Beside
{
    QRect owner;              // the owner's frame, moved or not
    QRect window;             // the window's own frame
    QPoint moved;             // how far the owner moved, and the windows carried with it
    QList<qsizetype> carried; // the others standing beside the owner: they move with it
};

// The side of the window it belongs with that a window takes first.
enum class Side { Right, Left };

// The pixels between a window's frame and the main window's it stands beside (the clip browser,
// a drawer, stands at none).
constexpr int kGapBeside = 10;

// Whether the window a window belongs with may move to make room for it: it may for a window the
// operator opens from it, not for one that opens by itself (a report), which would move the
// owner's controls from under the operator's pointer.
enum class Owner { Moves, Stays };

// Where a frame of size stands among the program's windows on area: owner (the window it belongs
// with) and others (the rest; those standing beside owner move with it). What it covers decides,
// in turn: the fewest of owner's places to see, rank by rank but the lists, then of the others'
// (their ranks merged), then of the lists of all; then the least of owner's frame, then of the
// others' frames; so where the screen has room it covers no window of the program. Then owner moves
// as little as it can (not at all where it stays), never over a window it does not carry. Then it
// stands beside owner, gap pixels from it, its top level with owner's, on the side first, else the
// other; else in the column beside owner (above or below the windows there, or beside one carried
// there); else anywhere, as near owner as it can.
Beside placeBeside(QSize size,
                   int gap,
                   Side first,
                   const DeskWindow &owner,
                   const QList<DeskWindow> &others,
                   const QRect &area,
                   Owner moves = Owner::Moves);

// Puts a top-level window as placeBeside places its frame among the program's shown windows,
// owner being the window it belongs with, on the screen of owner; owner (shown or about to be)
// and the windows standing beside it are moved too where placeBeside moves them. The controls
// kept clear in owner count where they stand whether shown or not. Every window the operator
// opens from the main window is placed so (the automation panel, the clip browser, Item
// Settings, Movie Stats), however it opens, and so is the Error Display, its owner staying.
void placeBesideOf(
    QWidget *window, QWidget *owner, int gap, Side first, Owner moves = Owner::Moves);

// Ties a top-level window that has not been shown to owner: the window manager keeps it in front
// of owner, so that a click on owner does not hide it, and minimises it with owner.
void keepInFrontOf(QWidget *window, const QWidget *owner);

// Shows a window that the window manager keeps in front of owner (one made with owner as its
// parent) now, or once owner is shown: a window manager ties a window only to one that it manages
// already, and would stack owner, shown after it, over it for good.
void showWithOwner(QWidget *window, QWidget *owner);

// Puts a top-level window that has not been shown with its frame's top left corner at corner. A
// window manager maps it there, title bar included, instead of placing it by its own rule.
// Wherever a window is placed before the window manager has framed it (here, or as a window shown
// but not framed yet is moved by the functions above), its frame is guessed (frameMargins); once
// framed, it is kept on the screen by its true frame (keepOnScreen), which may be larger.
void placeFrameAt(QWidget *window, const QPoint &corner);

// Whether a shown window placed before it was framed still waits to be framed, or for the window
// manager to move it onto the screen by its true frame (placeFrameAt).
bool placementPending(const QWidget *window);

// Moves a top-level window so that its whole frame lies on the available part of the screen that
// holds most of it (the primary screen when none does). Before the window manager has framed it,
// the frame is taken to be as wide as the frames of windows already shown, and it is kept on the
// screen again once framed. A window that has not been shown is placed as placeFrameAt places it,
// moved or not: the window manager keeps it there.
void keepOnScreen(QWidget *window);
