#pragma once

#include "console/Window1.h"
#include "core/App.h"
#include "tests/support/TestEnvironment.h"

#include <QRect>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

class QWidget;

// A control and the name the operator knows it by.
using Control = std::pair<const char *, const QWidget *>;

// A station started as the program starts: a preferences file with both roots in the test's home,
// PAL (or NTSC) over Firewire, then the application object and the start-up sequence on the manual
// clock up to the shown main window. Windows are opened as the operator opens them (menu items,
// buttons) and found by their class.
class StationFixture : public TavroTest
{
protected:
    void TearDown() override;

    // Starts the program; more holds further preference keys and values; standard is "PAL" or
    // "NTSC".
    Window1 &startUp(const QStringList &more = {}, const QString &standard = QStringLiteral("PAL"));
    // Starts the program on the preferences there are (none: a first start), past the splash.
    Window1 &start();

    // The program started (startUp) with the windows an operator works with through the day:
    // the main window, made taller to see more of the list, the clip browser and, with
    // automation, the automation panel; all shown and placed. Returns them.
    QList<QWidget *> startTheDesk(bool automation);

    // Lets deferred deletions and queued calls run.
    static void settle();

    // The top-level window of class T that is shown, or nullptr.
    template <class T> static T *shownWindow()
    {
        for (QWidget *window : topLevels()) {
            if (auto *found = qobject_cast<T *>(window); found && found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }

    // "x,y widthxheight", for messages.
    static std::string describe(const QRect &r);

    // The main window's transport and the list's buttons, shown or not.
    static QList<Control> buttonsOf(const Window1 &w);
    // The main window's clocks: of the item, of the list, and its progress.
    static QList<const QWidget *> clocksOf(const Window1 &w);

    // Item Settings, opened by its button on a live row added to the list and selected, stopped;
    // nullptr when it did not open.
    static QWidget *openItemSettings(Window1 &w);
    // Movie Stats, chosen from the menu; nullptr when it did not open.
    static QWidget *openMovieStats(Window1 &w);

    // Sends a key to the window as the keyboard would: to its focus widget, else to the window.
    static void press(QWidget *window, int key);

    // A playlist row with the given cells from column 1 on.
    static void addRow(const QStringList &cells);

    // Whether a frame of size could stand somewhere wholly on area, clear of every one of rects:
    // the places tried are 4 pixels apart.
    static bool roomClearOf(const QList<QRect> &rects, QSize size, const QRect &area);

    // Whether a window whose frame stands at frame on area leaves the main window's controls in
    // sight as far as area allows: it touches as few of the transport as any place on area would
    // (none on a station's screen); then of the clocks; then the menu bar; then of the list's
    // buttons. An operator loses a control when any of it is hidden.
    static testing::AssertionResult
    leavesInSight(const QRect &frame, const Window1 &w, const QRect &area);

    // The desk as a window opened: where the main window's frame stood, and the frames of the
    // program's other shown windows.
    struct Desk
    {
        QRect main;
        QList<QRect> others;
    };

    // The desk now, but for window.
    static Desk deskBut(const Window1 &w, const QWidget *window);

    // Whether a window that opened on area (its frame at frame) beside the main window w stands as
    // an operator wants it, before being the desk as it opened:
    // - whole on area;
    // - where the place beside the main window as it stood, gap pixels from its frame (the first
    //   of gap; the window may stand as far as the second, a frame guessed before the main window
    //   was shown being wider) and level with it, right first when rightFirst (else left first),
    //   is on area and clear of every window, there, and no window moved;
    // - else, where a place on area is clear of every window as they stood, clear of every window
    //   and no window moved;
    // - else, where the main window may move (mainMoves) and the windows fit on area, the main
    //   window between columns of the others (the windows of a column one above the other), clear
    //   of every window, and no two windows over each other;
    // - else over the main window's controls as little as area allows (leavesInSight), the main
    //   window where it stood unless it may move.
    static testing::AssertionResult standsClear(const QRect &frame,
                                                const Window1 &w,
                                                const Desk &before,
                                                std::pair<int, int> gap,
                                                bool rightFirst,
                                                bool mainMoves,
                                                const QRect &area);

    // The frames of the shown top-level windows but those in but.
    static QList<QRect> framesBut(const QList<const QWidget *> &but);

    // "x,y widthxheight", for messages.
    static std::string text(const QRect &rect);

    QString clipRoot() const;

private:
    static QList<QWidget *> topLevels();

    std::unique_ptr<App> m_app;
};

// Of each of ranks, how many places frame touches and how much of them it covers.
QList<qint64> touchedBy(const QRect &frame, const QList<QList<QRect>> &ranks);
