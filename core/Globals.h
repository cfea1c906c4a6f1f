#pragma once

#include "core/ProgramItems.h"
#include "core/SkipReports.h"
#include "platform/ConsoleRepeats.h"
#include "platform/SharedInstance.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class EditableMovie;
struct ClipLookup;
class Movie;
class VideoOut;
class VidIdleC;
class mylogthread;
class myappend;

// The program's shared state: one object for the whole process, reached through Globals::get().
// Every property starts at its type's empty value; start-up and the preferences give most of them
// their first values. Text properties are compared without regard to letter case.
// Everything here is used from the main thread only (cooperative threads run there too).
class Globals : public SharedInstance<Globals>
{
public:
    // The one accessor of the module is get(); tests replace the module by a fresh one (reset()).

    // ---- Playback and control state ----
    QString videostate; // "STOPPED", "PLAYING" or "PAUSED"
    QString curmode;    // kind of the item on air: "clip", "Clip" or "Live"
    bool pauseatend = false;
    bool instartup = false;
    bool quitting = false;     // doquit has run: the program is ending
    bool quitanswered = false; // the next Quit asks nothing (the close box asked, a signal quits)
    bool autoloading = false;
    bool autowinopen = false;
    bool sync = false;
    bool mydebug = false;

    // ---- Program movie and output ----
    std::shared_ptr<EditableMovie> activemovie;
    std::shared_ptr<VideoOut> m_oVOUT;
    // Frames the output skipped or repeated to keep time, told at the clock tick.
    SkipReports skipreports;
    double mytimescale = 0;            // frames a second
    int fhour = 0;                     // frames a MINUTE: Int(60 x mytimescale)
    double fps = 0;                    // frame rate of the video standard
    double currentmoviebase = 0;       // frames: first frame of the item on air
    double currentmovieend = 0;        // frames: where the item on air ends
    double startbase = 0;              // frames added to the play position for the back-time
    double secsintoclip = 0;           // whole seconds left in the playlist
    double mytotaltrt = 0;             // seconds: running time of the whole playlist
    int starttrackcount = 0;           // tracks of the bars clip
    std::shared_ptr<Movie> blackblock; // live filler of the current standard
    std::shared_ptr<Movie> countdown;  // countdown clip of the current standard

    // ---- Next item ----
    QString nextthingtype; // "Clip" or "Live"
    QString nextmoviename;
    double nextmoviebase = 0; // frames
    // The items appended that have not gone on air yet.
    ProgramItems programitems;

    // ---- As-run bookkeeping and logging ----
    QDateTime log_cdt;
    QDateTime log_ldt;
    QString log_lname;
    QByteArray blanklogerror; // ten bytes of 255: the tail of a "Sony" record
    QString asrunformat;
    QDateTime globalcurtime;
    QString myapppath;       // the application folder
    QString myrunlog;        // Logs/AsRun
    QString mycommerciallog; // Logs/Commercials
    QString mydebuglog;      // Logs/Debug
    QString myerrorlog;      // Logs/Errors
    QDateTime mydate;        // moment of the last debugconsole or dodiserror
    QByteArray asrunbuffer;  // records waiting for the as-run writer

    // ---- Threads ----
    std::shared_ptr<VidIdleC> mydvidle;
    std::shared_ptr<mylogthread> logthread;
    std::shared_ptr<myappend> anappend;

    // ---- Preferences mirrors ----
    QString channelid;
    QString mymac;         // this workstation's id on the relay bus
    QString mybasepath;    // clip root
    QString schedbasepath; // schedule root
    QString outdevicename;
    QString outdeviceformat;
    QString outaudiodevice; // the Screen output's audio device; empty: the system's default
    QString videostandard;  // "PAL" or "NTSC"
    QString vidformat;
    bool valformat = false;
    int gridfontsize = 0;
    QColor backgroundcolor;
    bool mirrorvid = false;
    bool showaudio = false;
    int syncbuffer = 0; // ticks of 1/60 s
    int initaudiolevel = 0;
    QString relayip;
    bool userelay = false;
    bool usesyncstart = false;

    // ---- Schedules and browser ----
    QString curschedday;
    QString curschedtime;
    QString curfile; // the schedule the playlist came from (loaded or saved as); Save writes it
    QString myschedprefs; // line 0 of the loaded schedule, kept whole
    int lastbrowserpop = 0;
    int myitemcounter = 0;
    // Where the operator last left the error display's frame, once moved: the next one opens there.
    std::optional<QPoint> errordisplayplace;

    // ---- Relay ----
    QByteArray myrelaybuffer;

    // ---- Relay (sync/Globals_relay.cpp) ----
    // Sends one relay line, given without its LF, while sync is on. With no connection the line is
    // dropped and the reconnect timer armed. CR and LF in the line go out as blanks.
    void relay(const QString &line);
    // Sends "AIR" TAB channel id TAB workstation id TAB command [TAB argument ...] through relay,
    // each field with its TAB, CR and LF turned into blanks.
    void relayNotice(const QString &command, const QStringList &arguments = {});
    // Cuts myrelaybuffer into LF-ended lines and passes each to docommand while sync is on.
    void parserelay();
    // Obeys one received relay line (without its LF) as the command set of the bus says.
    void docommand(const QString &line);
    bool relayparsing = false;    // parserelay is running: a nested call leaves the lines to it
    bool relaydiscarding = false; // the line being received outgrew the buffer: dropped to its LF
    // A "LOAD" is reading its schedule: the lines after it wait in the buffer until it is in.
    bool relayheld = false;
    bool relaybacklogreported = false; // the server stopped reading and that was reported
    // Sees every line handed to relay(), whether it goes out or not (tests, the day benchmark).
    std::function<void(const QString &line)> relaywatch;
    // ---- Playout: loading, engine, as-run log, item ids ----
    // A new item id: prefix, the local date and time as MMDDYYYYHHMMSS, and a six-digit counter
    // that runs 1 .. 100000, then 0 again.
    QString getitemid(const QString &prefix);
    // Builds one as-run record in the format of asrunformat and queues it for the as-run writer.
    // An invalid start means now. The record names the clip as the relay does (RelayBus::field).
    void
    genasrun(const QDateTime &start, double seconds, const QString &name, const QString &status);
    // The length of an as-run record from start to end: its own length in seconds, to the nearest
    // whole second (a 7-frame item is 0 s, a 2.97 s one 3 s); 0 without a start.
    static double asrunseconds(const QDateTime &start, const QDateTime &end);
    // HH:MM:SS, 24-hour.
    static QString twentyfourtimestring(const QDateTime &d);
    // DD/MM/YYYY.
    static QString eurodatestring(const QDateTime &d);
    // As-run bookkeeping. log_lname and log_ldt are the item on air whose record is still to be
    // written (empty once it is written: at its end, or when a stop or a switch cuts it off);
    // log_cdt is the start of the newest segment. The engine books each item at its end.
    // As-run name and length (seconds) of the newest appended item.
    QString log_cname;
    double log_cdur = 0;
    // The item on air has been paused at its end.
    bool pauseendflag = false;
    // Frames played of the item on air at the last clock update, and the clock's work value.
    double idletempsec = 0;
    double idletempsec2 = 0;
    // Ticks when a load began and when it ended.
    double t1 = 0;
    double t2 = 0;
    // The clip opened by the current clip load, and its segment in seconds of the clip.
    std::shared_ptr<Movie> aptempmovie;
    double apinpoint = 0;
    double apoutpoint = 0;
    // The append thread has finished its append.
    bool doneappending = false;
    // The clock's minute text at the last minute change.
    QString lasttime;

    // ---- Program movie (core/Window1_output.cpp / platform/media) ----
    // Removes the program movie's tracks beyond the bars clip's (starttrackcount). Only the track
    // list changes: appended content stays, and with no bars clip at the head nothing is removed.
    void deleteextratracks();

    // ---- Support clips (library/Globals_supportclips.cpp) ----
    // Makes the support folder (Documents/TAVRODV) and builds every support clip missing there.
    void checkonclips();
    // Builds the live filler (60 s of black) of standard ("PAL", otherwise NTSC) into file.
    void makeblackmovie(const QString &file, const QString &standard);
    // Builds the countdown clip (10 s counting down from 10) of standard into file.
    void makecountdown(const QString &file, const QString &standard);

    // ---- Clip checks and movie descriptions (library/Globals_clipcheck.cpp) ----
    // The format text of a movie: its video family ("DV PAL", "DV/PRO NTSC", "DVCPRO PAL", "NON DV"
    // or "Video Error"), a blank, and its sound part ("16bit 48000k" or "Sound Error"); the last
    // track of each kind decides. "" for no movie.
    static QString getinfo(const Movie *movie);
    // Looks up the clip of playlist row `row` and writes its status code into column 7 ("0" not
    // found, "1" found, "2" live) when the code changed. False (with the reason) when the check
    // could not be made (no clip root for a relative location); column 7 then stays as it was.
    // A check of many rows passes its lookup, so that each folder is listed once for all of them
    // and a pass is never held by a large folder: when the lookup is left unfinished, nothing is
    // written or reported, and the row is checked again at the next pass.
    [[nodiscard]] bool scanafile(int row, QString *error = nullptr, ClipLookup *lookup = nullptr);

    // ---- Reporting ----
    // Reports an operator error in the error display window: newest first, at most 99 rows.
    void dodiserror(const QString &message);
    // Writes one line to the system console: the long time, a blank, the text. The same text
    // again and again is written kConsoleRepeatsShown times, then counted: "... repeated n times"
    // follows when another line comes, or once a minute while it goes on. Lines of one kind that
    // come more than ConsoleRepeats::kPerSecond times a second are counted too (ConsoleRepeats).
    static constexpr int kConsoleRepeatsShown = 10;
    void debugconsole(const QString &text);
    // The same for a line of a fixed part, its kind, and a detail that varies (a peer's line, an
    // address): a flood of one kind is counted whatever its details.
    void debugconsole(const QString &kind, const QString &detail);
    // The display time MM:SS.t of a frame count of the program movie: its seconds as the list
    // shows seconds (RowTimes::secondstodistime), minutes, seconds and tenths cut.
    QString framestodistime(double frames) const;
    // The seconds a frame count of the program movie lasts, at the standard's exact rate (whole
    // frames; 0 before the standard is set).
    double secondsOfFrames(double frames) const;
    // The frames of the program movie that a length in seconds (a running time of the list)
    // lasts, at the standard's exact rate, to the nearest frame (0 before the standard is set).
    qint64 framesOfSeconds(double seconds) const;

    // Stops playout before the application quits: the stop state, and the main window's player.
    // From then on the program is quitting: windows that close go without a question.
    void doquit();

private:
    // Writes the count of console lines left out, if any.
    void flushconsolerepeats();

    // Writes one console line as it is.
    void writeconsole(const QString &text);

    ConsoleRepeats m_consoleKinds{[this](const QString &text) { writeconsole(text); }};
    QString m_consoleLast;
    int m_consoleSame = 0;       // times m_consoleLast came in a row
    int m_consoleOmitted = 0;    // of them, not written
    qint64 m_consoleCountMs = 0; // when the count of lines left out began
};
