#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The studio automation module: its settings, the device state it mirrors and the per-item event
// queue. One object for the process, reached through Automation::get().
class Automation
{
public:
    static Automation &get();
    // Tests: replaces the module by a fresh one.
    static void reset();

    // ---- Settings (from the preferences) ----
    bool automationon = false;
    QString autoaddress;
    int autoport = 0;
    int chswposition = 0; // switcher input wired to this player, 1 to 12
    bool pauseonswitch = false;
    bool usevidcountdown = false;
    bool logokeyalwayson = false;
    int gpionparam = 0;  // frames
    int gpioffparam = 0; // frames
    QStringList switchlabels = QStringList(13); // 0 "Server", 1 to 12 from the preferences

    // ---- Device state ----
    int curprogram = 0;
    QVector<int> curlogos = QVector<int>(10, 0);
    bool autosockconnected = false;

    // ---- Event queue ----
    double nexteventtime = 0; // frames; 0 when no event is loaded
    QString nexteventstring;
    QString nexteventdesc;
    bool autoblocker = false;

    // Empties the event queue and its head.
    void clearevents();
    // Queues the events of one item from its 38-digit automation string, timed from base (frames).
    void setautomation(const QString &autostring, double base);
    // Fires the head event and loads the next.
    void docurautoevent();
};
