#include "tests/support/WindowWait.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {
constexpr int kTimeoutMs = 5000;
// A frame that has not moved for this long has been placed: a window manager answers a map within
// a few milliseconds.
constexpr int kStillMs = 100;
} // namespace

bool waitUntilPlaced(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window, kTimeoutMs)) {
        return false;
    }
    const QWindow *handle = window->windowHandle();
    // Every platform here draws a frame (offscreen a thin one): none yet means not framed yet.
    if (!QTest::qWaitFor([handle] { return !handle->frameMargins().isNull(); }, kTimeoutMs)) {
        return false;
    }
    QRect last = window->frameGeometry();
    for (int waitedMs = 0; waitedMs < kTimeoutMs; waitedMs += kStillMs) {
        QTest::qWait(kStillMs);
        if (window->frameGeometry() == last) {
            return true;
        }
        last = window->frameGeometry();
    }
    return false;
}
