#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// The schedule chooser: a small floating window that lists the day folders under the schedule
// root's "Schedules" and the schedule files of the chosen day, and loads the one chosen. One shared
// instance; Load and Cancel close it, so the next show lists the folders afresh.
class SCHED_WIN : public QDialog
{
    Q_OBJECT

public:
    // The shared instance, made (hidden, its days listed) on first use.
    static SCHED_WIN &get();
    static bool exists();
    // Closes the chooser; the next get() makes a new one.
    static void destroy();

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
    explicit SCHED_WIN(QWidget *parent);
    void CreateControls();
    void Close();
};
