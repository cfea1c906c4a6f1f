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

    // Whether a window opened from the main window w, its frame at frame on area, stands beside
    // it where the two fit side by side: gap pixels (from the first to the second of gap) left or
    // right of w's frame, the tops level, w moved from before (where it stood as the window
    // opened) as little as brings the two onto area (not at all where the window fits beside it
    // as it stood), never over one of others
    // (the frames of the program's other windows), and the window over none of others where some
    // such place has it over none. The window may stand over others rather than over w's
    // controls: where the two do not fit side by side, w stays and the window leaves its controls
    // in sight (leavesInSight).
    static testing::AssertionResult standsBeside(const QRect &frame,
                                                 const Window1 &w,
                                                 const QRect &before,
                                                 std::pair<int, int> gap,
                                                 const QList<QRect> &others,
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
