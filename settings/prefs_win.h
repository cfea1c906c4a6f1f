#pragma once

#include "platform/Controls.h"
#include "platform/SharedInstance.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QSlider;
class QTabWidget;
class QTableWidget;

// The "Preferences" dialog: the content roots, the grid's text size, the background colour, the
// output level, the audio meters, the retry window, format validation, the as-run format, the
// relay bus, the automation link and the switcher labels. It keeps no data of its own: getsettings
// copies the module properties into the controls, putsettings copies them back, stores each under
// its preference key (in a fixed order), applies what acts on the main window and the links and
// writes the preferences file. One shared instance; closing it destroys it, so each opening starts
// from the controls' first values.
class prefs_win : public QDialog, public SharedInstance<prefs_win>
{
    Q_OBJECT

public:
    // The shared instance (get(), exists(), destroy()): made (hidden) on first use.
    using SharedInstance::destroy;

    // Fills every control from the module properties.
    void getsettings();
    // Applies the controls, stores them and writes the preferences file, then closes the dialog.
    // A peer address or port of a link switched on that is not one is said in a message box, the
    // page that holds it is brought forward, and nothing is applied (false).
    bool putsettings();

    // Control handlers.
    void BevelButton1_Action();
    void audioslide_ValueChanged();
    void BevelButton2_Action();
    // The operator ticked or cleared "On": ticking it warns that a restart is needed.
    void autooncheck_Action();
    void SWlabels_list1_Open();
    bool bkgndrect_MouseDown(int x, int y);
    void PushButton1_Action();
    void PushButton2_Action();

    // Controls. The pages of TabPanel1: 0 "Content Folders", 1 "General", 2 "Logging", 3 "Relay",
    // 4 "Automation", 5 "Switcher Labels".
    QTabWidget *TabPanel1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    BevelButton *BevelButton1 = nullptr;
    StaticText *basepathed = nullptr;
    QFrame *Separator2 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    BevelButton *BevelButton2 = nullptr;
    StaticText *schedpathed = nullptr;
    StaticText *StaticText7 = nullptr;
    PopupMenu *fontpop = nullptr;
    StaticText *StaticText18 = nullptr;
    Rectangle *bkgndrect = nullptr;
    QFrame *Separator3 = nullptr;
    StaticText *StaticText9 = nullptr;
    CheckBox *showaudioed = nullptr;
    StaticText *StaticText6 = nullptr;
    QSlider *audioslide = nullptr; // 0 to 255; the program movie's volume (256 = unity)
    StaticText *audioed = nullptr;
    QFrame *Separator4 = nullptr;
    StaticText *StaticText4 = nullptr;
    QLineEdit *syncbufed = nullptr;
    StaticText *StaticText5 = nullptr;
    QFrame *Separator5 = nullptr;
    CheckBox *valformatcheck = nullptr;
    StaticText *StaticText10 = nullptr;
    PopupMenu *asrunpop = nullptr;
    StaticText *StaticText8 = nullptr;
    CheckBox *userelayed = nullptr;
    CheckBox *usesync = nullptr;
    StaticText *StaticText1 = nullptr;
    QLineEdit *relayiped = nullptr;
    StaticText *StaticText3 = nullptr;
    QLineEdit *workstationed = nullptr;
    StaticText *StaticText12 = nullptr;
    CheckBox *autooncheck = nullptr;
    StaticText *StaticText17 = nullptr;
    CheckBox *usevidcountdowncheck = nullptr;
    StaticText *StaticText11 = nullptr;
    QLineEdit *channeled = nullptr; // one decimal digit
    StaticText *StaticText13 = nullptr;
    QLineEdit *autoadressed = nullptr;
    StaticText *StaticText14 = nullptr;
    QLineEdit *autoported = nullptr;
    StaticText *StaticText16 = nullptr;
    PopupMenu *chswpositioned = nullptr; // "1" to "12"
    StaticText *StaticText19 = nullptr;
    QLineEdit *gpioned = nullptr;
    StaticText *StaticText20 = nullptr;
    QLineEdit *gpioffed = nullptr;
    QTableWidget *SWlabels_list1 = nullptr; // "#" and "Label"; the labels are edited in place
    QPushButton *PushButton1 = nullptr;     // OK
    QPushButton *PushButton2 = nullptr;     // Cancel

    // Escape: the same as Cancel.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class SharedInstance<prefs_win>;
    prefs_win();
    void CreatePages();
    void CreateGeneralPage(QWidget *page);
    void CreateLinkPages(QWidget *relay, QWidget *automation);
    // Checks the typed addresses and port of the links switched on; false after saying what is
    // wrong. A link that is off may keep any address until it is switched on.
    bool checkpeers();
    // Closes and discards the dialog: the next get() makes a new one.
    void dismiss();
};
