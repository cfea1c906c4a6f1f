#pragma once

#include "platform/media/EditableMovie.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/ProgramTimeline.h"
#include "platform/media/ScreenOutput.h"
#include "platform/media/VideoOut.h"
#include "platform/media/VideoOutComponent.h"
#include "tests/media/FramePattern.h"
#include "tests/media/LateFrames.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/SoundServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

// Plays a PAL program through the "Screen" output for a while with a sound server's null sink as
// its audio device, grabbing the X screen from another process (tests/support/ScreenGrab.h) and
// recording the sound the sink plays: what a viewer sees and hears, not what the program says it
// did. The clip's pictures name their frame; its sound is a sample counter on the left and the
// frame's number (plus one, so silence is none) on the right. So each picture is found again in
// the sound, and every sample lost or repeated shows in the counter. The screen's picture is read
// where a 4:3 picture fitted to the screen lies; the bars beside or above it must stay black.
namespace ScreenSoundCheck {

constexpr int kClipFrames = 250; // ten seconds, appended as often as the run needs
// A picture's time on the screen (the runs play PAL).
constexpr qint64 kFrameNs = 40000000;
// Within this of a time, a frame's number names one copy of the clip.
constexpr qint64 kHalfClipNs = qint64(kClipFrames) * kFrameNs / 2;
constexpr int kSamplesAFrame = 1920;
// Pictures of a run never seen: those still waiting for their sound, a stream's delay (some six
// frames) behind, when the output stops.
constexpr int kUnshownAtStop = 8;
constexpr int kBarsLit =
    1 << 24; // set in a grab's value when a bar beside the picture is not black
// How long a stall of the machine tells on what is seen and heard after it: the sound written
// before it plays out (the sound's lead) and a frame, before the device runs dry or the pictures,
// timed by the sound, catch up.
constexpr qint64 kAfterStallNs = (media::ScreenOutput::kAudioLeadMs + 40) * qint64(1000000);
// A picture put on the screen later than this after its sound is heard stands there half its
// frame short: the program's own miss, whether or not the grab saw it. (A stall of a core shorter
// than this is not told apart from a busy moment: the witness sees those of 20 ms or more.)
constexpr qint64 kLatePutNs = 20000000;
// A put takes the X server 2 to 4 ms: the presenting thread starts that much before the picture's
// time.
constexpr qint64 kPutAheadNs = 5000000;
// A picture put earlier than this before its time was put early by the program: its own miss,
// whatever the X server or the grab did after.
constexpr qint64 kEarlyPutNs = 2 * kPutAheadNs;

// Whether the put before was still being drawn when a picture was due at dueNs: the presenting
// thread, which waits on each put, was held behind the X server.
inline bool stillDrawing(qint64 drawnBeforeNs, qint64 dueNs)
{
    return drawnBeforeNs > dueNs - kPutAheadNs;
}

// The grab's pace, and how far apart two grabs come where it was held: the X server it asks, or
// the grabbing process, stood meanwhile.
constexpr qint64 kGrabPaceNs = 1000000000 / ScreenGrab::kRateHz;
constexpr qint64 kGrabHeldNs = kGrabPaceNs * 3 / 2;

// A timing miss of the run, with the span (steady ns) in which a stall of the machine would
// explain it: for Witness::miss.
struct Miss
{
    enum class Kind { PictureBeyondAFrame, PicturesUnseen, SoundBreak, FramesSkipped, PutLate };

    Kind kind;
    QString what;
    qint64 fromNs = 0;
    qint64 toNs = 0;
    // Unseen or seen late though the program drew it within a frame of its time, or put it on
    // time and the X server drew it late, or put late behind the X server: the grab's miss, or the
    // X server's, which run where they may.
    bool drawnOnTime = false;
    // The core the program's thread that missed ran on, where known (-1: not known).
    int core = -1;
    // Unseen, never drawn: the presenting thread, behind, passed over it.
    bool passedOver = false;
    // Unseen where the grab itself was held: its grabs on either side (for Witness::watchHeld).
    qint64 grabHeldFromNs = 0;
    qint64 grabHeldToNs = 0;
    // The core that thread slept on before it missed, where known: its timer fires there.
    int sleptOn = -1;
};

struct Report
{
    QString failure; // empty when the run could be measured
    qint64 picturesShown = 0;
    qint64 picturesMatched = 0; // pictures whose sound was found
    double worstOffsetMs = 0;   // sound heard minus picture shown, the largest in size
    double meanOffsetMs = 0;
    qint64 beyondAFrame = 0; // pictures whose sound was more than a frame period away
    qint64 samplesHeard = 0;
    qint64 corrections = 0;       // single samples dropped or repeated
    qint64 breaks = 0;            // anything else: a gap, silence, a jump in the counter
    qint64 barsLit = 0;           // grabs in which a bar beside the picture was not black
    qint64 framesLate = 0;        // frames the output skipped, their time gone
    qint64 picturesUnseen = 0;    // between two pictures shown, or before the first
    qint64 picturesUnwatched = 0; // of those, drawn on time while the grab itself was held
    QRect picture;                // where the picture lay on the screen
    // Pictures beyond a frame or unseen, breaks in the sound, frames skipped: each at its time.
    std::vector<Miss> misses;

    // The program's own account of each picture (drawn: the X server's reply after the put),
    // set against the same recording: what of the pictures beyond a frame the program did.
    qint64 picturesDrawn = 0;        // pictures the program says it put on the screen
    qint64 drawnBeyondAFrame = 0;    // of those, drawn more than a frame from their sound
    double worstDrawnMinusDueMs = 0; // put on the screen after (or before) its due time
    double longestGrabGapMs = 0;     // between two grabs' stamps
    double lowestLoad = 0;           // the load average, read every few seconds while playing
    double highestLoad = 0;
    // Each picture drawn: when the program expected its sound heard (steady ns), and the
    // recorded heard time less that (ms).
    std::vector<std::pair<qint64, double>> heardMinusDueMs;
    QStringList beyond; // each picture beyond a frame, with what the program and the grab say
};

// The machine's load over the last minute (runnable threads), from /proc/loadavg; 0 unknown.
inline double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return file.readAll().split(' ').value(0).toDouble();
}

// Where a picture of shape 4:3 lies on a screen of size, as large as fits and centred.
inline QRect fitted(QSize screen)
{
    const QSize size = QSize(4, 3).scaled(screen, Qt::KeepAspectRatio);
    return QRect(QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2),
                 size);
}

// Reads a grabbed screen line: the pattern's code where the picture lies (left..left+width of
// the line), with kBarsLit when anything beside it is lit.
inline ScreenGrab::Reader patternReader(int left, int width)
{
    return [left, width](const unsigned char *line, int lineWidth) {
        int value = 0;
        for (int bit = 0; bit < FramePattern::kBands; ++bit) {
            const int x = left + (2 * bit + 1) * width / (2 * FramePattern::kBands);
            if (line[x] > 128) {
                value |= 1 << bit;
            }
        }
        for (int x = 0; x < lineWidth; ++x) {
            const bool bar = x < left - 1 || x > left + width;
            if (bar && line[x] > 40) {
                return value | kBarsLit;
            }
        }
        return value;
    };
}

// The pictures as the screen showed them: each new value with the time it came, between the grab
// that first showed it and the one before.
inline std::vector<std::pair<int, qint64>> shownPictures(const std::vector<ScreenGrab::Grab> &grabs,
                                                         qint64 *barsLit)
{
    std::vector<std::pair<int, qint64>> shown;
    for (size_t i = 1; i < grabs.size(); ++i) {
        *barsLit += (grabs[i].value & kBarsLit) ? 1 : 0;
        if (grabs[i].value != grabs[i - 1].value) {
            shown.emplace_back(grabs[i].value & ~kBarsLit, (grabs[i - 1].atNs + grabs[i].atNs) / 2);
        }
    }
    return shown;
}

// The output window once it is on the screen; nullptr when there is none.
inline MoviePlayer *outputWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QStringLiteral("TAVRO DV Output")) {
            auto *window = dynamic_cast<MoviePlayer *>(w);
            if (window && QTest::qWaitForWindowExposed(window)) {
                // Full screen once the window manager has placed it.
                (void)QTest::qWaitFor(
                    [window] { return window->geometry() == window->screen()->geometry(); });
                return window;
            }
        }
    }
    return nullptr;
}

// The screen output's lines for each picture drawn, caught while a run lasts (any thread).
struct DrawnPicture
{
    qint64 position = 0;
    qint64 writtenNs = 0;
    qint64 dueNs = 0;
    qint64 putNs = 0;
    qint64 drawnNs = 0;
    int core = -1; // the presenting thread's as it put the picture
    qint64 madeNs = 0;
    int madeOnCore = -1; // the making thread's as it made it
    int sleptOn = -1;    // the presenting thread's as it last waited before the put
};

// Whether a picture seen more than a frame from its sound, heard at heardNs, was the watch's miss
// (the grab's, or the X server's) rather than the program's: drawn within a frame of its sound, so
// the grab saw it late; or put on time, neither early nor late, and drawn late by the X server.
inline bool seenLateByTheWatch(const DrawnPicture &d, qint64 heardNs)
{
    const qint64 putMinusDueNs = d.putNs - d.dueNs;
    return std::abs(heardNs - d.drawnNs) < kFrameNs
           || (putMinusDueNs >= -kEarlyPutNs && putMinusDueNs < kLatePutNs);
}

// Whether a picture the grab never saw was the watch's miss: drawn (d, null where it was not) on
// time, or put on time and drawn late by the X server, as for one seen late; or behind the X server
// (the put before it still being drawn when it was due).
inline bool unseenByTheWatch(const DrawnPicture *d, bool behindServer)
{
    return (d && seenLateByTheWatch(*d, d->dueNs)) || behindServer;
}

// A picture passed over, the presenting thread behind: when, on which core it was, and when the
// picture was due.
struct PassedOver
{
    qint64 position = 0;
    qint64 atNs = 0;
    int core = -1;
    qint64 dueNs = 0;
    int sleptOn = -1;
};

inline std::mutex g_drawnMutex;
inline std::vector<DrawnPicture> g_drawn;
inline std::vector<PassedOver> g_passedOver;
inline QtMessageHandler g_previousHandler = nullptr;

inline void catchDrawn(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "tavrodv.screen") == 0) {
        const QStringList f = text.split(QLatin1Char(' '));
        if (f.size() == 18 && f[0] == QStringLiteral("frame")) {
            std::lock_guard lock(g_drawnMutex);
            g_drawn.push_back({f[1].toLongLong(),
                               f[3].toLongLong(),
                               f[5].toLongLong(),
                               f[7].toLongLong(),
                               f[9].toLongLong(),
                               f[11].toInt(),
                               f[13].toLongLong(),
                               f[15].toInt(),
                               f[17].toInt()});
        } else if (f.size() == 10 && f[0] == QStringLiteral("frame")
                   && f[2] == QStringLiteral("passed")) {
            std::lock_guard lock(g_drawnMutex);
            g_passedOver.push_back({f[1].toLongLong(),
                                    media::steadyNowNs(),
                                    f[5].toInt(),
                                    f[7].toLongLong(),
                                    f[9].toInt()});
        }
        return;
    }
    if (g_previousHandler) {
        g_previousHandler(type, context, text);
    }
}

// The screen output's lines are caught from here until caughtDrawn, room made for about count.
inline void catchDrawnPictures(size_t count)
{
    {
        std::lock_guard lock(g_drawnMutex);
        g_drawn.clear();
        g_drawn.reserve(count);
        g_passedOver.clear();
        g_passedOver.reserve(count);
    }
    const_cast<QLoggingCategory &>(media::lcScreen()).setEnabled(QtDebugMsg, true);
    g_previousHandler = qInstallMessageHandler(catchDrawn);
}

// What was caught since catchDrawnPictures; passedOver, where given, takes the pictures passed
// over.
inline std::vector<DrawnPicture> caughtDrawn(std::vector<PassedOver> *passedOver = nullptr)
{
    qInstallMessageHandler(g_previousHandler);
    const_cast<QLoggingCategory &>(media::lcScreen()).setEnabled(QtDebugMsg, false);
    std::vector<DrawnPicture> drawn;
    std::lock_guard lock(g_drawnMutex);
    drawn.swap(g_drawn);
    if (passedOver) {
        passedOver->swap(g_passedOver);
    }
    return drawn;
}

// The counter clip, of kClipFrames frames of the standard (the right channel names frames of
// 1,920 samples whatever it is).
inline bool writeCounterClip(const QString &path, bool pal = true)
{
    return FramePattern::writeClipWithSound(
        path,
        5,
        kClipFrames,
        pal,
        QStringLiteral("aevalsrc=exprs=mod(n\\,32768)/32768|(floor(n/%1)+1)/32768:s=48000:c=stereo")
            .arg(kSamplesAFrame));
}

// Chooses the "Screen" output in component; false when it is not listed.
inline bool useScreen(VideoOutComponent &component)
{
    for (int i = 0; i < component.flavorcount(); ++i) {
        if (component.Name(i) == QStringLiteral("Screen")) {
            component.UseDefault(i, 0);
            return true;
        }
    }
    return false;
}

// A program of the standard of copies of the counter clip, written in folder; nullptr, with why,
// when it cannot be made.
inline std::shared_ptr<EditableMovie>
counterProgram(const QString &folder, bool pal, int copies, QString *why)
{
    const QString clipPath = folder + QStringLiteral("/counter.mov");
    if (!writeCounterClip(clipPath, pal)) {
        *why = QStringLiteral("the counter clip could not be written");
        return nullptr;
    }
    auto clip = Movie::open(clipPath);
    auto movie = EditableMovie::create(folder + QStringLiteral("/program.mov"),
                                       pal ? FrameRate::pal() : FrameRate::ntsc());
    for (int i = 0; clip && movie && i < copies; ++i) {
        if (!movie->AppendMovieSegment(*clip, 0, clip->DurationMBS())) {
            movie = nullptr;
        }
    }
    if (!clip || !movie) {
        *why = QStringLiteral("the program could not be made");
        return nullptr;
    }
    return movie;
}

// The "Screen" output sounding on the sound server's sink, started on movie, the sink recorded
// from just before; nullptr, with why, when it cannot be.
inline std::unique_ptr<VideoOut>
startScreen(SoundServer &server, const std::shared_ptr<EditableMovie> &movie, QString *why)
{
    VideoOutComponent component;
    if (!useScreen(component)) {
        *why = QStringLiteral("no Screen output listed");
        return nullptr;
    }
    auto out = std::make_unique<VideoOut>(component, QStringLiteral("TAVRO DV VideoOut"));
    out->setAudioDevice(SoundServer::sinkName());
    if (!out->Open(why)) {
        return nullptr;
    }
    out->setMovie(movie);
    server.startRecording();
    if (!out->Commence(why)) {
        return nullptr;
    }
    return out;
}

// What a recording of the counter clip's sound says: each run of sound (the right channel naming
// a frame) with its first sample, and within the runs every sample one on from the one before, but
// where a single one was dropped or repeated (a correction) or the counter broke off.
struct Counted
{
    struct Run
    {
        qint64 fromNs = 0; // when its first sample was heard (steady ns)
        int frame = 0;     // the frame and the counter's value of its first sample
        int counter = 0;
    };

    std::vector<Run> runs;
    std::vector<std::pair<int, qint64>> heard; // where each frame's sound starts: frame, steady ns
    qint64 samplesHeard = 0;                   // after the first of each run
    qint64 corrections = 0;
    qint64 breaks = 0; // jumps of the counter inside a run
    QStringList notes; // each break, each stretch of corrections, each silence after sound

    // Each jump of the counter and each silence after sound, with its note and when it was heard.
    struct Break
    {
        QString note;
        qint64 atNs = 0;
        bool silence = false;
    };

    std::vector<Break> broken;
};

// A break in the sound as a miss: heard once the device has run dry, the writer held up for the
// sound's lead and a frame before it.
inline Miss soundBreak(const Counted::Break &b)
{
    return {Miss::Kind::SoundBreak, b.note, b.atNs - kAfterStallNs, b.atNs};
}

// sound: the recording, interleaved stereo; times in the notes from playedAtNs, each with the
// steady clock's own value, so a miss can be set beside what else the machine did then.
inline Counted
countSamples(const SoundServer &server, const std::vector<short> &sound, qint64 playedAtNs)
{
    Counted counted;
    const auto at = [&](qint64 i) {
        const qint64 ns = server.heardAtNs(i);
        return QStringLiteral("%1 s (steady %2 ns)")
            .arg(double(ns - playedAtNs) / 1e9, 0, 'f', 2)
            .arg(ns);
    };
    const qint64 samples = qint64(sound.size() / 2);
    bool sounding = false;
    qint64 lastCorrection = 0;
    for (qint64 i = 1; i < samples; ++i) {
        const int frame = sound[size_t(i) * 2 + 1] - 1;
        const int before = sound[size_t(i - 1) * 2 + 1] - 1;
        if (frame < 0) {
            if (sounding) {
                counted.notes.append(
                    QStringLiteral("silence at %1 after frame %2").arg(at(i)).arg(before));
                counted.broken.push_back({counted.notes.back(), server.heardAtNs(i), true});
                sounding = false;
            }
            continue;
        }
        if (frame != before) {
            counted.heard.emplace_back(frame, server.heardAtNs(i));
        }
        if (!sounding) {
            sounding = true;
            counted.runs.push_back({server.heardAtNs(i), frame, sound[size_t(i) * 2]});
            continue;
        }
        ++counted.samplesHeard;
        const int step = (sound[size_t(i) * 2] - sound[size_t(i - 1) * 2] + 32768) % 32768;
        const bool clipStart = frame == 0 && before == kClipFrames - 1;
        if (step == 1 || clipStart) {
            continue;
        }
        if (step == 0 || step == 2) {
            if (counted.corrections == 0 || i - lastCorrection > 48000) {
                counted.notes.append(
                    QStringLiteral("samples corrected from %1 on, step %2").arg(at(i)).arg(step));
            }
            lastCorrection = i;
            ++counted.corrections;
        } else {
            ++counted.breaks;
            counted.notes.append(QStringLiteral("break at %1: frame %2 after frame %3, step %4")
                                     .arg(at(i))
                                     .arg(frame)
                                     .arg(before)
                                     .arg(step));
            counted.broken.push_back({counted.notes.back(), server.heardAtNs(i), false});
        }
    }
    return counted;
}

// holdMainMs: the main thread is held that long once a second while the program plays (a slow
// paint, a modal dialog's work), which must cost the screen nothing. eachSecond: called on the
// main thread after each second played, with the seconds played (to stall the machine).
inline Report run(SoundServer &server,
                  const QString &folder,
                  int seconds,
                  int holdMainMs = 0,
                  const std::function<void(int)> &eachSecond = {})
{
    Report report;
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        report.failure = QStringLiteral("no X screen to grab");
        return report;
    }
    QString why;
    const auto movie = counterProgram(folder, true, seconds * 25 / kClipFrames + 2, &why);
    const std::unique_ptr<VideoOut> out = movie ? startScreen(server, movie, &why) : nullptr;
    if (!out) {
        report.failure = why;
        return report;
    }
    MoviePlayer *window = outputWindow();
    if (!window) {
        report.failure = QStringLiteral("no output window");
        return report;
    }
    const QRect display = window->screen()->geometry();
    report.picture = fitted(display.size());
    ScreenGrab grab;
    QString grabWhy;
    const int middle = report.picture.center().y();
    if (!grab.start(QRect(display.x(), display.y() + middle, display.width(), 1),
                    patternReader(report.picture.x(), report.picture.width()),
                    &grabWhy)) {
        report.failure = grabWhy;
        return report;
    }
    if (!grab.waitUntilGrabbed(media::steadyNowNs())) {
        report.failure = QStringLiteral("the screen grab brought nothing");
        return report;
    }
    LateFrames lateFrames;
    catchDrawnPictures(size_t(seconds) * 25 + 100);
    const qint64 playedAtNs = media::steadyNowNs();
    movie->PlayMBS();
    report.lowestLoad = report.highestLoad = loadAverage();
    // Fixed waits, the scenario's length: a second at a time, the main thread stalled for
    // holdMainMs at the end of each where asked.
    for (int second = 0; second < seconds; ++second) {
        if (holdMainMs > 0) {
            QTest::qWait(1000 - holdMainMs);
            QThread::msleep(holdMainMs); // the deliberate stall
        } else {
            QTest::qWait(1000);
        }
        if (eachSecond) {
            eachSecond(second + 1);
        }
        if (second % 5 == 4) {
            const double load = loadAverage();
            report.lowestLoad = std::min(report.lowestLoad, load);
            report.highestLoad = std::max(report.highestLoad, load);
        }
    }
    report.framesLate = out->framesLate();
    out->Cease();
    const qint64 ceasedNs = media::steadyNowNs();
    std::vector<PassedOver> passedOver;
    const std::vector<DrawnPicture> drawn = caughtDrawn(&passedOver);
    for (const LateFrames::Late &l : lateFrames.late()) {
        if (l.frames == 0) {
            continue; // the picture on air put again: seen in the grab, if at all
        }
        report.misses.push_back({Miss::Kind::FramesSkipped,
                                 QStringLiteral("%1 frames skipped (%2) at %3 s")
                                     .arg(l.frames)
                                     .arg(l.how)
                                     .arg(double(l.dueNs - playedAtNs) / 1e9, 0, 'f', 2),
                                 l.dueNs - kFrameNs,
                                 l.atNs});
    }
    // What was seen and heard up to the end: the sound is heard half a second after it is written
    // at the most (the device's delay), the recording and the grabs come a little after.
    if (!server.waitUntilHeard(ceasedNs + 500000000) || !grab.waitUntilGrabbed(ceasedNs)) {
        report.failure = QStringLiteral("the recording or the grab stopped");
        return report;
    }
    grab.stop();
    server.stopRecording();
    std::vector<std::pair<int, qint64>> shown;
    const std::vector<ScreenGrab::Grab> grabs = grab.grabs();
    for (size_t i = 1; i < grabs.size(); ++i) {
        if (grabs[i].atNs > playedAtNs) {
            report.longestGrabGapMs =
                std::max(report.longestGrabGapMs, double(grabs[i].atNs - grabs[i - 1].atNs) / 1e6);
        }
    }
    for (const auto &[code, atNs] : shownPictures(grabs, &report.barsLit)) {
        if (atNs > playedAtNs && code / 2048 == 5) {
            shown.emplace_back(code % 2048, atNs);
        }
    }

    const Counted counted = countSamples(server, server.recorded(), playedAtNs);
    const std::vector<std::pair<int, qint64>> &heard = counted.heard;
    report.samplesHeard = counted.samplesHeard;
    report.corrections = counted.corrections;
    report.beyond << counted.notes;
    // Silence after the first sound is a break, but for the silence after the last sound: the
    // output stops at Cease.
    report.breaks = counted.breaks + std::max<qint64>(0, qint64(counted.runs.size()) - 1);
    for (const Counted::Break &b : counted.broken) {
        if (!b.silence || b.atNs < counted.runs.back().fromNs) {
            report.misses.push_back(soundBreak(b));
        }
    }

    // The frame's sound heard nearest to atNs; -1 when it was not heard within half a clip's
    // length (the clip's next copy names its frames again).
    std::multimap<int, qint64> heardByFrame;
    for (const auto &[f, heardNs] : heard) {
        heardByFrame.emplace(f, heardNs);
    }
    const auto heardNear = [&heardByFrame](int frame, qint64 atNs) {
        qint64 best = -1;
        const auto [from, to] = heardByFrame.equal_range(frame);
        for (auto it = from; it != to; ++it) {
            if (std::abs(it->second - atNs) < kHalfClipNs
                && (best < 0 || std::abs(it->second - atNs) < std::abs(best - atNs))) {
                best = it->second;
            }
        }
        return best;
    };
    for (size_t i = 0; i < drawn.size(); ++i) {
        const DrawnPicture &d = drawn[i];
        if ((i > 0 && drawn[i - 1].position == d.position)
            || (i + 1 < drawn.size() && drawn[i + 1].position == d.position)) {
            continue; // a frame held while the program stands still: its sound is silence
        }
        if (d.putNs > playedAtNs && d.putNs - d.dueNs > kLatePutNs) {
            // Whose miss: the X server's where the put before it was still being drawn (the
            // presenting thread waits on it), the making thread's where the picture was made too
            // late to put on time, else the presenting thread's, which woke late.
            const bool serverLate = i > 0 && stillDrawing(drawn[i - 1].drawnNs, d.dueNs);
            const bool madeLate = d.madeNs > d.dueNs - kPutAheadNs;
            const QString whose =
                serverLate ? QStringLiteral("the X server still drawing the one before")
                : madeLate ? QStringLiteral("made %1 ms after its time on core %2")
                                 .arg(double(d.madeNs - d.dueNs) / 1e6, 0, 'f', 1)
                                 .arg(d.madeOnCore)
                           : QStringLiteral("made in time, put on core %1, asleep on core %2 "
                                            "before")
                                 .arg(d.core)
                                 .arg(d.sleptOn);
            const QString before =
                i == 0
                    ? QString()
                    : QStringLiteral(", the put before it %1 ms onto the screen and done %2 ms "
                                     "before this one's")
                          .arg(double(drawn[i - 1].drawnNs - drawn[i - 1].putNs) / 1e6, 0, 'f', 1)
                          .arg(double(d.putNs - drawn[i - 1].drawnNs) / 1e6, 0, 'f', 1);
            Miss miss{Miss::Kind::PutLate,
                      QStringLiteral("frame %1 put %2 ms after its time at %3 s (%4%5)")
                          .arg(d.position)
                          .arg(double(d.putNs - d.dueNs) / 1e6, 0, 'f', 1)
                          .arg(double(d.dueNs - playedAtNs) / 1e9, 0, 'f', 2)
                          .arg(whose, before),
                      d.dueNs - kFrameNs,
                      d.putNs,
                      serverLate,
                      serverLate ? -1
                      : madeLate ? d.madeOnCore
                                 : d.core};
            // The presenting thread, woken late: its timer fired on the core it slept on.
            miss.sleptOn = !serverLate && !madeLate ? d.sleptOn : -1;
            report.misses.push_back(miss);
        }
        const qint64 heardNs = heardNear(int(d.position % kClipFrames), d.drawnNs);
        if (d.drawnNs <= playedAtNs || heardNs < 0) {
            continue;
        }
        ++report.picturesDrawn;
        if (std::abs(heardNs - d.drawnNs) > kFrameNs) {
            ++report.drawnBeyondAFrame;
            report.beyond.append(
                QStringLiteral("frame %1 drawn at %2 s: heard - drawn %3 ms, heard - due %4 ms, "
                               "drawn - put %5 ms, due - written %6 ms")
                    .arg(d.position)
                    .arg(double(d.drawnNs - playedAtNs) / 1e9, 0, 'f', 2)
                    .arg(double(heardNs - d.drawnNs) / 1e6, 0, 'f', 1)
                    .arg(double(heardNs - d.dueNs) / 1e6, 0, 'f', 1)
                    .arg(double(d.drawnNs - d.putNs) / 1e6, 0, 'f', 1)
                    .arg(double(d.dueNs - d.writtenNs) / 1e6, 0, 'f', 1));
        }
        report.heardMinusDueMs.emplace_back(d.dueNs, double(heardNs - d.dueNs) / 1e6);
        const double drawnMinusDue = double(d.drawnNs - d.dueNs) / 1e6;
        if (std::abs(drawnMinusDue) > std::abs(report.worstDrawnMinusDueMs)) {
            report.worstDrawnMinusDueMs = drawnMinusDue;
        }
    }
    // The stream's delay as the program read it at each write, a second's median at a time: each
    // change of more than 5 ms is noted.
    {
        std::vector<qint64> second;
        qint64 secondStart = -1;
        qint64 lastMedian = -1;
        for (const DrawnPicture &d : drawn) {
            if (secondStart < 0 || d.writtenNs - secondStart >= 1000000000) {
                if (!second.empty()) {
                    std::nth_element(
                        second.begin(), second.begin() + long(second.size() / 2), second.end());
                    const qint64 median = second[second.size() / 2];
                    if (lastMedian < 0 || std::abs(median - lastMedian) > 5000000) {
                        report.beyond.append(QStringLiteral("delay %1 ms from %2 s on")
                                                 .arg(double(median) / 1e6, 0, 'f', 1)
                                                 .arg(double(secondStart - playedAtNs) / 1e9));
                        lastMedian = median;
                    }
                }
                second.clear();
                secondStart = d.writtenNs;
            }
            second.push_back(d.dueNs - d.writtenNs);
        }
    }
    // Of the program's lines (of pictures drawn, or passed over), the one of frame nearest atNs by
    // timeOf, within half a clip's length (the clip's next copy names its frames again); nullptr
    // when there is none.
    const auto nearest = [](const auto &lines, int frame, qint64 atNs, auto timeOf) {
        decltype(&lines[0]) best = nullptr;
        for (const auto &line : lines) {
            if (line.position % kClipFrames == frame && std::abs(timeOf(line) - atNs) < kHalfClipNs
                && (!best || std::abs(timeOf(line) - atNs) < std::abs(timeOf(*best) - atNs))) {
                best = &line;
            }
        }
        return best;
    };
    // The program's line for the picture the grab saw at atNs: the same frame, drawn nearest.
    const auto drawnNear = [&](int frame, qint64 atNs) {
        return nearest(drawn, frame, atNs, [](const DrawnPicture &d) { return d.drawnNs; });
    };
    // The presenting thread's line for a picture it passed over near atNs.
    const auto passedNear = [&](int frame, qint64 atNs) {
        return nearest(passedOver, frame, atNs, [](const PassedOver &p) { return p.atNs; });
    };
    // The grabs' stamps on either side of atNs, for what the grab could see there ({0, 0} at
    // either end).
    const auto grabsAround = [&grabs](qint64 atNs) {
        const auto after = std::lower_bound(
            grabs.begin(), grabs.end(), atNs, [](const ScreenGrab::Grab &g, qint64 t) {
                return g.atNs < t;
            });
        if (after == grabs.begin() || after == grabs.end()) {
            return std::pair<qint64, qint64>{0, 0};
        }
        return std::pair{std::prev(after)->atNs, after->atNs};
    };
    const auto grabGapMs = [&grabsAround](qint64 atNs) {
        const auto [beforeNs, afterNs] = grabsAround(atNs);
        return double(afterNs - beforeNs) / 1e6;
    };

    // Pictures never seen: between two seen (frames of the clip, which repeats), or before the
    // first. One seen between two that follow each other is a grab misread, and passed over.
    std::pair<int, qint64> last{0, playedAtNs}; // frame 0 stands on the screen at the play
    const auto step = [](int from, int to) { return (to - from + kClipFrames) % kClipFrames; };
    for (size_t i = 0; i < shown.size(); ++i) {
        const int gap = step(last.first, shown[i].first);
        if (gap != 1 && i + 1 < shown.size() && step(last.first, shown[i + 1].first) == 1) {
            continue;
        }
        if (gap >= 2 && gap < kClipFrames / 2) {
            report.picturesUnseen += gap - 1;
            // What the program says of the first unseen, and what the grab could see then.
            const int unseen = (last.first + 1) % kClipFrames;
            const DrawnPicture *d = drawnNear(unseen, last.second);
            // Never drawn, it was passed over by the presenting thread, behind on the core it
            // woke on, or behind the X server: the put before it still being drawn when it was due
            // (the presenting thread waits on each put).
            const PassedOver *passed = d ? nullptr : passedNear(unseen, last.second);
            const DrawnPicture *putBefore = nullptr;
            for (const DrawnPicture &p : drawn) {
                if (passed && p.putNs < passed->atNs
                    && (!putBefore || p.putNs > putBefore->putNs)) {
                    putBefore = &p;
                }
            }
            const bool behindServer = putBefore && stillDrawing(putBefore->drawnNs, passed->dueNs);
            const QString drawn =
                d ? QStringLiteral("put %1 ms and drawn %2 ms after its time, the grabs %3 ms "
                                   "apart then")
                        .arg(double(d->putNs - d->dueNs) / 1e6, 0, 'f', 1)
                        .arg(double(d->drawnNs - d->dueNs) / 1e6, 0, 'f', 1)
                        .arg(grabGapMs(d->drawnNs), 0, 'f', 1)
                : behindServer
                    ? QStringLiteral("passed over on core %1, the X server still drawing the one "
                                     "before, %2 ms onto the screen")
                          .arg(passed->core)
                          .arg(double(putBefore->drawnNs - putBefore->putNs) / 1e6, 0, 'f', 1)
                : passed ? QStringLiteral("passed over on core %1, asleep on core %2 before")
                               .arg(passed->core)
                               .arg(passed->sleptOn)
                         : QStringLiteral("never drawn");
            Miss miss{Miss::Kind::PicturesUnseen,
                      QStringLiteral("%1 pictures unseen after frame %2 at %3 s (%4)")
                          .arg(gap - 1)
                          .arg(last.first)
                          .arg(double(last.second - playedAtNs) / 1e9, 0, 'f', 2)
                          .arg(drawn),
                      last.second - kAfterStallNs,
                      shown[i].second,
                      unseenByTheWatch(d, behindServer),
                      passed && !behindServer ? passed->core : -1,
                      passed != nullptr};
            miss.sleptOn = passed && !behindServer ? passed->sleptOn : -1;
            // Drawn on time, it stood up until the next was drawn, with no grab meanwhile: where
            // the grabs came further apart than their pace, the grab was held over it. Drawn
            // within a frame of its time and up the whole frame inside such a gap, it was there
            // for no grab to see: no miss of anyone's, only a picture the watch did not look at.
            if (miss.drawnOnTime && d) {
                const auto [beforeNs, afterNs] = grabsAround(d->drawnNs);
                if (afterNs - beforeNs >= kGrabHeldNs) {
                    miss.grabHeldFromNs = beforeNs;
                    miss.grabHeldToNs = afterNs;
                    if (std::abs(d->drawnNs - d->dueNs) < kFrameNs
                        && afterNs - d->drawnNs >= kFrameNs) {
                        report.picturesUnwatched += gap - 1;
                        last = shown[i];
                        continue;
                    }
                }
            }
            report.misses.push_back(miss);
        }
        last = shown[i];
    }

    double sum = 0;
    for (const auto &[frame, atNs] : shown) {
        const qint64 best = heardNear(frame, atNs);
        ++report.picturesShown;
        if (best < 0) {
            continue;
        }
        ++report.picturesMatched;
        const double offset = double(best - atNs) / 1e6;

        sum += offset;
        report.beyondAFrame += std::abs(offset) > 40.0 ? 1 : 0;
        if (std::abs(offset) > std::abs(report.worstOffsetMs)) {
            report.worstOffsetMs = offset;
        }
        if (std::abs(offset) > 40.0) {
            // Drawn within a frame of its sound, the picture was seen late by the grab alone; put
            // on time, it was drawn late by the X server.
            const DrawnPicture *d = drawnNear(frame, atNs);
            report.misses.push_back({Miss::Kind::PictureBeyondAFrame,
                                     QStringLiteral("frame %1 shown %2 ms from its sound at %3 s")
                                         .arg(frame)
                                         .arg(offset, 0, 'f', 1)
                                         .arg(double(atNs - playedAtNs) / 1e9, 0, 'f', 2),
                                     std::min(atNs, best) - kAfterStallNs,
                                     std::max(atNs, best),
                                     d && seenLateByTheWatch(*d, best)});
            report.beyond.append(
                QStringLiteral("frame %1 at %2 s: heard - grabbed %3 ms (grabs %4 ms apart); "
                               "heard - drawn %5 ms, heard - due %6 ms, drawn - put %7 ms, "
                               "due - written %8 ms")
                    .arg(frame)
                    .arg(double(atNs - playedAtNs) / 1e9, 0, 'f', 2)
                    .arg(offset, 0, 'f', 1)
                    .arg(grabGapMs(atNs), 0, 'f', 1)
                    .arg(d ? double(best - d->drawnNs) / 1e6 : qQNaN(), 0, 'f', 1)
                    .arg(d ? double(best - d->dueNs) / 1e6 : qQNaN(), 0, 'f', 1)
                    .arg(d ? double(d->drawnNs - d->putNs) / 1e6 : qQNaN(), 0, 'f', 1)
                    .arg(d ? double(d->dueNs - d->writtenNs) / 1e6 : qQNaN(), 0, 'f', 1));
        }
    }
    report.meanOffsetMs = report.picturesMatched ? sum / double(report.picturesMatched) : 0;
    return report;
}

} // namespace ScreenSoundCheck
