#include "platform/media/ProgramTimeline.h"

#include "platform/Clock.h"
#include "platform/media/Clip.h"
#include "platform/media/FrameCues.h"
#include "platform/media/MainThreadWake.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <utility>

namespace media {
namespace {

// Played segments are kept this long behind the position before they are released, so an output
// thread a little behind the main thread still finds what it renders.
constexpr qint64 kReleaseMarginMs = 2000;
// Stretches of play remembered for telling when a frame went out: a day of items and pauses.
constexpr size_t kRunsKept = 4096;
// Faults kept for the main thread: a clip that breaks is reported once a segment, so a few do.
constexpr size_t kFaultsKept = 64;

} // namespace

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ProgramTimeline::ProgramTimeline(FrameRate rate)
    : m_rate(rate)
{}

void ProgramTimeline::setWatcher(std::function<void()> watcher)
{
    std::lock_guard lock(m_watcherMutex);
    m_watcher = std::move(watcher);
}

ProgramTimeline::Announce::~Announce()
{
    std::lock_guard lock(timeline.m_watcherMutex);
    if (timeline.m_watcher) {
        timeline.m_watcher();
    }
}

void ProgramTimeline::setRate(FrameRate rate)
{
    const Announce announce{*this};
    std::lock_guard lock(m_mutex);
    m_rate = rate;
    ++m_playGeneration;
}

qint64 ProgramTimeline::nowMs() const
{
    return Clock::current().msecs();
}

qint64 ProgramTimeline::length() const
{
    std::lock_guard lock(m_mutex);
    return m_length;
}

// Any thread: what the output's clock last published, read whole.
ProgramTimeline::Presented ProgramTimeline::presented() const
{
    for (;;) {
        const quint64 before = m_presentedSequence;
        if (before % 2 != 0) {
            continue; // being written: a few stores
        }
        const Presented p{m_presentedGeneration,
                          m_presentedFirstFrame,
                          m_presentedFirstNs,
                          m_presentedFrame,
                          m_presentedNs};
        if (m_presentedSequence == before) {
            return p;
        }
    }
}

void ProgramTimeline::setPresented(qint64 frame, quint64 playGeneration, qint64 atNs)
{
    m_presentedSequence.fetch_add(1); // odd: being written
    const bool first = m_presentedGeneration != playGeneration;
    if (first) {
        m_presentedGeneration = playGeneration;
        m_presentedFirstFrame = frame;
        m_presentedFirstNs = atNs;
    }
    m_presentedFrame = frame;
    m_presentedNs = atNs;
    m_presentedSequence.fetch_add(1);
    std::lock_guard lock(m_cuesMutex);
    if (m_cues) {
        m_cues->presented(frame, playGeneration);
    }
    if (first && m_firstFrameWake) {
        m_firstFrameWake->post();
    }
}

void ProgramTimeline::wakeAtFirstFrames(std::shared_ptr<MainThreadWake> wake)
{
    if (wake == m_firstFrameWake) {
        return; // only the main thread sets it: no lock to read it here
    }
    std::lock_guard lock(m_cuesMutex);
    std::swap(m_firstFrameWake, wake);
}

void ProgramTimeline::setCues(std::shared_ptr<FrameCues> cues)
{
    if (cues == m_cues) {
        return; // only the main thread sets them: no lock to read them here
    }
    std::lock_guard lock(m_cuesMutex);
    std::swap(m_cues, cues);
}

std::optional<quint64> ProgramTimeline::outputPlay() const
{
    std::lock_guard lock(m_mutex);
    if (!m_outputClock) {
        return std::nullopt;
    }
    return m_playGeneration;
}

// The frame the output's clock last presented in this play; nothing before its first.
std::optional<qint64> ProgramTimeline::presentedLocked() const
{
    const Presented p = presented();
    if (!m_outputClock || !m_playing || p.playGeneration != m_playGeneration) {
        return std::nullopt;
    }
    return std::min(p.frame, m_length);
}

// The open stretch of play takes its time from its first frame presented.
void ProgramTimeline::timeRunLocked(qint64 now)
{
    if (!m_outputClock || m_runs.empty() || m_runs.back().timed || m_runs.back().endFrame >= 0) {
        return;
    }
    const Presented p = presented();
    if (!m_playing || p.playGeneration != m_playGeneration) {
        return;
    }
    Run &run = m_runs.back();
    run.frame = p.firstFrame;
    run.ms = now - (steadyNowNs() - p.firstNs) / 1000000;
    run.timed = true;
}

// Whether play has reached frame: with the output's clock, once it is presented.
bool ProgramTimeline::reachedLocked(qint64 frame, qint64 now) const
{
    if (m_outputClock) {
        const std::optional<qint64> p = presentedLocked();
        return p && *p >= frame;
    }
    return positionLocked(now) >= frame;
}

qint64 ProgramTimeline::positionLocked(qint64 now) const
{
    if (!m_playing) {
        return m_held;
    }
    qint64 position = 0;
    if (m_outputClock) {
        // Until the play's first frame is presented, the frame before it is on air.
        position = presentedLocked().value_or(std::max<qint64>(0, m_anchorFrame - 1));
    } else {
        position = std::min(m_length, m_anchorFrame + m_rate.framesInMsecs(now - m_anchorMs));
    }
    return m_holdAt >= m_anchorFrame ? std::min(position, m_holdAt) : position;
}

void ProgramTimeline::settleLocked(qint64 now)
{
    timeRunLocked(now);
    if (m_playing && m_holdAt >= m_anchorFrame && m_holdAt < m_length
        && reachedLocked(m_holdAt, now)) {
        // The hold is reached: a stop on its frame, which stays on air.
        m_playing = false;
        m_wantPlay = false;
        m_held = m_holdAt;
        m_heldOnAir = true;
        m_holdAt = -1;
        closeRunLocked(m_held + 1);
        ++m_playGeneration;
        return;
    }
    if (m_playing && reachedLocked(m_length, now)) {
        // Every frame has gone out: hold the last one, position at the length. Still asked to
        // play, the movie has run dry since its last frame's time was up.
        m_playing = false;
        m_held = m_length;
        m_heldOnAir = false;
        closeRunLocked(m_length);
        if (m_wantPlay) {
            const Run *run = m_runs.empty() || !m_runs.back().timed ? nullptr : &m_runs.back();
            m_dryFromMs = run ? run->ms + m_rate.msecsOfFrame(m_length - run->frame) : now;
        }
        ++m_playGeneration;
    }
}

// The play position, or the frame an output last sent in this play when it is a little ahead of
// the program's clock: what stops or moves play never steps back from the frame on air.
qint64 ProgramTimeline::onAirLocked(qint64 now) const
{
    const qint64 position = positionLocked(now);
    const quint64 onAir = m_onAir;
    const qint64 sent = qint64(onAir & 0xffffffff);
    const bool thisPlay = m_playing && onAir >> 32 == (m_playGeneration & 0xffffffff);
    return thisPlay && sent > position && sent < m_length ? sent : position;
}

void ProgramTimeline::anchorLocked(qint64 frame, qint64 now)
{
    if (m_playing) {
        closeRunLocked(positionLocked(now));
    }
    m_anchorFrame = frame;
    m_anchorMs = now;
    m_anchorSteadyNs = steadyNowNs();
    m_runs.push_back(Run{frame, now, -1, !m_outputClock});
    if (m_runs.size() > kRunsKept) {
        m_runs.pop_front();
    }
    ++m_playGeneration;
}

void ProgramTimeline::closeRunLocked(qint64 atFrame)
{
    if (!m_runs.empty() && m_runs.back().endFrame < 0) {
        m_runs.back().endFrame = std::max(atFrame, m_runs.back().frame);
    }
}

// A movie asked to play that stands at its end plays on as soon as there is a frame to play.
void ProgramTimeline::playOnLocked(qint64 now)
{
    if (!m_wantPlay || m_playing || m_held >= m_length) {
        return;
    }
    if (m_dryFromMs >= 0) {
        m_drySpells.push_back(DrySpell{m_dryFromMs, std::max<qint64>(0, now - m_dryFromMs)});
        m_dryFromMs = -1;
    }
    // A frame held on air has had its turn: play goes on with the frame after it.
    anchorLocked(m_heldOnAir ? std::min(m_held + 1, m_length) : m_held, now);
    m_heldOnAir = false;
    m_playing = true;
}

bool ProgramTimeline::append(std::shared_ptr<Clip> clip, qint64 inFrame, qint64 frames)
{
    if (!clip || frames <= 0) {
        return false;
    }
    const Announce announce{*this};
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    settleLocked(now);
    m_segments.push_back(Segment{std::move(clip), m_length, inFrame, frames});
    m_length += frames;
    ++m_contentGeneration;
    playOnLocked(now);
    return true;
}

bool ProgramTimeline::remove(qint64 start, qint64 frames)
{
    const Announce announce{*this};
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    settleLocked(now);
    if (start < 0 || frames <= 0 || start >= m_length) {
        return false;
    }
    frames = std::min(frames, m_length - start);
    const qint64 end = start + frames;
    const qint64 position = onAirLocked(now);

    std::deque<Segment> kept;
    for (const Segment &s : m_segments) {
        const qint64 sEnd = s.start + s.length;
        if (sEnd <= start || s.start >= end) {
            Segment moved = s;
            if (s.start >= end) {
                moved.start -= frames;
            }
            kept.push_back(std::move(moved));
            continue;
        }
        if (s.start < start) { // the head of s stays
            Segment head = s;
            head.length = start - s.start;
            kept.push_back(std::move(head));
        }
        if (sEnd > end) { // the tail of s stays
            Segment tail = s;
            tail.inFrame = s.inFrame + (end - s.start);
            tail.length = sEnd - end;
            tail.start = start;
            kept.push_back(std::move(tail));
        }
    }
    m_segments = std::move(kept);
    m_length -= frames;
    m_holdAt = -1; // frames are numbered anew: the engine sets it again
    ++m_contentGeneration;
    // The frames played before the cut are numbered anew: what is remembered of them is gone.
    m_runs.clear();

    qint64 moved = position;
    if (position >= end) {
        moved = position - frames;
    } else if (position > start) {
        moved = start;
    }
    if (m_playing && start > position) {
        // Cut wholly after the frame on air: play goes on with the frame after it, at that
        // frame's own time, so the frame on air does not go out again; the outputs make anew
        // what they made ahead.
        const qint64 next = position + 1;
        closeRunLocked(next);
        m_anchorMs += m_rate.msecsOfFrame(next - m_anchorFrame);
        m_anchorSteadyNs += m_rate.nsecsOfFrame(next - m_anchorFrame);
        m_anchorFrame = next;
        m_runs.push_back(Run{next, m_anchorMs, -1});
        ++m_playGeneration;
        settleLocked(now);
    } else if (m_playing) {
        anchorLocked(moved, now);
        settleLocked(now);
    } else {
        m_held = std::min(moved, m_length);
        m_heldOnAir = false;
        ++m_playGeneration;
        playOnLocked(now);
    }
    return true;
}

qint64 ProgramTimeline::position()
{
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    settleLocked(now);
    return positionLocked(now);
}

void ProgramTimeline::setPosition(qint64 frame)
{
    const Announce announce{*this};
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    settleLocked(now);
    frame = std::clamp<qint64>(frame, 0, m_length);
    if (m_playing) {
        anchorLocked(frame, now);
        settleLocked(now);
    } else {
        m_held = frame;
        m_heldOnAir = false;
        ++m_playGeneration;
        playOnLocked(now);
    }
}

bool ProgramTimeline::playing()
{
    std::lock_guard lock(m_mutex);
    settleLocked(nowMs());
    return m_playing;
}

void ProgramTimeline::setPlaying(bool play)
{
    const Announce announce{*this};
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    settleLocked(now);
    if (!play) {
        // A stop ends the wish to play: a movie that had run dry is simply stopped.
        m_wantPlay = false;
        m_dryFromMs = -1;
        if (m_playing) {
            // The frame on air is held: the one an output last sent in this play, when the
            // output is a little ahead of the program's clock.
            m_held = onAirLocked(now);
            m_heldOnAir = m_held < m_length;
            closeRunLocked(m_held);
            m_playing = false;
            ++m_playGeneration;
        }
        return;
    }
    if (m_playing) {
        return;
    }
    m_wantPlay = true;
    if (m_held >= m_length) {
        // Nothing to play yet: dry from now until something is appended.
        if (m_dryFromMs < 0) {
            m_dryFromMs = now;
        }
        return;
    }
    playOnLocked(now);
}

bool ProgramTimeline::dry()
{
    std::lock_guard lock(m_mutex);
    settleLocked(nowMs());
    return m_wantPlay && !m_playing;
}

bool ProgramTimeline::firstFrameAwaited()
{
    std::lock_guard lock(m_mutex);
    settleLocked(nowMs());
    return m_outputClock && m_playing && !presentedLocked();
}

void ProgramTimeline::setHoldAt(qint64 frame)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    settleLocked(now);
    frame = frame < 0 ? -1 : frame;
    if (frame == m_holdAt) {
        return;
    }
    m_holdAt = frame; // an output drops what it made past it
    settleLocked(now);
}

std::vector<ClipFault> ProgramTimeline::takeFaults()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_faults, {});
}

void ProgramTimeline::reportFault(ClipFault fault)
{
    std::lock_guard lock(m_mutex);
    if (m_faults.size() < kFaultsKept) {
        m_faults.push_back(std::move(fault));
    }
}

std::vector<DrySpell> ProgramTimeline::takeDrySpells()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_drySpells, {});
}

std::optional<qint64> ProgramTimeline::msecsAtFrame(qint64 frame)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    settleLocked(now);
    for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run) {
        if (!run->timed) {
            continue; // none of its frames was presented
        }
        const qint64 end = run->endFrame < 0 ? positionLocked(now) : run->endFrame;
        if (frame >= run->frame && frame < end) {
            return run->ms + m_rate.msecsOfFrame(frame - run->frame);
        }
    }
    return std::nullopt;
}

std::optional<qint64> ProgramTimeline::msecsDueAt(qint64 frame)
{
    std::lock_guard lock(m_mutex);
    settleLocked(nowMs());
    const bool held = m_holdAt >= m_anchorFrame && frame > m_holdAt;
    if (!m_playing || held || frame > m_length || m_runs.empty()) {
        return std::nullopt;
    }
    const Run &run = m_runs.back();
    if (!run.timed || run.endFrame >= 0 || frame < run.frame) {
        return std::nullopt;
    }
    return run.ms + m_rate.msecsOfFrame(frame - run.frame);
}

std::optional<qint64> ProgramTimeline::firstPlayedMsecs(qint64 from, qint64 to)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    settleLocked(now);
    // Runs are kept in the order they played: the first that holds one of the frames.
    for (const Run &run : m_runs) {
        if (!run.timed) {
            continue;
        }
        const qint64 end = run.endFrame < 0 ? positionLocked(now) : run.endFrame;
        const qint64 first = std::max(from, run.frame);
        if (first < std::min(to, end)) {
            return run.ms + m_rate.msecsOfFrame(first - run.frame);
        }
    }
    return std::nullopt;
}

void ProgramTimeline::poll()
{
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    settleLocked(now);
    releasePlayedLocked(positionLocked(now));
}

void ProgramTimeline::releasePlayedLocked(qint64 position)
{
    const qint64 margin = m_rate.framesInMsecs(kReleaseMarginMs);
    bool changed = false;
    for (Segment &s : m_segments) {
        if (s.start + s.length + margin > position) {
            break;
        }
        // The first segment (the bars at the head) stays: a cut back to frame 0 shows it.
        if (s.clip && s.start > 0) {
            s.clip.reset();
            changed = true;
        }
    }
    if (!changed) {
        return;
    }
    // Runs of released segments become one.
    std::deque<Segment> merged;
    for (Segment &s : m_segments) {
        if (!s.clip && !merged.empty() && !merged.back().clip) {
            merged.back().length += s.length;
            continue;
        }
        merged.push_back(std::move(s));
    }
    m_segments = std::move(merged);
    ++m_contentGeneration;
}

int ProgramTimeline::heldSegmentCount() const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(
        m_segments.begin(), m_segments.end(), [](const Segment &s) { return bool(s.clip); }));
}

PlaySnapshot ProgramTimeline::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return PlaySnapshot{m_playing,
                        m_anchorFrame,
                        m_anchorSteadyNs,
                        m_held,
                        m_length,
                        m_playGeneration,
                        m_contentGeneration,
                        m_playing ? m_holdAt : -1};
}

std::vector<Segment> ProgramTimeline::segments() const
{
    std::lock_guard lock(m_mutex);
    return {m_segments.begin(), m_segments.end()};
}

void ProgramTimeline::delayPlay(quint64 playGeneration, qint64 ns)
{
    std::lock_guard lock(m_mutex);
    if (!m_playing || m_playGeneration != playGeneration || ns <= 0) {
        return;
    }
    const qint64 ms = ns / 1000000;
    m_anchorSteadyNs += ns;
    m_anchorMs += ms;
    if (!m_runs.empty() && m_runs.back().endFrame < 0 && !m_outputClock) {
        m_runs.back().ms += ms;
    }
}

void ProgramTimeline::setOutputClock(bool on)
{
    const Announce announce{*this};
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    settleLocked(now);
    if (on == m_outputClock) {
        return;
    }
    const qint64 position = positionLocked(now);
    closeRunLocked(position);
    m_outputClock = on;
    if (m_playing) {
        // Play goes on from the frame on air, timed by the clock that now says what is on air.
        anchorLocked(on ? std::min(position + 1, m_length) : position, now);
        settleLocked(now);
    }
}

void ProgramTimeline::setOnAir(qint64 frame, quint64 playGeneration)
{
    m_onAir = (playGeneration & 0xffffffff) << 32 | (quint64(frame) & 0xffffffff);
}

void ProgramTimeline::setLevels(AudioLevels levels)
{
    const auto bits = [](double level) {
        return quint64(std::bit_cast<quint32>(level > 0 ? float(level) : 0.0f));
    };
    const quint64 both = bits(levels.left) | bits(levels.right) << 32;
    m_levels = both;
    quint64 peaks = m_peaks.load();
    for (;;) {
        const quint64 higher = peaks == kNoPeaks ? both
                                                 : std::max(peaks & 0xffffffff, both & 0xffffffff)
                                                       | std::max(peaks >> 32, both >> 32) << 32;
        if (higher == peaks || m_peaks.compare_exchange_weak(peaks, higher)) {
            return;
        }
    }
}

AudioLevels ProgramTimeline::takeLevels()
{
    quint64 both = m_peaks.exchange(kNoPeaks);
    if (both == kNoPeaks) {
        both = m_levels;
    }
    return {std::bit_cast<float>(quint32(both)), std::bit_cast<float>(quint32(both >> 32))};
}

} // namespace media
