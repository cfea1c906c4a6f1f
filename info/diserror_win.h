#pragma once

#include "platform/SharedInstance.h"

#include <QWidget>

class QTreeWidget;

// The error display: the operator's running list of reported errors, newest first. Only
// Globals::dodiserror writes to it. It opens whole on the screen, beside the windows the operator
// works in: clear of them where there is room, else clear of the controls the operator works with
// and reads in them (the transport, the list and its buttons, the clocks), else hiding the least
// of those. A report brings it in front where it stands: once the operator has moved it, it stays
// there. Closing the window discards it with its rows; the next report makes a new one, where the
// operator left the last one if it was moved.
class diserror_win : public QWidget, public SharedInstance<diserror_win>
{
    Q_OBJECT

public:
    // The shared instance (get(), exists(), destroy()): made on first use.
    using SharedInstance::destroy;

    // Two columns, "DT" (date and time) and "Error"; row 0 is the newest report.
    QTreeWidget *ListBox1 = nullptr;

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class SharedInstance<diserror_win>;
    diserror_win();

    QPoint m_placed; // where its frame was put as it opened
};
