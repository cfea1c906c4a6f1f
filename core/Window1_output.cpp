/*
 * Rebuilds the output chain: it stops playout on the old program movie, then picks the output
 * device and display mode by name. It creates the video output and a fresh editable program movie
 * at the PAL or NTSC rate, puts the bars clip at its head, and opens the live filler and countdown
 * when automation is on. Only then are the output opened and commenced. Alongside this set-up sit
 * the skipped-frame reports, the video-standard switch (which calls the set-up again), trimming of
 * tracks above the bars clip's, and the monitor's sizing.
 */
#include "console/Window1.h"
#include "console/audiometer.h"
#include "core/Globals.h"
#include "core/Menubar2.h"
#include "core/SameText.h"
#include "library/SupportClips.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Folders.h"
#include "platform/media/EditableMovie.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "settings/Window2.h"
#include "sync/Automation.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {
// The monitor's place in the main window.
constexpr QSize kMonitorSize(360, 288);

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A support clip opened by the output set-up: the live filler or the countdown.
struct SupportClip
{
    QString fileName;       // the name asked for (lower case; found without regard to case)
    QString badPathLine;    // console line when the support folder is missing
    QString missingMessage; // message box when the file is missing
    QString openFailedMessage;
    double minimumSeconds;
    QString shortMessage;
};

// Returns null when the folder is not a directory, the file is missing or it fails to open, and
// each case is reported its own way. The caller then keeps whatever clip it held before.
std::shared_ptr<Movie> openSupportClip(const QString &folder, const SupportClip &clip)
{
    Globals &g = Globals::get();
    if (!QFileInfo(folder).isDir()) {
        g.debugconsole(clip.badPathLine);
        return nullptr;
    }
    const QString path = Folders::findNoCase(folder, clip.fileName);
    if (!QFileInfo::exists(path)) {
        MsgBox(clip.missingMessage);
        return nullptr;
    }
    QString error;
    auto movie = Movie::open(path, &error);
    if (!movie) {
        MsgBox(clip.openFailedMessage);
        g.debugconsole(QStringLiteral("TAVRO DV Error: %1: %2").arg(path, error));
        return nullptr;
    }
    movie->DeleteTimeCodeTracksMBS();
    // A clip shorter than minimumSeconds (60 for the filler, 10 for the countdown, as passed
    // below) only raises a warning and is still returned.
    if (movie->DurationMBS() < clip.minimumSeconds) {
        MsgBox(clip.shortMessage);
    }
    return movie;
}

// The output set-up failed in the video-output layer: it ends there.
void reportVideoException(const QString &message)
{
    MsgBox(QStringLiteral("Error: VideoException") + message);
}

} // namespace

QAction *Window1::menuItem(const QString &name) const
{
    return Menubar2::get().item(name);
}

void Window1::initdvout()
{
    Globals &g = Globals::get();

    // The old program movie goes with this set-up: playout stops as STOP stops it, and what was
    // appended to it never goes on air.
    if (g.activemovie) {
        dostop();
    }
    g.programitems.clear();

    VideoOutComponent component;
    int device = -1;
    // The first device whose name matches case-insensitively wins; device stays -1 when none does,
    // and mode likewise for the display mode.
    for (int i = 0; i < component.flavorcount(); ++i) {
        if (sameText(component.Name(i), g.outdevicename)) {
            device = i;
            break;
        }
    }
    int mode = -1;
    if (device >= 0) {
        for (int m = 0; m < component.NumberOfModes(device); ++m) {
            if (sameText(component.DisplayModeName(device, m), g.outdeviceformat)) {
                mode = m;
                break;
            }
        }
    }
    // When either is not found, a device dialog is shown, then indices are forced to usable ones.
    // For example, device found at 2 but mode unmatched gives device 2, mode 0; nothing found
    // gives 0, 0.
    if (device < 0 || mode < 0) {
        if (showOutputDeviceDialog) {
            showOutputDeviceDialog();
        } else {
            Window2::createListed();
        }
        device = std::max(device, 0);
        mode = 0;
    }
    component.UseDefault(device, mode);
    // The title shows the device and mode the component actually selected, not the names asked
    // for.
    setWindowTitle(
        QStringLiteral("TAVRO DV Player %1 %2 v%3.%4.%5")
            .arg(component.Name(component.selectedDevice()),
                 component.DisplayModeName(component.selectedDevice(), component.selectedMode()))
            .arg(TAVRODV_VERSION_MAJOR)
            .arg(TAVRODV_VERSION_MINOR)
            .arg(TAVRODV_VERSION_BUG));

    g.m_oVOUT.reset(); // the earlier output stops as it goes
    g.m_oVOUT = std::make_shared<VideoOut>(component, QStringLiteral("TAVRO DV VideoOut"));
    g.m_oVOUT->setAudioDevice(g.outaudiodevice);

    const bool ntsc = g.videostandard.trimmed() == QLatin1String("NTSC");
    const FrameRate rate = ntsc ? FrameRate::ntsc() : FrameRate::pal();
    // The old program movie is released before the new one is created at the same temporary file
    // path.
    g.activemovie.reset();
    g.activemovie = EditableMovie::create(
        QDir(Folders::temporary()).filePath(QStringLiteral("program.mov")), rate);
    // Frames per second as a double; fhour below derives from it.
    g.mytimescale = ntsc ? 30.0 : 25.0;
    QString barsError;
    const QString barsPath = SupportClips::ensureBars(!ntsc, &barsError);
    const QString supportFolder = SupportClips::folder();
    if (g.activemovie) {
        g.activemovie->setTimeScale(ntsc ? 30 : 25);
    }

    if (g.activemovie) {
        // A missing bars file only shows messages: the support clips are not opened and the player
        // is not given the movie, yet the output still opens below.
        if (!QFileInfo::exists(barsPath)) {
            MsgBox(QStringLiteral("Cannot find Test Bars"));
            MsgBox(QFileInfo(barsPath).absoluteFilePath());
            if (!barsError.isEmpty()) {
                g.debugconsole(QStringLiteral("TAVRO DV Error: bars clip: ") + barsError);
            }
        } else {
            auto bars = Movie::open(barsPath);
            if (!bars) {
                MsgBox(QStringLiteral("Error: Failed to load bars"));
                // This throw reaches setvideostandard's catch when the set-up is run from a change
                // of standard.
                throw std::runtime_error("the bars clip cannot be opened");
            }
            bars->DeleteTimeCodeTracksMBS();
            // The bars clip's track count marks the boundary: deleteextratracks deletes only
            // tracks numbered above it.
            g.starttrackcount = bars->TrackCount();
            if (!g.activemovie->AppendMovieSegment(*bars, 0, bars->DurationMBS())) {
                g.debugconsole(QStringLiteral("TAVRO DV Error: the bars clip has no frames"));
            }
            if (Automation::get().automationon) {
                const SupportClip filler{
                    ntsc ? QStringLiteral("blackblockntsc.mov")
                         : QStringLiteral("blackblockpal.mov"),
                    QStringLiteral("TAVRO DV Error: Bad Path Can't find Live filler"),
                    QStringLiteral("Error: Can't find Live filler"),
                    QStringLiteral("Error: Live Filler failed to load."),
                    60.0,
                    QStringLiteral("WARNING: Live (Black) clip is less than 60 seconds. Crashes or "
                                   "unexpected results may occur.")};
                const SupportClip countdown{
                    ntsc ? QStringLiteral("countdownntsc.mov") : QStringLiteral("countdownpal.mov"),
                    QStringLiteral("TAVRO DV Error: Bad Path Can't find Countdown"),
                    QStringLiteral("Error: Can't find Countdown"),
                    QStringLiteral("Error: Countdown failed to load."),
                    10.0,
                    QStringLiteral("WARNING: Countdown clip is less than 10 seconds. Crashes or "
                                   "unexpected results may occur.")};
                // Each support clip replaces the stored one only when it opened; a failure keeps
                // the earlier clip.
                if (auto movie = openSupportClip(supportFolder, filler)) {
                    g.blackblock = std::move(movie);
                }
                if (auto movie = openSupportClip(supportFolder, countdown)) {
                    g.countdown = std::move(movie);
                }
            }
            MoviePlayer1->setMovie(nullptr);
            MoviePlayer1->setMovie(g.activemovie);
        }
    }

    // A null program movie means creation failed; nothing below can run without it.
    if (!g.activemovie) {
        MsgBox(QStringLiteral("Please restart application to set new video standard"));
        return;
    }

    // A nonzero result from initeq is reported, but set-up carries on.
    if (audiometerdis->initeq(g.activemovie.get()) != 0) {
        MsgBox(QStringLiteral("Can't init the sound equalizer!"));
    }
    sizemovieplayer();
    // The player's handlers are installed only the first time; later set-ups find PlayEvent
    // already set and do not replace them.
    if (!MoviePlayer1->PlayEvent) {
        MoviePlayer1->OpenEvent = [this] { MoviePlayer1_Open(); };
        MoviePlayer1->PlayEvent = [this] { MoviePlayer1_Play(); };
    }

    VideoOut &out = *g.m_oVOUT;
    QString error;
    // Open must succeed before Commence; either failure ends the set-up with a message, leaving
    // the clock, player link, volume and mirroring unset.
    if (!out.Open(&error)) {
        reportVideoException(error);
        return;
    }
    out.setMovie(g.activemovie);
    if (!out.Commence(&error)) {
        reportVideoException(error);
        return;
    }
    out.SetClock(out.HasClock());
    out.setMoviePlayer(MoviePlayer1);

    // mytimescale times 60: 1500 in PAL, 1800 in NTSC.
    g.fhour = int(g.mytimescale * 60);
    g.activemovie->setVolumeMBS(g.initaudiolevel);
    if (g.mirrorvid) {
        out.SetEchoPort(MoviePlayer1);
        if (QAction *item = menuItem(QStringLiteral("MenuMirrorVideo"))) {
            item->setCheckable(true);
            item->setChecked(true);
        }
    }
}

// With no output, all three counts are passed as zero, so the reports still tick.
void Window1::reportskippedframes()
{
    const Globals &g = Globals::get();
    reportskippedframes(g.m_oVOUT ? g.m_oVOUT->framesLate() : 0,
                        g.m_oVOUT ? g.m_oVOUT->framesRepeated() : 0,
                        g.m_oVOUT ? g.m_oVOUT->soundBreaks() : 0);
}

void Window1::reportskippedframes(qint64 skipped, qint64 repeated, qint64 breaks)
{
    Globals &g = Globals::get();
    const bool onAir = !sameText(g.videostate, QStringLiteral("STOPPED"));
    // On air means any video state other than STOPPED. The tick turns the counts into console
    // lines, a told text and display lines.
    const SkipReports::Lines lines =
        g.skipreports.tick(skipped, repeated, breaks, onAir, Clock::current().now());
    for (const QString &line : lines.console) {
        g.debugconsole(line);
    }
    // Which of the output's threads lost them, and by how much.
    if (const QString late =
            lines.told.isEmpty() || !g.m_oVOUT ? QString() : g.m_oVOUT->takeLateness();
        !late.isEmpty()) {
        g.debugconsole(QStringLiteral("TAVRO DV: frames %1: %2").arg(lines.told, late));
    }
    for (const QString &line : lines.display) {
        g.dodiserror(line);
    }
}

void Window1::setvideostandard(const QString &standard)
{
    Globals &g = Globals::get();
    const bool pal = sameText(standard, QStringLiteral("PAL"));
    // An exception anywhere here, including from initdvout, shows one message and skips saving the
    // preferences.
    try {
        QAction *menuPal = menuItem(QStringLiteral("MenuPAL"));
        QAction *menuNtsc = menuItem(QStringLiteral("MenuNTSC"));
        for (QAction *item : {menuPal, menuNtsc}) {
            if (item) {
                item->setCheckable(true);
            }
        }
        if (menuPal) {
            menuPal->setChecked(pal);
        }
        if (menuNtsc) {
            menuNtsc->setChecked(!pal);
        }
        g.videostandard = pal ? QStringLiteral("PAL") : QStringLiteral("NTSC");
        g.vidformat = pal ? QStringLiteral("DV PAL 16bit 48000k")
                          : QStringLiteral("DV/PRO NTSC 16bit 48000k");
        g.fps = pal ? 25.0 : 30.0;
        // Before the set-up is ready, only the menus, the stored standard and the frame rate
        // change; the program movie is rebuilt only once oktogo is set.
        if (oktogo) {
            // A change of standard stops playout first, as STOP does (the transport shows the
            // stopped state and pending loads are dropped): the program movie is made anew.
            dostop();
            if (g.activemovie) {
                g.activemovie->StopMBS();
            }
            if (g.m_oVOUT) {
                g.m_oVOUT->Cease();
            }
            initdvout();
        }
    } catch (const std::exception &) {
        MsgBox(QStringLiteral("Error: Setting Video Standard"));
        return;
    }
    saveprefs();
}

void Globals::deleteextratracks()
{
    if (!activemovie || starttrackcount <= 0) {
        return; // no bars clip at the head: every track holds appended content
    }
    // Tracks are numbered from 1 and deleted from the top down, so lower numbers stay valid. For
    // example, 5 tracks with starttrackcount 2 deletes 5, 4, then 3.
    for (int i = activemovie->TrackCount(); i >= starttrackcount + 1; --i) {
        activemovie->Track(i)->Delete();
    }
}

void Window1::sizemovieplayer()
{
    const auto &movie = Globals::get().activemovie;
    if (movie) {
        // The picture takes the movie's size, scaled down to the monitor's place in the window
        // (360 x 288) where it is larger, so the whole frame shows and no panel covers it. A
        // controller bar, while shown, lies below it.
        const QSize natural(movie->MovieWidth(), movie->MovieHeight());
        // For example, a 720x576 PAL frame shows at 360x288, and 720x480 at 360x240, since the
        // smaller of the two scale factors (0.5) applies. A 320x240 frame keeps its size.
        const QSize shown =
            natural.width() > kMonitorSize.width() || natural.height() > kMonitorSize.height()
                ? natural.scaled(kMonitorSize, Qt::KeepAspectRatio)
                : natural;
        MoviePlayer1->resize(shown.width(), shown.height() + MoviePlayer1->ControlbarHeightMBS());
    }
}

void Window1::SetMovieSoundOutputComponent(Movie *m, int component)
{
    if (!m) {
        return;
    }
    // Tracks are numbered from 1; only those whose media type is sound are routed to the given
    // component.
    for (int i = 1; i <= m->TrackCount(); ++i) {
        if (auto track = m->GetTrackIndexMBS(i);
            track && track->MediaType == QLatin1String("soun")) {
            track->SoundOutputComponentHandle = component;
        }
    }
}

void Window1::MoviePlayer1_Open() {}

void Window1::MoviePlayer1_Play()
{
    // A play event that finds the player stopped (rate 0) starts it at normal speed; any other
    // rate is left as it is.
    if (MoviePlayer1->Rate == 0) {
        MoviePlayer1->Rate = 1.0;
    }
}
