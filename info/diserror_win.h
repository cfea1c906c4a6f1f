#pragma once

#include <QWidget>

class QTreeWidget;

// The error display: the operator's running list of reported errors, newest first. Only
// Globals::dodiserror writes to it. It opens whole on the screen, beside the windows the operator
// works in, clear of them where there is room. Closing the window discards it with its rows; the
// next report makes a new one.
class diserror_win : public QWidget
{
    Q_OBJECT

public:
    // The shared instance: made on first use.
    static diserror_win &get();
    static bool exists();
    // Tests: drops the shared instance.
    static void destroy();
    ~diserror_win() override;

    // Two columns, "DT" (date and time) and "Error"; row 0 is the newest report.
    QTreeWidget *ListBox1 = nullptr;

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    diserror_win();
};
