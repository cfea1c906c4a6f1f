#pragma once

#include "platform/Controls.h"

#include <QWidget>

// The splash and about box: the splash picture with the program's version and build date. Start-up
// shows it first and closes it near its end; About shows it again; a click closes it. Closing
// discards the instance; the next request makes a new one, which reads the date and the version
// again.
class SplashWin : public QWidget
{
    Q_OBJECT

public:
    // The shared instance: made hidden on first use, its labels filled.
    static SplashWin &get();
    static bool exists();
    // Tests: drops the shared instance.
    static void destroy();
    ~SplashWin() override;

    StaticText *StaticText1 = nullptr; // the program's build date
    StaticText *StaticText2 = nullptr; // "v" and the version
    Canvas *Canvas1 = nullptr;

    bool Event_MouseDown(int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    SplashWin();
    void Event_Open();
};
