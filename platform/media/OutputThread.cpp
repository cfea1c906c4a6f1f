#include "platform/media/OutputThread.h"

#include "platform/media/MonitorPort.h"
#include "platform/media/OutputPriority.h"
#include "platform/media/ProgramRenderer.h"
#include "platform/media/ProgramTimeline.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstring>
#include <malloc.h>
#include <sched.h>
#include <utility>

namespace media {

Q_LOGGING_CATEGORY(lcOutput, "tavrodv.output", QtWarningMsg)

namespace {

constexpr int kPrepareAheadSeconds = 3;
// Frames that have gone out kept for the render thread to make new ones in, the oldest first: by
// the time one is used again its takers (the writer's queue, the monitor) are done with it, so its
// buffers are reused instead of copied.
constexpr size_t kSpareFrames = 8;

// Whole frame periods in ns nanoseconds.
qint64 framesIn(const FrameRate &rate, qint64 ns)
{
    const qint64 nsPerSecond = 1000000000;
    const qint64 seconds = ns / nsPerSecond;
    return (seconds * rate.num + (ns % nsPerSecond) * rate.num / nsPerSecond) / rate.den;
}

// Frame buffers (a picture, a DV frame, the monitor's picture) are taken from and given back to
// the heap, never mapped and unmapped one by one, and the heap is not shrunk after each: an output
// thread never waits in the kernel on the memory map, which the main thread may hold while it is
// preempted.
void keepFrameMemory()
{
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        return true;
    }();
    (void)kept;
}

// to becomes a silent copy of from, sharing its pictures; to's sound buffer is reused.
void copySilent(const MediaFrame &from, MediaFrame &to)
{
    to.position = from.position;
    to.width = from.width;
    to.height = from.height;
    to.yuv420p = from.yuv420p;
    to.dv = from.dv;
    to.monitor = from.monitor;
    to.samples = from.samples;
    to.audio.resize(from.audio.size());
    std::fill(to.audio.begin(), to.audio.end(), qint16(0));
    to.sounding = false;
    to.levels = {};
}

// worst becomes ns where that is more.
void noteLate(std::atomic<qint64> &worst, qint64 ns)
{
    qint64 seen = worst;
    while (ns > seen && !worst.compare_exchange_weak(seen, ns)) {
    }
}

} // namespace

OutputThread::OutputThread(std::shared_ptr<ProgramTimeline> timeline,
                           OutputDevice *device,
                           OutputFormat format)
    : m_timeline(std::move(timeline))
    , m_device(device)
    , m_format(format)
{}

OutputThread::~OutputThread()
{
    stop();
}

void OutputThread::setEcho(std::shared_ptr<MonitorPort> port)
{
    std::lock_guard lock(m_echoMutex);
    m_echo = std::move(port);
}

void OutputThread::start()
{
    if (m_renderThread.joinable()) {
        return;
    }
    keepFrameMemory();
    m_stop = false;
    m_timelineChanged = false;
    m_priorityAsked = 0;
    m_priorityRefused = 0;
    // Main thread (a change of play or content): the render thread looks at the timeline again.
    m_timeline->setWatcher([this] {
        {
            std::lock_guard lock(m_leadMutex);
            m_timelineChanged = true;
        }
        m_roomMade.notify_all();
    });
    m_clocked = m_realTime && m_useDeviceClock && m_device->hasClock();
    m_presentationsCount = 0;
    m_startPlayGeneration = m_timeline->snapshot().playGeneration;
    m_timeline->setOutputClock(m_clocked);
    // The clock thread takes its priority before the first frame is made: on a busy CPU the
    // render thread, at its own, would otherwise make a whole lead before the clock thread ran, and
    // the play's first frame would be found past its time.
    if (m_realTime) {
        std::promise<void> clockReady;
        std::future<void> ready = clockReady.get_future();
        m_clockThread = std::thread([this, &clockReady] { clockLoop(&clockReady); });
        ready.wait();
    }
    m_renderThread = std::thread([this] { m_realTime ? renderLoop() : runOffline(); });
}

void OutputThread::stop()
{
    m_timeline->setWatcher({});
    {
        std::lock_guard lock(m_leadMutex);
        m_stop = true;
    }
    m_frameReady.notify_all();
    m_roomMade.notify_all();
    m_device->interrupt();
    for (std::thread *thread : {&m_clockThread, &m_renderThread}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
    m_lead.clear();
    m_spare.clear();
    m_onAirFrame = {};
    if (std::exchange(m_clocked, false)) {
        m_timeline->setOutputClock(false); // the program's clock takes over from the frame on air
    }
}

// Either output thread, once it has asked for its priority (refused: why not, or 0): the last of
// the two tells the main thread whether both got it.
void OutputThread::tellPriority(int refused)
{
    if (refused != 0) {
        m_priorityRefused = refused;
    }
    if (++m_priorityAsked < 2) {
        return;
    }
    const QString component = m_device->consoleName();
    const int why = m_priorityRefused;
    const QString text =
        why == 0
            ? QStringLiteral("%1: the output's threads run at real-time priority").arg(component)
            : QStringLiteral("%1: the output's threads run without real-time priority (%2): "
                             "on a busy machine frames may be skipped; allow it with an "
                             "rtprio limit for this user")
                  .arg(component, QString::fromLocal8Bit(std::strerror(why)));
    if (QCoreApplication *app = QCoreApplication::instance(); app && m_onNotice) {
        QMetaObject::invokeMethod(
            app, [handler = m_onNotice, text] { handler(text); }, Qt::QueuedConnection);
    }
}

OutputThread::Lateness OutputThread::takeLateness()
{
    return Lateness{m_renderLateNs.exchange(0), m_clockLateNs.exchange(0)};
}

// Either output thread: whether the timeline changed since the last call.
bool OutputThread::takeTimelineChange()
{
    std::lock_guard lock(m_leadMutex);
    return std::exchange(m_timelineChanged, false);
}

// Render thread: a frame to render into, with the buffers of one that went out where there is one.
MediaFrame OutputThread::spareFrame()
{
    std::lock_guard lock(m_leadMutex);
    if (m_spare.empty()) {
        return {};
    }
    MediaFrame frame = std::move(m_spare.front());
    m_spare.pop_front();
    return frame;
}

// Render thread: frame becomes the frame on air again, silent; false when none has gone out.
bool OutputThread::copyOnAir(MediaFrame &frame)
{
    std::lock_guard lock(m_leadMutex);
    if (m_onAirFrame.width == 0 && !m_onAirFrame.dv) {
        return false;
    }
    copySilent(m_onAirFrame, frame);
    return true;
}

// Frames made ahead: the lead when full.
size_t OutputThread::leadFrames() const
{
    return size_t(std::max<qint64>(2, m_format.rate.framesInMsecs(kLeadMs)));
}

// Frames made at one wake of the render thread once the lead is full.
size_t OutputThread::runFrames() const
{
    return size_t(
        std::clamp<qint64>(m_format.rate.framesInMsecs(kRunMs), 1, qint64(leadFrames()) / 2));
}

// Either output thread.
RenderRequest OutputThread::request(bool sounding) const
{
    RenderRequest request;
    request.picture = m_device->wantsFrames();
    request.dv = request.picture && m_device->takesDv();
    request.sound = sounding;
    std::lock_guard lock(m_echoMutex);
    if (m_echo) {
        request.monitor = m_echo->shownSize();
    }
    return request;
}

// Clock thread (render thread when not in real time): the frame goes to the device and the monitor.
void OutputThread::putOnAir(const MediaFrame &frame)
{
    sendToDevice(frame);
    std::lock_guard lock(m_echoMutex);
    if (m_echo && !frame.monitor.isNull()) {
        m_echo->offer(frame.monitor);
    }
}

// A device reports each failure once (false once) and takes frames again after.
void OutputThread::sendToDevice(const MediaFrame &frame)
{
    if (!m_device->wantsFrames()) {
        return;
    }
    if (m_device->send(frame)) {
        ++m_framesSent;
    } else if (QCoreApplication *app = QCoreApplication::instance(); app && m_onFailure) {
        QMetaObject::invokeMethod(
            app,
            [handler = m_onFailure, text = m_device->lastError()] { handler(text); },
            Qt::QueuedConnection);
    }
}

// Runs on the render thread when not in real time.
void OutputThread::runOffline()
{
    m_renderer = std::make_unique<ProgramRenderer>(m_timeline, m_format);
    MediaFrame frame;
    quint64 playGeneration = 0;
    qint64 next = 0;
    while (!m_stop) {
        (void)takeTimelineChange();
        const PlaySnapshot play = m_timeline->snapshot();
        if (play.playGeneration != playGeneration) {
            playGeneration = play.playGeneration;
            next = play.anchorFrame;
        }
        if (!play.playing || next >= play.length) {
            std::unique_lock lock(m_leadMutex);
            m_roomMade.wait(lock, [this] { return m_stop || m_timelineChanged; });
            continue;
        }
        m_renderer->render(next, play.contentGeneration, request(true), frame);
        ++next;
        m_timeline->setLevels(frame.levels);
        putOnAir(frame);
    }
    m_renderer.reset();
}

// Runs on the render thread.
void OutputThread::renderLoop()
{
    tellPriority(useOutputPriority("tavrodv render"));
    m_renderer = std::make_unique<ProgramRenderer>(m_timeline, m_format);
    const FrameRate rate = m_format.rate;
    const size_t depth = leadFrames();
    const size_t runLength = runFrames();
    // Deadline index of frames: while playing, frame anchorFrame + index goes out at baseNs plus
    // index frame periods; while stopped the held frame goes out on the same beat.
    qint64 baseNs = steadyNowNs();
    qint64 next = 0; // the index of the next frame to make
    quint64 run = 0;
    quint64 playGeneration = 0;
    quint64 contentGeneration = 0;
    qint64 length = 0;
    MediaFrame last; // the last frame made in this run, for a held frame
    bool haveLast = false;
    // The output's first frame, or a play's, is still to be made: it goes out when it is made,
    // however late that is, and the beat runs on from it.
    bool starting = true;

    while (!m_stop) {
        (void)takeTimelineChange(); // what changes after this is seen at the next turn
        const PlaySnapshot play = m_timeline->snapshot();
        if (play.playGeneration != playGeneration) {
            playGeneration = play.playGeneration;
            ++run;
            haveLast = false;
            const qint64 now = steadyNowNs();
            // An output started on a program long under way joins it where it is. A play begun
            // after the start, before this thread first looked (a busy machine), starts at its
            // first frame.
            const bool underWay = run == 1 && play.playGeneration == m_startPlayGeneration
                                  && now - play.anchorSteadyNs > kLeadMs * 1000000;
            if (play.playing && underWay) {
                baseNs = play.anchorSteadyNs;
                next = framesIn(rate, now - baseNs);
                starting = false; // the program's clock runs: its frames keep their times
            } else if (play.playing) {
                // The play's first frame goes out when it is made, however late that is (a clip
                // still opening, a play seen late): the play starts then.
                baseNs = play.anchorSteadyNs;
                next = 0;
                starting = true;
            } else {
                next = framesIn(rate, now - baseNs);
            }
            std::lock_guard lock(m_leadMutex);
            m_lead.clear();
        } else if (play.contentGeneration != contentGeneration && play.length > length) {
            // Material appended: frames held past the old end are made again from it.
            std::lock_guard lock(m_leadMutex);
            while (!m_lead.empty() && m_lead.back().beyondEnd) {
                next = m_lead.back().index;
                m_lead.pop_back();
                haveLast = false;
            }
        }
        contentGeneration = play.contentGeneration;
        length = play.length;
        // A hold set or moved: frames made past it are made again as the held frame; one
        // cleared: the frames made as held are made again as they play.
        const bool holding = play.playing && play.holdAt >= play.anchorFrame;
        {
            std::lock_guard lock(m_leadMutex);
            const auto madeWrong = [&](const Timed &t) {
                return t.run == run
                       && (holding ? t.frame.position > play.holdAt
                                         || (t.held && t.frame.position != play.holdAt)
                                   : t.held);
            };
            while (!m_lead.empty() && madeWrong(m_lead.back())) {
                next = m_lead.back().index;
                m_lead.pop_back();
                haveLast = false;
            }
        }

        const auto positionOf = [&](qint64 index) {
            if (!play.playing) {
                return play.held;
            }
            return holding ? std::min(play.anchorFrame + index, play.holdAt)
                           : play.anchorFrame + index;
        };
        {
            std::unique_lock lock(m_leadMutex);
            if (m_lead.size() >= depth) {
                // Ahead: the clips about to play are opened now, one at a time.
                lock.unlock();
                const qint64 position = std::min(positionOf(next), play.length);
                if (!m_renderer->prepare(position, kPrepareAheadSeconds * rate.timeScale())) {
                    // Nothing to do until a run of frames has gone out or the play changes.
                    lock.lock();
                    m_roomMade.wait(lock, [&] {
                        return m_stop || m_timelineChanged || m_lead.size() + runLength <= depth;
                    });
                }
                continue;
            }
        }
        // Behind: frames whose time has passed are not made (the clock counts them).
        if (!starting) {
            next = std::max(next, framesIn(rate, steadyNowNs() - baseNs));
        }

        const qint64 wanted = positionOf(next);
        const bool beyondEnd = wanted >= play.length;
        const qint64 position = std::clamp<qint64>(wanted, 0, std::max<qint64>(0, play.length - 1));
        const bool pastHold = holding && play.anchorFrame + next > play.holdAt;
        const bool sounding = play.playing && !beyondEnd && !pastHold;
        const RenderRequest want = request(sounding);
        MediaFrame frame = spareFrame();
        const bool sameMonitor =
            last.monitor.isNull() ? want.monitor.isEmpty() : last.monitor.size() == want.monitor;
        if (haveLast && !sounding && last.position == position && sameMonitor) {
            // A held frame: the same picture again, silent.
            copySilent(last, frame);
        } else if (!play.playing && beyondEnd && copyOnAir(frame)) {
            // Stopped with nothing at the position (run dry, or the program cut back for a
            // start): the frame on air stays on air until the next frame to play is made.
            frame.position = position;
        } else {
            m_renderer->render(position, play.contentGeneration, want, frame);
        }
        if (std::exchange(starting, false)) {
            const qint64 lateNs = steadyNowNs() - (baseNs + rate.nsecsOfFrame(next));
            if (lateNs > 0) {
                baseNs += lateNs;
                m_timeline->delayPlay(play.playGeneration, lateNs);
            }
        }
        last = frame;
        haveLast = true;
        bool wasEmpty = false;
        {
            std::lock_guard lock(m_leadMutex);
            wasEmpty = m_lead.empty();
            m_lead.push_back(Timed{baseNs + rate.nsecsOfFrame(next),
                                   next,
                                   run,
                                   beyondEnd,
                                   pastHold,
                                   play.playGeneration,
                                   steadyNowNs(),
                                   std::move(frame)});
        }
        if (wasEmpty) {
            m_frameReady.notify_one(); // the clock waits on nothing else, or on a dropped frame
        }
        ++next;
    }
    m_renderer.reset();
}

// Clock thread, right after frame went to the device: it is seen and heard the device's delay
// from now. onAirFrame: the frame it puts on air, or -1 (nothing to publish but its levels).
void OutputThread::present(const MediaFrame &frame, qint64 onAirFrame, quint64 playGeneration)
{
    if (m_presentationsCount == kMostPresentations) {
        m_presentationsFirst = (m_presentationsFirst + 1) % kMostPresentations;
        --m_presentationsCount; // a device this far behind: the newest matter
    }
    m_presentations[(m_presentationsFirst + m_presentationsCount) % kMostPresentations] =
        Presentation{steadyNowNs() + m_device->presentationDelayNs(),
                     onAirFrame,
                     playGeneration,
                     frame.levels};
    ++m_presentationsCount;
}

// Clock thread: publishes the frames whose presentation has come; returns when the next one comes
// (steady ns), -1 for none.
qint64 OutputThread::publishPresented(qint64 nowNs)
{
    while (m_presentationsCount > 0) {
        const Presentation &p = m_presentations[m_presentationsFirst];
        if (p.atNs > nowNs) {
            return p.atNs;
        }
        m_timeline->setLevels(p.levels);
        if (p.frame >= 0) {
            m_timeline->setPresented(p.frame, p.playGeneration, p.atNs);
        }
        m_presentationsFirst = (m_presentationsFirst + 1) % kMostPresentations;
        --m_presentationsCount;
    }
    return -1;
}

// Runs on the clock thread: each frame goes out at its deadline. When the render thread has made
// nothing for a beat by half a period past it (a clip still opening, a picture slow to decode),
// the frame on air goes out again in its place, silent: the output never goes without a frame. A
// frame made for that beat after all has lost its place, and is late; unless it is a still (a frame
// held, stopped or paused) whose beat the frame on air filled: the next shows it, and nothing of
// the program was lost.
void OutputThread::clockLoop(std::promise<void> *ready)
{
    tellPriority(useOutputPriority("tavrodv clock", OutputRank::Deadline));
    ready->set_value();
    const qint64 periodNs = m_format.rate.nsecsOfFrame(1);
    const size_t roomForRun = leadFrames() - runFrames();
    quint64 lastRun = 0;
    qint64 lastIndex = 0;
    bool lastSounding = false; // the last frame taken from the lead played its sound
    bool beatsLost = false;    // since a frame last went out, a beat went by with nothing sent
    qint64 beatNs = -1;        // the deadline of the beat last filled; -1 before the first frame
    bool beatResent = false;   // the frame on air went out again for it
    MediaFrame again;          // the frame on air, sent again silent
    int sleptOn = -1;          // the core it last waited on: its timer fires there
    std::unique_lock lock(m_leadMutex);
    while (!m_stop) {
        const qint64 now = steadyNowNs();
        const qint64 presentNs = publishPresented(now);
        const qint64 giveUpNs = beatNs + periodNs + periodNs / 2; // the next beat, half a period on
        const bool nothingForBeat =
            beatNs >= 0 && (m_lead.empty() || m_lead.front().deadlineNs > giveUpNs);
        if (nothingForBeat && now >= giveUpNs) {
            noteLate(m_renderLateNs, now - (beatNs + periodNs)); // nothing made for the beat
            const qint64 lostBeatNs = beatNs + periodNs;
            const qint64 beats = 1 + (now - giveUpNs) / periodNs;
            beatNs += periodNs * beats;
            beatsLost = beatsLost || beats > 1; // the clock woke past more than the one beat
            beatResent = true;
            if (m_onAirFrame.sounding) {
                ++m_framesRepeated; // a frame of a play again: a held one is only held longer
            }
            copySilent(m_onAirFrame, again);
            lock.unlock();
            qCDebug(lcOutput,
                    "late 0 due %lld at %lld resent core %d slept %d",
                    lostBeatNs,
                    now,
                    sched_getcpu(),
                    sleptOn);
            putOnAir(again);
            present(again, -1, 0);
            lock.lock();
            continue;
        }
        if (m_lead.empty() || now < m_lead.front().deadlineNs) {
            // Until the next frame's deadline, the time to give up on the beat, a frame made or
            // a stop.
            qint64 wakeNs = m_lead.empty() ? -1 : m_lead.front().deadlineNs;
            if (nothingForBeat) {
                wakeNs = giveUpNs;
            }
            if (presentNs >= 0 && (wakeNs < 0 || presentNs < wakeNs)) {
                wakeNs = presentNs;
            }
            sleptOn = sched_getcpu();
            if (wakeNs < 0) {
                m_frameReady.wait(lock);
            } else {
                m_frameReady.wait_for(lock, std::chrono::nanoseconds(wakeNs - now));
            }
            continue;
        }
        Timed onAir = std::move(m_lead.front());
        m_lead.pop_front();
        const bool roomMade = m_lead.size() <= roomForRun;
        lock.unlock();
        if (roomMade) {
            m_roomMade.notify_one();
        }
        // Frames never made between two stills were stills too: nothing was lost where the
        // frame on air went out again at each of their beats.
        const bool heldInPlace = !lastSounding && !onAir.frame.sounding && !beatsLost
                                 && beatNs >= onAir.deadlineNs - periodNs;
        if (onAir.run == lastRun && onAir.index > lastIndex + 1 && !heldInPlace) {
            m_framesLate += onAir.index - lastIndex - 1; // never made: the renderer fell behind
            noteLate(m_renderLateNs, (onAir.index - lastIndex - 1) * periodNs);
            qCDebug(lcOutput,
                    "late %lld due %lld at %lld unmade core %d slept %d",
                    onAir.index - lastIndex - 1,
                    onAir.deadlineNs - (onAir.index - lastIndex - 1) * periodNs,
                    now,
                    sched_getcpu(),
                    sleptOn);
        }
        lastRun = onAir.run;
        lastIndex = onAir.index;
        lastSounding = onAir.frame.sounding;
        // A frame for a beat already filled does not go out: made again after a change of play,
        // or late where the frame on air went out again in its place.
        const bool beatFilled = onAir.deadlineNs <= beatNs;
        const qint64 allowedNs = std::max(periodNs, m_device->lateAllowanceNs());
        const bool sent = now < onAir.deadlineNs + allowedNs && !beatFilled;
        if (sent) {
            putOnAir(onAir.frame);
            m_timeline->setOnAir(onAir.frame.position, onAir.playGeneration);
            // A frame past the end is the last held: the position is then the length.
            const qint64 frame = onAir.frame.position + (onAir.beyondEnd ? 1 : 0);
            present(onAir.frame, m_clocked ? frame : -1, onAir.playGeneration);
        } else if (!beatFilled || (beatResent && (onAir.frame.sounding || beatsLost))) {
            ++m_framesLate; // its time has passed: the next frame goes out at its own
            const bool madeLate = onAir.madeNs > onAir.deadlineNs;
            noteLate(madeLate ? m_renderLateNs : m_clockLateNs,
                     (madeLate ? onAir.madeNs : now) - onAir.deadlineNs);
            qCDebug(lcOutput,
                    "late 1 due %lld at %lld %s core %d slept %d",
                    onAir.deadlineNs,
                    now,
                    madeLate ? "made-late" : "sent-late",
                    sched_getcpu(),
                    sleptOn);
        }
        lock.lock();
        if (sent) {
            beatNs = onAir.deadlineNs;
            beatResent = false;
            beatsLost = false;
            std::swap(m_onAirFrame, onAir.frame); // the frame that was on air before is spare now
        } else if (!beatFilled) {
            // The clock lost this beat with its frame made: nothing is resent for it.
            beatNs = onAir.deadlineNs;
            beatsLost = true;
        }
        if (m_spare.size() < kSpareFrames) {
            m_spare.push_back(std::move(onAir.frame));
        }
    }
}

} // namespace media
