#pragma once

#include <QWidget>

class QTreeWidget;

// The error display: the operator's running list of reported errors, newest first. Only
// Globals::dodiserror writes to it. It opens whole on the screen, beside the windows the operator
// works in: clear of them where there is room, else clear of the controls the operator works with
// and reads in them (the transport, the list and its buttons, the clocks), else hiding the least
// of those. A report brings it in front where it stands: once the operator has moved it, it stays
// there. Closing the window discards it with its rows; the next report makes a new one, where the
// operator left the last one if it was moved.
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

    QPoint m_placed; // where its frame was put as it opened
};
