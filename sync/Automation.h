#pragma once

#include "platform/SharedInstance.h"
#include "platform/media/FrameCues.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

// The studio automation module: its settings, the device state it mirrors and the per-item event
// queue. One object for the process, reached through Automation::get().
// The device state changes only through the controller's state lines (parsebuffer) and the manual
// commands; the event queue reads it and never writes it.
class Automation : public SharedInstance<Automation>
{
public:
    // The one accessor of the module is get(); tests replace the module by a fresh one (reset()).

    Automation();
    ~Automation();

    // ---- Settings (from the preferences) ----
    bool automationon = false;
    QString autoaddress;
    int autoport = 0;
    int chswposition = 0; // switcher input wired to this player, 1 to 12
    bool pauseonswitch = false;
    bool usevidcountdown = false;
    bool logokeyalwayson = false;
    int gpionparam = 0;                         // frames
    int gpioffparam = 0;                        // frames
    QStringList switchlabels = QStringList(13); // 0 "Server", 1 to 12 from the preferences
    int onmanswitchfrom = 0;                    // 0 Pause, 1 Recue, 2 Cue Next, 3 Keep Playing
    int onmanswitchto = 0;                      // 0 Unpause, 1 Play Selected Item, 2 Do Nothing

    // ---- Device state ----
    int curprogram = 0;
    int curpreview = 0;
    QVector<int> curlogos = QVector<int>(13, 0); // element n: logo n (1 to 10), 1 on
    QVector<int> curgpis = QVector<int>(13, 0);  // element g: GPI number g (0 to 7), 1 on
    int curdskstate = 0;
    int curlogokeystate = 0;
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
    // The engine's pass at position: while an output's clock says what is on air (outputPlay, the
    // play under way) the queue is handed to its clock thread, which writes each event's line as
    // its frame goes on air; otherwise the head fires here once position reaches it. Either way
    // the events fired leave the queue here, with their console lines.
    void fireevents(qint64 position, std::optional<quint64> outputPlay);

    // What writes the link's lines, at once or at their frames.
    const std::shared_ptr<media::FrameCues> &cues() const { return m_cues; }

    // The link's socket closed: nothing more is written to it.
    void droplink();

    // ---- Event queue (sync/Automation_queue.cpp) ----
    // Parallel lists, one element an event: its frame, description and line (without LF).
    QVector<double> eventtimecue;
    QStringList eventdesccue;
    QStringList eventstringcue;

    // The item an event belongs to: the item's first frame in the program movie, and whether the
    // event's time counts from there (the events that prepare an item are due at fixed frames).
    struct EventItem
    {
        double base = 0;
        bool relative = false;
    };

    // The items of the newest events of the three lists, in the same order (so its last element
    // is the last event's), and the head's. Events put in the lists by hand belong to no item.
    QVector<EventItem> eventitemcue;
    std::optional<EventItem> nexteventitem;
    // Each event's serial, as the three lists (renumbered when they were set anew by hand), and
    // the head's (0: none given yet): how an event fired by the output is known.
    QVector<quint64> eventserialcue;
    quint64 nexteventserial = 0;

    quint64 newserial() { return ++m_lastserial; }

    // Loads the oldest queued event into the head, unless a head is loaded.
    void getnextevent();
    // The item that began at base was cut out of the program movie before it aired, frames long:
    // its events that have not fired are dropped, and those of the items after it, which moved
    // back by frames, move back with them.
    void withdrawevents(double base, double frames);

    // ---- Link and device state (sync/Automation.cpp) ----
    QByteArray myautobuffer; // received bytes not yet cut into lines
    QString myline;          // the line being applied
    QStringList mycommand;   // its TAB fields
    // The line being received outgrew the buffer: it is dropped up to its LF.
    bool autodiscarding = false;
    // The controller stopped reading and that was reported.
    bool autobacklogreported = false;
    // Cuts myautobuffer into LF-ended lines and applies the controller's state lines.
    void parsebuffer();
    // Writes one automation line (given without its LF) to the link. False, sending nothing, while
    // the link is down or the controller has stopped reading.
    bool sendline(const QString &line);
    // The same for the line of this channel with the letter and the two fields.
    bool sendcommand(const QString &letter, const QString &field2, const QString &field3);
    // The link is up: connected and able to take a line.
    bool linkup() const;
    // The panel updaters: show one part of the device state while the panel is open.
    void setswitch_bt(int n);
    void setpreview_bt(int n);
    void setlogo_bt(int n, bool on);
    void setgpi_bt(int g, bool on);
    void setdsk_bt(const QString &s);
    void setlogokey_bt(const QString &s);

    // ---- Manual commands (sync/Automation_manual.cpp) ----
    // Each sends its line, writes its console line and records the new state, only while the
    // link is up; with the link down it does nothing at all.
    void doswitch(int n);
    void dopreview(int n);
    void dologo(int n, bool on);
    void dokeys(int dsk, int logokey);
    void dogpi(int g, bool on);
    // The index of label in switchlabels, ignoring letter case; -1 when no entry holds it.
    int getsourceindex(const QString &label) const;

private:
    // How many of the oldest queued events have no item in eventitemcue.
    qsizetype untaggedevents();
    // The serials, given anew where the lists were set by hand.
    void numberevents();
    // The head went out (outcome), or was dropped (nothing): its console line, then the next.
    void firedhead(std::optional<media::FrameCues::Outcome> outcome);
    // The events the output fired since the last call leave the queue.
    void takefired();
    // Hands the head and the queue to the output, when they changed.
    void handcues(quint64 play);
    // The output keeps no event.
    void disarmcues();
    // The link's socket, written through m_cues; false while the link is down.
    bool attachlink();
    // Reports a line the controller did not take for its backlog (once); true when written.
    bool wrote(media::FrameCues::Outcome outcome);
    // A line as it goes on the link: CR and LF blanked, LF ended.
    static QByteArray linebytes(const QString &line);

    std::shared_ptr<media::FrameCues> m_cues;
    // The output writes the events, and with them every line of the link (else the socket does).
    bool m_outputfires = false;
    quint64 m_lastserial = 0;
    // What was last handed to the output: each event's serial and frame, and the play.
    std::vector<std::pair<quint64, qint64>> m_handed;
    quint64 m_handedplay = 0;
};
