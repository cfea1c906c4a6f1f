#pragma once

#include "platform/SharedInstance.h"

#include <QDialog>

class QListWidget;
class QPushButton;

// The schedule chooser: a small floating window that lists the day folders under the schedule
// root's "Schedules" and the schedule files of the chosen day, and loads the one chosen. One shared
// instance; Load and Cancel close it, so the next show lists the folders afresh.
class SCHED_WIN : public QDialog, public SharedInstance<SCHED_WIN>
{
    Q_OBJECT

public:
    // The shared instance (get(), exists(), destroy()), made (hidden, its days listed) on first
    // use; after destroy() or a close the next get() makes a new one.
    using SharedInstance::destroy;

    // The relay notice that announces a load to the other stations: "AIR", channel, workstation,
    // "LOAD", day, file, joined by TAB. TAB, CR and LF inside day or file become a blank.
    static QString loadNotice(const QString &day, const QString &file);

    void Event_Open();
    void makedaylist();
    void maketimelist(const QString &day);
    void chooseit();

    void DayList_Change();
    void timelist_Change();
    void timelist_DoubleClick();
    void PushButton1_Action();
    void PushButton2_Action();

    QListWidget *DayList = nullptr;
    QListWidget *timelist = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton2 = nullptr;

protected:
    // Escape is Cancel.
    void reject() override;

private:
    friend class SharedInstance<SCHED_WIN>;
    SCHED_WIN();

    // Once it is the shared instance: its days listed.
    void openShared() { Event_Open(); }

    void CreateControls();
    void Close();
};
