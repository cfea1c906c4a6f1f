#include "platform/media/PreviewPlayer.h"

#include "platform/SystemConsole.h"
#include "platform/media/AudioSink.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/PreviewDecoder.h"

#include <QLocale>
#include <QMetaObject>
#include <QThreadPool>
#include <QTime>

#include <algorithm>
#include <mutex>

// The sink as the decoders' threads reach it: none until it is open, then the same one for the
// preview's life.
struct PreviewPlayer::SoundWay
{
    std::mutex mutex;
    std::shared_ptr<media::AudioSink> sink;

    // Any thread.
    qint64 write(std::vector<qint16> samples, quint64 generation)
    {
        std::shared_ptr<media::AudioSink> heard;
        {
            std::lock_guard lock(mutex);
            heard = sink;
        }
        return heard ? heard->write(std::move(samples), generation) : -1;
    }
};

// A sink opening on a thread of the pool, and the preview to hand it to while that lives.
struct PreviewPlayer::SoundOpening
{
    std::mutex mutex;
    PreviewPlayer *player = nullptr; // null once the preview has gone: the sink goes unheard
};

PreviewPlayer::PreviewPlayer(QObject *parent)
    : QObject(parent)
    , m_soundWay(std::make_shared<SoundWay>())
{}

PreviewPlayer::~PreviewPlayer()
{
    if (m_opening) {
        std::lock_guard lock(m_opening->mutex);
        m_opening->player = nullptr;
    }
    if (m_tick) {
        Clock::current().cancel(m_tick);
    }
    if (m_show) {
        Clock::current().cancel(m_show);
    }
    // The decoder's thread ends here, before anything it may post to can go; a write of it waiting
    // on the device gives up first.
    if (m_sink) {
        m_sink->reset(++m_generation);
    }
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
    ++m_generation;
    if (m_sink) {
        m_sink->reset(m_generation); // first: a writer waiting on the device gives up
    }
    m_decoder.reset();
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
    openSound(); // ahead of the first Play
    // Both run on the decoder's thread: the pictures are taken on the main thread, the sound goes
    // to the sink as it is made.
    m_decoder = std::make_unique<media::PreviewDecoder>(
        m_movie->clip(),
        rate,
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { deliver(); }, Qt::QueuedConnection);
        },
        [way = m_soundWay](std::vector<qint16> samples, quint64 generation) {
            return way->write(std::move(samples), generation);
        });
    ask(0, false);
}

// ---- Transport ----

qint64 PreviewPlayer::positionAt(qint64 nowMs) const
{
    if (!started()) {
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
    if (!started()) {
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
    m_sink->follow(m_generation); // the sound goes on from the new place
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
    setPlaying(true);
    if (m_sink) {
        startPlay();
    } else {
        m_awaitingSound = true; // soundOpened starts it
        openSound();
    }
    if (PlayEvent) {
        PlayEvent();
    }
}

// Play goes from the position, the sink open. It starts when its sound is heard: a lead after it
// is written where there is a device.
void PreviewPlayer::startPlay()
{
    if (m_startFrame >= m_length) { // moved to the end while the sink opened
        reachedEnd();
        return;
    }
    ++m_generation;
    m_leadMs = m_sink->hasDevice() ? media::AudioSink::kLeadMs : 0;
    m_sink->reset(m_generation);
    anchor(m_startFrame);
    ask(m_startFrame, !soundFromDecoder(), m_startMs);
    playSound();
    scheduleTick();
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
        if (m_sink) {
            m_sink->reset(m_generation);
        }
        m_pending.clear();
        // What was on its way is dropped: the frame held is asked for again.
        ask(std::min(m_startFrame, lastFrame()), false);
    }
    if (StopEvent) {
        StopEvent();
    }
}

// Play goes on from frame now (a start or a jump), heard a lead from now.
void PreviewPlayer::anchor(qint64 frame)
{
    m_startFrame = frame;
    m_startMs = Clock::current().msecs() + m_leadMs;
    m_requested = 0;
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
    m_sink->service();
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
    if (!playing) {
        m_awaitingSound = false;
    }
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

void PreviewPlayer::openSound()
{
    if (m_sink || m_opening) {
        return;
    }
    if (media::AudioSink::silentByChoice()) {
        soundOpened(media::AudioSink::open()); // the null sink: no server is asked
        return;
    }
    m_opening = std::make_shared<SoundOpening>();
    m_opening->player = this;
    QThreadPool::globalInstance()->start([opening = m_opening] {
        // A thread of the pool: the server may take seconds to start the stream.
        std::shared_ptr<media::AudioSink> sink = media::AudioSink::open();
        std::lock_guard lock(opening->mutex);
        if (PreviewPlayer *player = opening->player) {
            // Dropped unrun should the preview go first.
            QMetaObject::invokeMethod(
                player, [player, sink] { player->soundOpened(sink); }, Qt::QueuedConnection);
        }
    });
}

// The sink is kept for the preview's life: a new stream would be granted less room.
void PreviewPlayer::soundOpened(std::shared_ptr<media::AudioSink> sink)
{
    m_opening.reset();
    m_sink = std::move(sink);
    m_sink->noteOnce();
    m_sink->reset(m_generation);
    {
        std::lock_guard lock(m_soundWay->mutex);
        m_soundWay->sink = m_sink;
    }
    if (m_awaitingSound) {
        m_awaitingSound = false;
        startPlay();
    }
}

AudioLevels PreviewPlayer::levels()
{
    return m_sink ? m_sink->levels() : AudioLevels{};
}
