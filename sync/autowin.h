#pragma once

#include "platform/Controls.h"
#include "platform/SharedInstance.h"

#include <QHash>
#include <QVector>
#include <QWidget>

#include <functional>

class ColorBT;
class Window1;
class QTreeWidget;

// The automation panel: the operator's hand on the studio devices behind the automation link, and
// a view of the link, the device state and the event queue. It keeps no data of its own: presses
// call the module Automation, which also writes the controls by name while the panel is open.
// A state set from code sends nothing; only a press sends a command. One shared instance; closing
// the panel destroys it and the next use builds it anew from its design settings.
class autowin : public QWidget, public SharedInstance<autowin>
{
    Q_OBJECT

public:
    // The shared instance (exists(), destroy(): SharedInstance): made and shown on first use.
    static autowin &get();
    // The shared instance as get() gives it; a panel made here opens beside main as
    // placeBesideOf places it (right of it first): the way every opening of the panel takes.
    // Made before main is shown (at start-up), it opens just after main, in front of it.
    static autowin &beside(Window1 &main);
    using SharedInstance::destroy;
    // The open panel, or nullptr: code that only updates the panel goes through this, so an update
    // never opens it.
    static autowin *opened();
    // The engine's count to the next automation event, shown in nexttimedis while the panel is
    // open; the engine's clock writes it through this.
    static void shownexttime(const QString &text);
    ~autowin() override;

    // Controls, in design order. Element i of Switch_bt and Preview_bt is switcher input i + 1,
    // Logobox(i) logo i + 1, GPIBox(g) GPI number g.
    StaticText *nexttimedis = nullptr;
    StaticText *nexteventdis = nullptr;
    BevelButton *CleatautoList_bt = nullptr;
    QTreeWidget *eventlist = nullptr; // hidden frame column, display time, description
    StaticText *StaticText1 = nullptr;
    Rectangle *autocondis = nullptr;
    QVector<CheckBox *> Logobox;
    QVector<CheckBox *> GPIBox;
    ColorBT *AutoOnOff = nullptr;
    ColorBT *DskOnOff = nullptr;
    ColorBT *LogoOnOff = nullptr;
    StaticText *StaticText2 = nullptr;
    StaticText *StaticText3 = nullptr;
    PopupMenu *switchfrom_pop = nullptr;
    PopupMenu *switchto_pop = nullptr;
    CheckBox *lkeyon_check = nullptr;
    QVector<BevelButton *> Switch_bt;
    QVector<BevelButton *> Preview_bt;

    // Press handlers run on the mouse press, before the control reacts; true consumes the press.
    bool Switch_bt_MouseDown(int index);
    void Switch_bt_Open(int index);
    bool Logobox_MouseDown(int index);
    bool Preview_bt_MouseDown(int index);
    void AutoOnOff_Open();
    bool DskOnOff_MouseDown();
    bool LogoOnOff_MouseDown();
    bool GPIBox_MouseDown(int index);
    void CleatautoList_bt_Action();
    void switchfrom_pop_Change();
    void switchto_pop_Change();
    bool lkeyon_check_MouseDown();
    void Event_Open();
    void Event_Close();

    // Shows the queue's head and refills the event list from the queue.
    void refreshevents();
    // Program button n - 1 down, the others up; all up when n is outside 1 to 12.
    void setswitcherbt(int n);
    // The same on the preview buttons.
    void setpreviewbt(int n);
    // Logobox(n - 1) ticked when state is 1, else cleared; n outside 1 to 10 changes nothing.
    void setlogobt(int n, int state);
    // Shows the module's link and device state (the panel's opening state).
    void setinitialvalues();
    // GPIBox(n - 1), the box captioned "GPI n", the same way.
    void setgpibt(int n, int state);
    // Captions of the program buttons from the switcher labels.
    void refreshlabels();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class SharedInstance<autowin>;
    autowin();
    // Once it is the shared instance: the engine's count goes to it, and it opens.
    void openShared();
    void CreateControls();
    // Runs handler(index) on a left press of each control; a true answer consumes the press.
    template <typename T> void onPress(const QVector<T *> &controls, bool (autowin::*handler)(int));

    QHash<QObject *, std::function<bool()>> m_pressHandlers;
};
