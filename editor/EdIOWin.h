#pragma once

#include "platform/Controls.h"
#include "platform/SharedInstance.h"
#include "platform/Timer.h"
#include "platform/media/PreviewPlayer.h"

#include <QDialog>
#include <QVector>

#include <memory>

class EditableMovie;
class MoviePlayer;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QStackedWidget;
class SuperMovSlider;
class audiometer;

// The item editor "Item Settings": edits one playlist row (a clip's in and out points on a scratch
// copy of the clip, its level, a live event's duration and the row's automation string) and writes
// it back on OK. A dialog that leaves the main window usable: Return is OK, Escape and the close
// box are Cancel. One shared instance (EdIOWin::get()); closing it ends the instance.
// Times here are frames of the scratch movie, whose time scale is the video standard's frames a
// second; the grid keeps seconds.
class EdIOWin : public QDialog, public SharedInstance<EdIOWin>
{
    Q_OBJECT

public:
    // The shared editor (get(), exists(), destroy()), made and shown on first use.
    using SharedInstance::destroy;

    // ---- Loading ----
    void loadforedit(int row);
    // Marks the in-out range on the scratch movie and shows the points, their span and the time.
    void updatetimes();

    // ---- Writing back ----
    // Writes the item's own columns (points, level and duration; or the live duration) into the
    // row loaded, and recomputes the running times from the row before it.
    void setnewiopoints();

    // ---- Automation string ----
    void getautomation(int row);
    // Overwrites the working copy from position pos (from 1) with value.
    void setautostring(int pos, const QString &value);
    // Writes the working copy into column 13 of the row loaded and rebuilds its automation cells.
    void setautostring();

    // ---- Events ----
    void sourceed_Change();
    // The check boxes act once a click has changed them, on the state they then show.
    void DSKKeyOnOFF_Action();
    void LogoKeyOnOff_Action();
    void autodelayed_TextChange();
    void autodelayed_LostFocus();
    void LogoCheck_Action(int index);
    void GPICheck_Action(int index);
    void MoviePlayer1_Stop();
    void MoviePlayer1_Play();
    void BevelButton1_Action();
    void BevelButton2_Action();
    void BevelButton3_Action();
    void BevelButton4_Action();
    void volscroll_ValueChanged();
    void BevelButton5_Action();
    void updateeq_Action();
    void MyController_ValueChanged();
    void BevelButton6_Action();
    void BevelButton7_Action();
    void BevelButton8_Action();
    void EdIOOK_bt_Action();
    void EdIOOK_bt_Open();
    void EdIOCancel_bt_Action();

    // ---- Properties ----
    int rownumber = 0;
    double inpoint = 0;  // frames of the scratch movie
    double outpoint = 0; // frames of the scratch movie
    std::shared_ptr<EditableMovie> myedmovie;
    // Plays the clip of the scratch movie in MoviePlayer1, in the scratch movie's frames: its
    // position is the scratch movie's current time.
    PreviewPlayer preview;
    QString autostring; // working copy of the row's automation string (38 digits)
    QString edittype;   // "Clip" or "Live"

    // The scratch movie's file name, in the application folder.
    static constexpr const char *kScratchName = "TAVRODVEditTemp.mov";

    // ---- Controls ----
    QGroupBox *autogroup = nullptr;
    PopupMenu *sourceed = nullptr;
    StaticText *StaticText1 = nullptr;
    CheckBox *DSKKeyOnOFF = nullptr;
    CheckBox *LogoKeyOnOff = nullptr;
    QLineEdit *autodelayed = nullptr;
    StaticText *StaticText2 = nullptr;
    StaticText *StaticText3 = nullptr;
    QVector<CheckBox *> LogoCheck;
    QVector<CheckBox *> GPICheck;
    QStackedWidget *PagePanel1 = nullptr;
    MoviePlayer *MoviePlayer1 = nullptr;
    BevelButton *BevelButton1 = nullptr;
    BevelButton *BevelButton2 = nullptr;
    BevelButton *BevelButton3 = nullptr;
    BevelButton *BevelButton4 = nullptr;
    StaticText *inpoint_dis = nullptr;
    StaticText *outpoint_dis = nullptr;
    QFrame *Separator1 = nullptr;
    StaticText *eddur_dis = nullptr;
    StaticText *edcur_dis = nullptr;
    audiometer *iometer = nullptr;
    QScrollBar *volscroll = nullptr;
    StaticText *vol_dis = nullptr;
    BevelButton *BevelButton5 = nullptr;
    Timer updateeq;
    SuperMovSlider *MyController = nullptr;
    BevelButton *BevelButton6 = nullptr;
    BevelButton *BevelButton7 = nullptr;
    BevelButton *BevelButton8 = nullptr;
    QVector<QRadioButton *> LiveTypeBT;
    StaticText *StaticText4 = nullptr;
    StaticText *StaticText5 = nullptr;
    QLineEdit *livedur_ed = nullptr;
    QPushButton *EdIOOK_bt = nullptr;
    QPushButton *EdIOCancel_bt = nullptr;
    StaticText *autostringdis = nullptr;

    // Escape and the close box: Cancel.
    void reject() override;

private:
    friend class SharedInstance<EdIOWin>;
    EdIOWin();

    // Once it is the shared instance: shown.
    void openShared() { show(); }

    void CreateControls();
    void CreateAutomationGroup();
    void BindEvents();
    // The clip steps of loading; false when the clip file was not found.
    bool loadclip(int row);
    // The row that holds the item loaded, or -1 when it has left the playlist.
    int editedrow() const;
    // Frames a second of the program movie (the grid's seconds become frames with it); 0 if none.
    static int programtimescale();
    void showcurrenttime();
    // Sizes the preview for a picture of size, within the preview's box.
    void showpicturesize(QSize size);
    // Ends the editor: hidden now, destroyed on the next pass of the event loop.
    void dismiss();
    void setpoint(double &point, double &mark);
    void gotopoint(double point);

    // The item id of the row loaded: OK writes to the row that still holds it.
    QString m_itemid;
    // The clip loaded into the scratch movie, so OK has points and a level of this item to write.
    bool m_cliploaded = false;
};
