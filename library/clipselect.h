#pragma once

#include "library/ClipNameFit.h"
#include "platform/Controls.h"
#include "platform/SharedInstance.h"
#include "platform/media/PreviewPlayer.h"

#include <QVector>
#include <QWidget>

class CGridSort;
class MoviePlayer;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class SuperMovSlider;

// The clip browser: a drawer beside the main window from which the operator picks clips of a source
// folder (page 0) and live events (page 1) for the playlist. One shared instance
// (clipselect::get()); its close button destroys it, so the next use starts from the design
// settings again.
class clipselect : public QWidget, public SharedInstance<clipselect>
{
public:
    // The shared browser (get(), exists(), destroy()), made on first use; tests destroy it.
    using SharedInstance::destroy;

    // Shows the browser as a drawer at the left edge of parent (at its right edge when the screen
    // has no room on the left).
    void ShowWithin(QWidget *parent);

    // ---- Source folders and listing ----
    // Rebuilds the source-folder pop-up from the clip root and selects (so lists) the first one.
    void scanbase();
    // Lists the files of the selected source folder into filelist, sorted by name.
    void refreshdirectory();
    // Points the browser at a playlist row's clip: its source folder (letter case ignored) and the
    // file of that name in it.
    void selectfromrunning(const QString &folder, const QString &name);

    // What the name column shows of the name in row (from 1): whole, or shortened to what tells
    // it from the other names listed, in the column's width.
    QString shownName(int row);

    // ---- Preview and format check ----
    // Whether format (a Globals::getinfo text) is the station's format; on a mismatch shows the
    // "Incorrect Clip Format" dialog. Enables the four clip insert buttons on a match, disables
    // them on a mismatch.
    bool checkinfo(const QString &fileName, const QString &format);

    // ---- Insertion ----
    // Inserts one live event of the live page's type, duration and source, after the playlist's
    // selected row, or at its end when atEnd.
    void insertlive(bool atEnd);

    // ---- Events ----
    void Event_Open();
    bool Event_MouseDown(int x, int y);
    void sourcefolderpop_Change();
    void BevelButton4_Action();
    void filelist_Open();
    void filelist_SelectionChanged();
    void filelist_CellDblClick(int x, int y, int column, int row);
    void clippreview_Stop();
    void previewcontrol_ValueChanged();
    bool Canvas1_MouseDown(int x, int y);
    void BevelButton1_Action();
    void BevelButton3_Action();
    void PushButton1_Action();
    void PushButton2_Action();
    void InsertLive_BT_Action();
    void InsertLiveEnd_BT_Action();
    void LiveInsertType_bt_Action(int index);
    void LiveSrc_pop_Open();
    void clips_bt_Action();
    void Live_bt_Action();
    bool Canvas2_MouseDown(int x, int y);
    void Canvas2_MouseEnter();
    void Canvas2_MouseExit();

    // ---- Properties ----
    bool addingfiles = false; // filelist is being filled: its selection is not acted on
    QString currentdirectory; // the source folder listed last (absolute path)
    QString currentfile;      // the clip of the first selected row; empty until one is chosen
    PreviewPlayer preview;    // plays the clip in clippreview

    // ---- Controls ----
    QStackedWidget *TabPanel1 = nullptr;
    PopupMenu *sourcefolderpop = nullptr;
    MoviePlayer *clippreview = nullptr;
    BevelButton *BevelButton1 = nullptr;
    BevelButton *BevelButton3 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton2 = nullptr;
    BevelButton *BevelButton4 = nullptr;
    CGridSort *filelist = nullptr;
    SuperMovSlider *previewcontrol = nullptr;
    Canvas *Canvas1 = nullptr;
    StaticText *codecinfo = nullptr;
    BevelButton *InsertLive_BT = nullptr;
    BevelButton *InsertLiveEnd_BT = nullptr;
    QVector<QRadioButton *> LiveInsertType_bt;
    QLineEdit *LiveDur_ed = nullptr;
    StaticText *StaticText1 = nullptr;
    StaticText *StaticText2 = nullptr;
    StaticText *StaticText3 = nullptr;
    PopupMenu *LiveSrc_pop = nullptr;
    BevelButton *clips_bt = nullptr;
    BevelButton *Live_bt = nullptr;
    Canvas *Canvas2 = nullptr;

    static constexpr int kDesignWidth = 236;
    static constexpr int kDesignHeight = 463;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class SharedInstance<clipselect>;
    clipselect();

    // Once it is the shared instance: opened.
    void openShared() { Event_Open(); }

    void CreateControls();
    void setKeyboardOrder();
    void BindEvents();
    // Adds the clips of filelist (all rows, or the selected ones) after the playlist's selection or
    // at its end, in the grid's order.
    void insertclips(bool selectedOnly, bool atEnd);
    void setInsertButtonsEnabled(bool enabled);
    void clearpreview();
    // Moves the browser to its side of parent.
    void placeBeside(QWidget *parent);
    // Widens the browser, as far as its largest width and the screen beside the main window allow,
    // until every name of the listing shows whole.
    void widenForNames();

    ClipNameFit m_names; // how filelist shows the names it lists
};
