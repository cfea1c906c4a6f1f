#include "platform/media/PreviewPlayer.h"

#include "platform/SystemConsole.h"
#include "platform/media/AudioSink.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/PreviewDecoder.h"

#include <QLocale>
#include <QMetaObject>
#include <QTime>

#include <algorithm>

PreviewPlayer::PreviewPlayer(QObject *parent)
    : QObject(parent)
{}

PreviewPlayer::~PreviewPlayer()
{
    if (m_tick) {
        Clock::current().cancel(m_tick);
    }
    if (m_show) {
        Clock::current().cancel(m_show);
    }
    // The decoder's thread ends here, before anything it may post to can go.
    m_decoder.reset();
}

void PreviewPlayer::setDisplay(MoviePlayer *display)
{
    m_display = display;
}

void PreviewPlayer::setMovie(std::shared_ptr<Movie> movie)
{
    const FrameRate rate = movie ? movie->frameRate() : FrameRate{};
    setMovie(std::move(movie), rate);
}

void PreviewPlayer::setMovie(std::shared_ptr<Movie> movie, FrameRate rate)
{
    if (m_tick) {
        Clock::current().cancel(m_tick);
        m_tick = 0;
    }
    setPlaying(false);
    m_decoder.reset();
    ++m_generation;
    if (m_sink) {
        m_sink->reset(m_generation);
    }
    m_movie = std::move(movie);
    m_rate = rate;
    m_length = 0;
    if (m_movie) {
        m_length = rate == m_movie->frameRate() ? m_movie->DurationFramesMBS()
                                                : rate.framesFromSeconds(m_movie->DurationMBS());
    }
    m_startFrame = 0;
    m_requested = -1;
    m_skipped = 0;
    m_shownFrame = -1;
    m_pending.clear();
    m_failureReported = false;
    const bool picture = m_movie && m_movie->clip() && m_movie->MovieWidth() > 0;
    if (!picture && m_display) {
        m_display->showFrame(QImage()); // black: nothing to show
    }
    if (!m_movie || !m_movie->clip()) {
        return;
    }
    // Both run on the decoder's thread: the pictures are taken on the main thread, the sound goes
    // to the sink as it is made.
    std::shared_ptr<media::AudioSink> heard = m_sink ? m_sink : (m_sink = media::AudioSink::open());
    m_decoder = std::make_unique<media::PreviewDecoder>(
        m_movie->clip(),
        rate,
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { deliver(); }, Qt::QueuedConnection);
        },
        [heard](std::vector<qint16> samples, quint64 generation) {
            return heard->write(std::move(samples), generation);
        });
    ask(0, false);
}

// ---- Transport ----

qint64 PreviewPlayer::positionAt(qint64 nowMs) const
{
    if (!m_playing) {
        return m_startFrame;
    }
    return std::min(m_startFrame + m_rate.framesInMsecs(nowMs - m_startMs), m_length);
}

qint64 PreviewPlayer::TimeValue() const
{
    return positionAt(Clock::current().msecs());
}

void PreviewPlayer::setTimeValue(qint64 frame)
{
    if (!m_movie) {
        return;
    }
    frame = std::clamp<qint64>(frame, 0, m_length);
    ++m_generation;
    if (!m_playing) {
        m_startFrame = frame;
        ask(std::min(frame, lastFrame()), false);
        return;
    }
    if (frame >= m_length) {
        m_startFrame = frame;
        if (m_decoder) {
            m_decoder->stopSound(); // nothing is heard past the end: what waits plays out
        }
        reachedEnd();
        return;
    }
    anchor(frame);
    ask(frame, !soundFromDecoder(), m_startMs);
    playSound();
    if (m_tick) {
        Clock::current().cancel(m_tick);
    }
    scheduleTick();
}

void PreviewPlayer::step(qint64 frames)
{
    setTimeValue(TimeValue() + frames);
}

void PreviewPlayer::Play()
{
    if (!m_movie || m_playing || m_length <= 0) {
        return;
    }
    if (m_startFrame >= m_length) {
        m_startFrame = 0; // played to its end: again from the start, as a player does
    }
    ++m_generation;
    // Play starts when its sound is heard: a lead after it is written where there is a device.
    m_leadMs = sink().hasDevice() ? media::AudioSink::kLeadMs : 0;
    anchor(m_startFrame);
    setPlaying(true);
    ask(m_startFrame, !soundFromDecoder(), m_startMs);
    playSound();
    scheduleTick();
    if (PlayEvent) {
        PlayEvent();
    }
}

void PreviewPlayer::Stop()
{
    if (m_playing) {
        m_startFrame = TimeValue();
        setPlaying(false);
        if (m_tick) {
            Clock::current().cancel(m_tick);
            m_tick = 0;
        }
        ++m_generation;
        if (m_decoder) {
            m_decoder->stopSound();
        }
        sink().reset(m_generation);
        m_pending.clear();
        // What was on its way is dropped: the frame held is asked for again.
        ask(std::min(m_startFrame, lastFrame()), false);
    }
    if (StopEvent) {
        StopEvent();
    }
}

// A jump: play goes on from frame now, its sound from there.
void PreviewPlayer::anchor(qint64 frame)
{
    m_startFrame = frame;
    m_startMs = Clock::current().msecs() + m_leadMs;
    m_requested = 0;
    if (m_playing) {
        sink().follow(m_generation); // a jump: the sound goes on from the new place
    } else {
        sink().reset(m_generation);
    }
}

// While playing on a device, the decoder writes the sound from the anchor on by itself.
void PreviewPlayer::playSound()
{
    if (m_decoder && soundFromDecoder()) {
        m_decoder->playSound({m_startFrame, m_length, m_volume, m_generation});
    }
}

// m_requested counts frame periods since the anchor: the frame of period k is heard and shown at
// its deadline, and asked for a lead before it, so that its sound is written in time.
void PreviewPlayer::scheduleTick()
{
    const qint64 now = Clock::current().msecs();
    const qint64 next = m_rate.framesInMsecs(now + m_leadMs - m_startMs) + 1;
    const qint64 due = m_startMs + m_rate.msecsOfFrame(next) - m_leadMs;
    m_tick = Clock::current().callAfter(due - now, [this] { tick(); });
}

void PreviewPlayer::tick()
{
    m_tick = 0;
    const qint64 now = Clock::current().msecs();
    if (positionAt(now) >= m_length) {
        reachedEnd();
        return;
    }
    const qint64 period = m_rate.framesInMsecs(now + m_leadMs - m_startMs);
    for (qint64 k = m_requested + 1; k <= period; ++k) {
        const qint64 dueMs = m_startMs + m_rate.msecsOfFrame(k);
        const qint64 frame = positionAt(dueMs);
        if (frame >= m_length) {
            break;
        }
        // A tick that comes late shows only the frame due now, but every frame's sound is heard.
        if (k < period) {
            ++m_skipped;
            if (!soundFromDecoder()) {
                ask(frame, true, dueMs, false);
            }
        } else {
            ask(frame, !soundFromDecoder(), dueMs);
        }
        m_requested = k;
    }
    sink().service();
    scheduleTick();
}

// Play ran to the end: the last frame stays on screen and its sound plays out.
void PreviewPlayer::reachedEnd()
{
    setPlaying(false);
    if (m_tick) {
        Clock::current().cancel(m_tick);
        m_tick = 0;
    }
    m_startFrame = m_length;
    m_pending.clear();
    if (m_shownFrame != lastFrame()) {
        ask(lastFrame(), false);
    }
    if (StopEvent) {
        StopEvent();
    }
}

void PreviewPlayer::setPlaying(bool playing)
{
    m_playing = playing;
    if (m_display) {
        m_display->Rate = playing ? 1 : 0;
    }
}

// ---- Decoding ----

void PreviewPlayer::ask(qint64 frame, bool sound, qint64 dueMs, bool picture)
{
    if (!m_decoder) {
        return;
    }
    media::PreviewDecoder::Request request;
    request.frame = frame;
    request.sound = sound;
    request.volume = m_volume;
    request.generation = m_generation;
    request.dueMs = dueMs;
    if (picture && m_movie->MovieWidth() > 0) {
        const bool onScreen = m_display && !m_display->size().isEmpty();
        request.pictureSize =
            onScreen ? (QSizeF(m_display->size()) * m_display->devicePixelRatioF()).toSize()
                     : QSize(m_movie->MovieWidth(), m_movie->MovieHeight());
    }
    m_decoder->request(request);
}

void PreviewPlayer::deliver()
{
    if (!m_decoder) {
        return;
    }
    for (media::PreviewDecoder::Result &result : m_decoder->take()) {
        if (result.generation != m_generation) {
            continue;
        }
        if (result.failed && !m_failureReported) {
            m_failureReported = true;
            SystemConsole::writeLine(QLocale().toString(QTime::currentTime(), QLocale::LongFormat),
                                     QStringLiteral("Preview: cannot decode ") + m_movie->path());
        }
        if (result.picture) {
            m_pending.push_back({result.dueMs, result.frame, std::move(result.image)});
        }
    }
    showDue();
}

// Shows the pictures whose sound is heard by now, the last of them on screen, and waits for the
// next one's time.
void PreviewPlayer::showDue()
{
    if (m_show) {
        Clock::current().cancel(m_show);
        m_show = 0;
    }
    const qint64 now = Clock::current().msecs();
    while (!m_pending.empty() && m_pending.front().dueMs <= now) {
        m_shownFrame = m_pending.front().frame;
        if (m_display) {
            m_display->showFrame(m_pending.front().image);
        }
        m_pending.pop_front();
    }
    if (!m_pending.empty()) {
        m_show = Clock::current().callAfter(m_pending.front().dueMs - now, [this] {
            m_show = 0;
            showDue();
        });
    }
}

bool PreviewPlayer::settle(int timeoutMs)
{
    if (!m_decoder) {
        return true;
    }
    const bool idle = m_decoder->waitIdle(timeoutMs);
    deliver();
    return idle;
}

qint64 PreviewPlayer::framesSkipped() const
{
    return m_skipped + (m_decoder ? m_decoder->dropped() : 0);
}

int PreviewPlayer::liveDecoders()
{
    return media::PreviewDecoder::liveCount();
}

// ---- Sound ----

void PreviewPlayer::setVolume(int level)
{
    m_volume = std::clamp(level, 0, 512);
    if (m_decoder) {
        m_decoder->setSoundVolume(m_volume);
    }
}

media::AudioSink &PreviewPlayer::sink()
{
    if (!m_sink) {
        m_sink = media::AudioSink::open(); // kept for the preview's life: never restarted
    }
    return *m_sink;
}

AudioLevels PreviewPlayer::levels()
{
    return m_sink ? m_sink->levels() : AudioLevels{};
}
