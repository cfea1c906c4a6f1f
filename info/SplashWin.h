#pragma once

#include "platform/Controls.h"
#include "platform/SharedInstance.h"

#include <QWidget>

// The splash and about box: the splash picture with the program's version and build date. Start-up
// shows it first and closes it near its end; About shows it again, over the main window; a click,
// Escape or Return closes it, and so does a window that opens to wait for the operator (the
// first-run setup, a message box), which it would otherwise stand behind. Closing discards the
// instance; the next request makes a new one, which reads the date and the version again.
class SplashWin : public QWidget, public SharedInstance<SplashWin>
{
    Q_OBJECT

public:
    // The shared instance (get(), exists(), destroy()): made hidden on first use, its labels
    // filled.
    using SharedInstance::destroy;

    StaticText *StaticText1 = nullptr; // the program's build date
    StaticText *StaticText2 = nullptr; // "v" and the version
    Canvas *Canvas1 = nullptr;

    bool Event_MouseDown(int x, int y);

    // Places the window, not shown yet, at the centre of over's frame (of the screen when over is
    // nullptr or hidden), whole on the screen.
    void placeOver(const QWidget *over);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class SharedInstance<SplashWin>;
    SplashWin();
    void Event_Open();
};
