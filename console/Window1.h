#pragma once

#include "platform/Controls.h"
#include "platform/SharedInstance.h"
#include "platform/Timer.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class CustomCellListbox;
struct ProgramItem;
class Colorbar;
class audiometer;
class MoviePlayer;
class Movie;
class QAction;
class QPainter;
struct NewItem;
class ScheduleReaderQueue;

// The operator's console: the monitor, transport, clocks, schedule panel, playlist grid, timers and
// sockets. One shared instance (Window1::get()). Its members are defined in the folder of the
// subsystem they serve; each section below names its file.
class Window1 : public QMainWindow, public SharedInstance<Window1>
{
    Q_OBJECT

public:
    // The shared instance (get(), exists(), destroy()): made (hidden) on first use.
    using SharedInstance::destroy;

    // ---- console/Window1.cpp: building the window, its events, column sizing ----
    void Event_Open();
    void Event_Close();
    // Refits the name column to the window's width when automation is off.
    void Event_Resized();
    void Event_Resizing();
    // A press on the window's own surface: handled, with no effect.
    bool Event_MouseDown(int x, int y);
    // A key no control took: not handled.
    bool Event_KeyDown(const QString &key);
    // Column widths from the grid's text size and the automation mode.
    void sizecolumns();
    // "Clip Name (n items)" in the heading of the name column.
    void Showclipcount();

    // The playlist grid's events.
    void CSchedList_Open();
    void CSchedList_Change();
    bool CSchedList_KeyDown(const QString &key);
    bool CSchedList_HeaderPressed(int column);
    bool CSchedList_DragRow(int row);
    bool CSchedList_DragReorderRows(int newPosition, int parentRow);
    void CSchedList_DropObject(int action);
    void CSchedList_DoubleClick();
    bool CSchedList_CellClick(int row, int column, int x, int y);
    bool CSchedList_CellTextPaint(QPainter &g, QSize size, int row, int column, int x, int y);
    // The list-edit buttons that only hand over to a row operation.
    void cscheddelete_Action();
    void cSchedUp_Action();
    void cSchedDwn_Action();

    // Properties, in declared order.
    int maxtime = 0;
    int curtime = 0;
    QString autofilename;
    QString nextfile;
    bool oktogo = false;
    bool isgoing = false;
    int currow = 0;
    int videodatarate = 0;
    int mydragrow = 0;
    QString cschedfolderitem; // the schedule file loaded last; empty when none
    int mynewposition = 0;
    bool autoloadflag = false;
    QString nextfilename;
    QString curid;

    // Controls.
    Rectangle *Rectangle1 = nullptr;
    MoviePlayer *MoviePlayer1 = nullptr;
    Placard *Placard2 = nullptr;
    StaticText *TotalSchedTime = nullptr;
    BevelButton *cschedadd = nullptr;
    BevelButton *cscheddelete = nullptr;
    BevelButton *cSchedUp = nullptr;
    BevelButton *cSchedDwn = nullptr;
    StaticText *backtime_lbl = nullptr;
    StaticText *curschedule_lbl = nullptr;
    StaticText *Showends_lbl = nullptr;
    StaticText *StaticText2 = nullptr;
    StaticText *StaticText3 = nullptr;
    StaticText *StaticText4 = nullptr;
    BevelButton *BevelButton1 = nullptr;
    Timer checktime;
    BevelButton *OpenSched_bt = nullptr;
    Canvas *cschededitio = nullptr;
    Placard *Placard1 = nullptr;
    StaticText *ctime_lbl = nullptr;
    StaticText *mtime_lbl = nullptr;
    StaticText *current_lbl = nullptr;
    StaticText *LastDelay = nullptr;
    Timer recon;
    TCPSocket *relaysock = nullptr;
    CheckBox *Autotight_bt = nullptr;
    StaticText *StaticText1 = nullptr;
    CheckBox *Loop_bt = nullptr;
    CheckBox *Autoscroll_bt = nullptr;
    CheckBox *Automode_bt = nullptr;
    PopupMenu *noschedpop = nullptr;
    StaticText *whenno = nullptr;
    StaticText *StaticText5 = nullptr;
    StaticText *StaticText6 = nullptr;
    StaticText *StaticText7 = nullptr;
    Colorbar *playprogress = nullptr;
    PopupMenu *ModePop = nullptr;
    Canvas *ramp_pct = nullptr;
    audiometer *audiometerdis = nullptr;
    StaticText *dtime_lbl = nullptr;
    Canvas *Canvas1 = nullptr;
    Canvas *Canvas2 = nullptr;
    Rectangle *relaydis = nullptr;
    CheckBox *syncbt = nullptr;
    CheckBox *Catchupbt = nullptr;
    StaticText *numtracks = nullptr;
    StaticText *curiddis = nullptr;
    BevelButton *PLay_bt = nullptr;
    BevelButton *PAUSE_BT = nullptr;
    BevelButton *STOP_BT = nullptr;
    Timer dumbassquittimer;
    BevelButton *Jump_bt = nullptr;
    BevelButton *Jpause_bt = nullptr;
    BevelButton *Pauseend_bt = nullptr;
    CustomCellListbox *CSchedList = nullptr;
    StaticText *BigFilePath_lbl = nullptr;
    TCPSocket *autosocket = nullptr;
    Timer reconauto;

    // ---- core/Window1_startup.cpp: start-up and quitting ----
    void startup();
    void dumbassquittimer_Action();

    // ---- core/Window1_prefs.cpp: preferences ----
    void loadprefs();
    void saveprefs();

    // ---- core/Window1_output.cpp: output device and program movie ----
    void initdvout();
    // Tells frames the output skipped or repeated to keep time, and breaks in its sound, since the
    // last tick (SkipReports): each incident on the console, and on air at most one error-display
    // line a minute of each.
    void reportskippedframes();
    // The same with the output's counts of frames skipped and repeated and of breaks so far.
    void reportskippedframes(qint64 skipped, qint64 repeated, qint64 breaks = 0);
    void setvideostandard(const QString &standard);
    void sizemovieplayer();
    void SetMovieSoundOutputComponent(Movie *m, int component);
    void MoviePlayer1_Open();
    void MoviePlayer1_Play();
    // Shows the output-device dialog (not modal) when the saved device or mode is not installed.
    // Unset, the set-up opens a new Window2 that lists the outputs; tests set their own.
    std::function<void()> showOutputDeviceDialog;
    // The main window's menu item of that name (MenuPAL, MenuNTSC, MenuMirrorVideo), or nullptr.
    QAction *menuItem(const QString &name) const;

    // ---- core/Window1_playout.cpp: the playout controller ----
    void doplay(int row, bool startEngine, bool cueing);
    void dostop();
    void dopause(bool pause);
    void docue();
    void dostartplay(bool cueing);
    // Shows the time of day seconds from now (when the list will end) in Showends_lbl.
    void updateshowend(double seconds);
    // With playout stopped, the list's clocks show the list as PLAY would start it now, from the
    // selected row (the first when none): Countdown what it has to play, Show Ends when that ends.
    void showstoppedclocks();
    // Playout stands still: stopped, with no engine winding down and no start's load on its way.
    bool playoutatrest() const;
    // The same starts with a continuation, run once the first item's load has ended and playout
    // is set going, with how the load ended (NotLoaded also when there was no item); a start made
    // after it drops it.
    enum class LoadResult { Loaded, NotLoaded, Cancelled };
    using Then = std::function<void(LoadResult)>;
    void dostartplaythen(bool cueing, Then then);
    void doplaythen(int row, bool startEngine, bool cueing, Then then);
    // Starts the engine, or has the running one take over the new start: at most one engine runs.
    void startengine();
    bool engineRunning() const;
    // Before the program movie is cut, or its rest skipped: what has gone on air is taken over,
    // and what was appended behind never goes on air.
    void skipprogram();
    // Rows of the pass on air that will not play (a row that could not be loaded, an item cut
    // out at its turn) leave its time at once: from now Countdown and Show Ends count without
    // their frames.
    void passover(qint64 frames);
    // Seconds of the list still to play, as the back-time counts them: what is left of the item
    // on air and the rows after it that were not passed over (before the first item of a start
    // goes on air: the row chosen and the rows after it).
    double secondsleft() const;
    // A row's length in frames, its seconds made frames as its load makes them (0 for no row);
    // the frames of rows from to before to, which the list counts its time in.
    qint64 rowframes(int row) const;
    qint64 listframes(int from, int to) const;
    // The frames of every row, worked out again only when the list's running time, its rows or
    // the standard change: the back-time and Show Ends read them at every pass.
    qint64 listlength() const;
    // The item id of the row on air; empty before a start's first item goes on air.
    QString onairid;
    // The marks follow the frame that goes out. At an item change the new row is marked "➤"
    // and the row that was on air "✔", with the rows the list passed over to reach the new one
    // (a hold, a row that did not load); a new pass through a looped list starts with no marks.
    // Returns the new row (-1 when no row holds the item any more).
    int markonair(const QString &itemId, int row, bool newPass);
    // The list has played out: the row that was on air, and the rows after it, are marked "✔".
    void markplayedout();
    // Counts starts and stops of playout, so a wait can tell that the operator acted.
    quint64 playgeneration = 0;

    // ---- core/Window1_loading.cpp: choosing and loading the next item ----
    void getnextfile();
    // The row of the item id itemId (letter case ignored); row when there is no id, notFound when
    // no row holds it.
    int findrow(const QString &itemId, int row, int notFound = -1) const;
    // How a load ends: Loaded (a clip segment or a timed live fill was appended), NotLoaded, or
    // Cancelled (a newer load or a cut of the program movie took its place).
    using LoadDone = std::function<void(LoadResult)>;
    // Appends the next item; done hears the outcome once, at once or from a later pass of the
    // append thread. A new load cancels the one in flight.
    void loadfile(const QString &file,
                  const QString &name,
                  double inPoint,
                  double outPoint,
                  bool isLive,
                  int liveSeconds,
                  LoadDone done);
    // When automation is on, queues the automation events of row, whose load has just ended with
    // result, timed from the item's first frame in the program movie; a hold, which appends
    // nothing, begins at the end of the program movie, where playout pauses for it. A row that
    // could not be loaded never airs: it queues nothing.
    void queueautomation(int row, LoadResult result);
    // A clip load is in flight: its item is not in the program movie yet.
    bool loadinflight() const;
    void cancelload();
    void asrunbookkeeping(double lengthSeconds);
    // Books the item on air, with its time on air up to end (invalid: now), unless it is booked
    // already: the item cut off by a stop or a quit ("ERR"), the last item of a list ("OK").
    void bookitemonair(const QString &status, const QDateTime &end = QDateTime());
    // bookitemonair("ERR"): a stop or a quit cuts the item on air off.
    void bookcutoff();
    // Loads in a row that appended nothing (a row that failed, a hold): as many as the list has
    // rows, and nothing in it can be played.
    int failedloads = 0;
    // The live form of loadfile: a timed event's filler (item, as it goes on air), or a hold; true
    // when filler was appended.
    bool loadlive(const QString &file, int liveSeconds, ProgramItem item);

    // ---- core/Window1_transport.cpp: transport buttons, mode boxes and the clock timer ----
    void checktime_Action();
    bool PLay_bt_MouseDown(int x, int y);
    bool PAUSE_BT_MouseDown(int x, int y);
    bool STOP_BT_MouseDown(int x, int y);
    bool Jump_bt_MouseDown(int x, int y);
    bool Jpause_bt_MouseDown(int x, int y);
    bool Pauseend_bt_MouseDown(int x, int y);
    bool Loop_bt_MouseDown(int x, int y);
    bool Automode_bt_MouseDown(int x, int y);
    void syncbt_Action();
    void Autotight_bt_Action();

    // ---- schedule/Window1_rows.cpp: playlist rows and running times ----
    // Fills an existing row anew from a clip, asking for one when file is empty; a clip that
    // cannot be an item is reported and the row stays as it was.
    void dosetfile(int row, const QString &file);
    // Puts a new row holding item at row, selects it, recomputes the running times from it and
    // counts it in the heading.
    void insertitem(int row, const NewItem &item);
    // A new row at row for a clip, asking for one when file is empty, built whole before it goes
    // in: a cancelled chooser adds nothing, a clip that cannot be an item is reported ("Error
    // Inserting row") and adds nothing. True when the row went in.
    bool insertclip(int row, const QString &file);
    void additup(int fromRow);
    void shiftup(int row);
    void shiftdown(int row);
    QString getfilelength(const QString &file);
    QString framestotc(double frames);
    // Moves a row with its texts from one index to another and rebuilds its automation cells.
    void moveplaylistrow(int from, int to);

    // ---- schedule/Window1_schedule.cpp: schedule files ----
    void OpenSched(const QString &file, bool checkLoop);
    void SaveSched();
    void writesched(const QString &file);
    void setschedprefs();
    void manopensched();
    void saveschedas();
    // OpenSched's work; then runs once the playlist holds the file (read) or the file was missing
    // or refused (not read). Schedules are taken in the order asked: one that reads within one
    // slice is taken before this returns, a longer one is read over later passes of the event
    // loop while the list on air plays on, and is taken (then run) then.
    void openSchedule(const QString &file, std::function<void(bool read)> then = {});
    // Whether a schedule is being read and not yet taken.
    bool scheduleReading() const;
    std::shared_ptr<ScheduleReaderQueue> scheduleReads;

    // ---- schedule/Window1_rowops.cpp: row operations ----
    void doinsertrow();
    void doremoverow();
    void clearchecks(int firstRow);
    void doreload();
    void dosetlive(int row, const QString &type, int seconds, int source);

    // ---- schedule/Window1_autoload.cpp: content roots and the half-hour auto-load ----
    void choosevidbasepath();
    void chooseschedbasepath();
    void autoload();
    QString whatdayisit(int dayOfWeek);

    // ---- sync/Window1_relay.cpp: the relay socket ----
    void recon_Action();
    void relaysock_DataAvailable();
    void relaysock_Error();
    void relaysock_Connected();
    // Connects the relay socket's events to the handlers above; safe to call again.
    void setuprelay();
    // Connects the relay socket to Globals.relayip at relayport (start-up and the timer use it).
    void relayconnect();
    // The relay server's port; tests point it at a hub of their own.
    quint16 relayport = 2115;

    // ---- sync/Window1_automation.cpp: the automation socket ----
    void autosocket_Connected();
    void autosocket_Error();
    void autosocket_DataAvailable();
    void reconauto_Action();
    // Connects the automation socket to Automation.autoaddress at Automation.autoport, dropping
    // whatever the socket held before.
    void autoconnect();

    // ---- console/Window1_menus.cpp: the menu bar's commands ----
    // Binds the handlers below to their items' names; runs once, when the window is built.
    void AddMenuHandlers();
    // Enables the items that do not enable themselves; runs before the menus are used. No item
    // is ever disabled.
    void Event_EnableMenuItems();
    // One handler an item; each returns false (not handled), but _MenuScanItem_Action. The
    // commands act here only: they announce nothing on the relay bus.
    bool _MenuOpenSched_Action();
    bool _MenuSaveSched_Action();
    bool _MenuAbout_Action();
    bool _MenuPAL_Action();
    bool _MenuNTSC_Action();
    bool _MenuInsert_Action();
    bool _MenuDebug_Action();
    bool _MenuChSched_Action();
    bool _FileQuit_Action();
    // True when nothing is on air, or the operator answered "Quit" to "Quit TAVRO DV?".
    bool confirmquit() const;
    // A change that sets the output up anew (its device, the video standard) stops playout: true
    // when nothing is on air, or the operator answered "Stop Playout" to "<change> stops playout.
    // Stop playout now?".
    bool confirmstopfor(const QString &change) const;
    bool _MenuMirrorVideo_Action();
    bool _MenuShiftUp_Action();
    bool _MenuShiftDwn_Action();
    bool _MenuReload_Action();
    bool _MenuPlay_Action();
    bool _MenuCue_Action();
    bool _MenuJump_Action();
    bool _MenuStop_Action();
    bool _MenuPause_Action();
    bool _menupauseend_Action();
    bool _MenuManAdd_Action();
    bool _MenuSaveas_Action();
    bool _MenuSetOutput_Action();
    bool _MenuInteractive_Action();
    bool _MenuPrefs_Action();
    bool _ShowMovieStats_Action();
    bool _MenuScanItem_Action();
    // The items of the window's menu bar by name; separator arrays by index.
    QAction *AutomationMenu() const;
    QAction *mneudumplogoreg() const;
    QAction *ShowAutoWin() const;
    QAction *MenuOptions() const;
    QAction *blank(int index) const;
    QAction *ShowMovieStats() const;
    QAction *MenuDebug() const;
    QAction *MenuRelNotes() const;
    QAction *MenuPrefs() const;
    QAction *MenuInteractive() const;
    QAction *MenuMirrorVideo() const;
    QAction *MenuDV() const;
    QAction *MenuSetOutput() const;
    QAction *MenuDVOpen() const;
    QAction *MenuNTSC() const;
    QAction *MenuPAL() const;
    QAction *MenuControl() const;
    QAction *MenuReload() const;
    QAction *MenuSpacer(int index) const;
    QAction *MenuShiftDwn() const;
    QAction *MenuShiftUp() const;
    QAction *MenuStop() const;
    QAction *menupauseend() const;
    QAction *MenuPause() const;
    QAction *MenuJump() const;
    QAction *MenuCue() const;
    QAction *MenuPlay() const;
    QAction *UntitledMenu0() const;
    QAction *FileQuit() const;
    QAction *Block1(int index) const;
    QAction *MenuScanItem() const;
    QAction *MenuManAdd() const;
    QAction *MenuSaveas() const;
    QAction *MenuSaveSched() const;
    QAction *MenuInsert() const;
    QAction *MenuOpenSched() const;
    QAction *MenuChSched() const;
    QAction *UntitledSeparator() const;
    QAction *menuabout() const;

    // ---- console/Window1_listedit.cpp: the list-edit buttons under the playlist ----
    // "Reload": announces RELOAD on the relay bus, then reloads here.
    void BevelButton1_Action();
    void OpenSched_bt_Action();

    // ---- library/Window1_library.cpp: the clip browser from the main window ----
    // The add button: shows the clip browser with an empty preview, its source folders rebuilt and
    // the folder used last selected again. Pressed from the keyboard, it hands the keyboard to the
    // browser's clip list.
    void cschedadd_Action();
    // An Option (Alt) click on a playlist row: points the browser at the row's clip and shows it.
    void showrowinbrowser(int row);

    // ---- editor/Window1_editor.cpp: the item editor from the main window ----
    // The edit button: opens the item editor on the selected row.
    bool cschededitio_MouseDown(int x, int y);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class SharedInstance<Window1>;
    Window1();
    void CreateControls();
    void CreatePlaylist(QWidget *surface);
    void BindEvents();
    void setKeyboardOrder();
    // Keeps the anchored controls on their edges as the window's surface resizes.
    void anchorControls(const QSize &surface);

    bool m_opened = false;

    // listlength's frames, and what they were worked out from.
    struct ListLength
    {
        double seconds = -1;
        double timeScale = 0;
        int rows = -1;
        qint64 frames = 0;
    };

    mutable ListLength m_listLength;
};
